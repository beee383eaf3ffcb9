/*
 * Feeds the event card's model and its row helpers small hand-made events and compares the titles,
 * texts, heights and flags that come back. The table-driven tests keep their inputs in a _data
 * slot, and some rows hold a function that changes a CardWorld before the card is taken from it.
 * Two process-wide settings, the forced dry run and the replaced check for virtual places, have to
 * be set before the card is asked, and are put back so that later tests do not inherit them. The
 * last test needs stored events, so it installs calendar fixtures and searches a store.
 */
#include "calendar/detail/CardRows.h"
#include "calendar/detail/CompactCard.h"
#include "calendar/detail/EventDetailModel.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/EventStore.h"
#include "calendar/understanding/EventKinds.h"
#include "support/CardWorld.h"
#include "support/DetailVdir.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::CardWorld;

// What the event card offers to do and says in its rows: the quick actions, the compact card's lead
// and height, what may be rescheduled, the share text and file id, the facts, notes and copies.
class tst_DetailActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // QTest finds the table of a test by name, so a slot and its _data partner have to be renamed
    // together. A test with a table runs once per row, with init() and cleanup() around each run.
    void quickActions_data();
    void quickActions();
    void maxHeight_data();
    void maxHeight();
    void service_data();
    void service();
    void leadTitle_data();
    void leadTitle();
    void blockedReason_data();
    void blockedReason();
    void shareTextAndUid();
    void factLine_data();
    void factLine();
    void factSymbol_data();
    void factSymbol();
    void cardFactsLeaveOutWhatHasItsOwnRow();
    void whereRow_data();
    void whereRow();
    void notesFoldAfter300Characters();
    void copyOpensByOccurrenceId();

private:
    // Held by pointer so that init() can build a new home for each run and cleanup() can end it
    // before the next one starts.
    std::unique_ptr<test::TempHome> m_home;
};

namespace {
// The zone is spelled out instead of being left to the machine. The March days used here lie
// before the change to summer time on 29 March 2026, so 10:00 is 09:00 UTC.
QDateTime actionsAt(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone("Europe/Berlin"));
}

// Folds the disabled flag into the title, so one list comparison checks order, wording and state
// together: a disabled Reschedule reads "Reschedule (off)".
QStringList actionsTitles(const QList<EventDetailModel::PrimaryAction> &actions)
{
    QStringList out;
    for (const EventDetailModel::PrimaryAction &a : actions)
        out.append(a.title + (a.disabled ? QStringLiteral(" (off)") : QString()));
    return out;
}

using ActionsSetup = std::function<void(CardWorld &)>;
} // namespace

// Runs once, before the first test. A fixed zone and locale keep date and number texts from
// depending on the machine; tzset() makes the C library take up the changed TZ variable.
void tst_DetailActions::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_DetailActions::init()
{
    m_home = std::make_unique<test::TempHome>();
}

// QTest calls this after a failed row too, so a dry run switched on by one row does not reach the
// next.
void tst_DetailActions::cleanup()
{
    CalendarWriter::setForceDryRun(false);
    m_home.reset();
}

void tst_DetailActions::quickActions_data()
{
    // The lambdas below are wrapped in ActionsSetup because QTest checks the type of a cell
    // against its column, and a bare lambda has a type of its own.
    QTest::addColumn<ActionsSetup>("setup");
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<QStringList>("titles");
    // Two links compete here, the call in the place and the page in the notes. There is room for
    // one of them, and the call wins.
    QTest::addRow("join beats the event page") << ActionsSetup([](CardWorld &w) {
        w.occurrence.location = QStringLiteral("https://zoom.us/j/1");
        w.withEvent().notes = QStringLiteral("Agenda: https://docs.example.com/a");
    }) << false << QStringList{"Join", "Reschedule", "Share"};
    // "Online" is virtual under the check that quickActions() installs, so there is nowhere to
    // travel to and the link in the notes leads instead.
    QTest::addRow("a virtual place without a call: the event page") << ActionsSetup([](CardWorld &w) {
        w.occurrence.location = QStringLiteral("Online");
        w.withEvent().notes = QStringLiteral("Agenda: https://docs.example.com/a");
    }) << false << QStringList{"Event page", "Reschedule", "Share"};
    // withEvent() is called for its effect alone: with an event behind the occurrence Reschedule
    // is on, while the next two rows leave the event out and expect it off.
    QTest::addRow("a room: directions") << ActionsSetup([](CardWorld &w) {
        w.occurrence.location = QStringLiteral("Room 4");
        w.withEvent();
    }) << false << QStringList{"Directions", "Reschedule", "Share"};
    QTest::addRow("blank place: no directions")
        << ActionsSetup([](CardWorld &w) { w.occurrence.location = QStringLiteral(" \t "); }) << false
        << QStringList{"Reschedule (off)", "Share"};
    // The replaced check does not match this address, so the row shows that a web address gets no
    // directions even when it is not counted as virtual. The scheme has to be recognised in
    // capitals as well.
    QTest::addRow("a web address in capitals: no directions") << ActionsSetup([](CardWorld &w) {
        w.occurrence.location = QStringLiteral("HTTP://example.com/room");
    }) << false << QStringList{"Reschedule (off)", "Share"};
    // The forced dry run lifts the need for an event. The two rows above have neither and expect
    // Reschedule off.
    QTest::addRow("no event, dry run: reschedule on")
        << ActionsSetup([](CardWorld &) {}) << true << QStringList{"Reschedule", "Share"};
}

void tst_DetailActions::quickActions()
{
    QFETCH(ActionsSetup, setup);
    QFETCH(bool, dryRun);
    QFETCH(QStringList, titles);
    // Makes the rows depend on these two patterns alone. "Online" matches in any case, the zoom.us
    // prefix just as written.
    EventKinds::setVirtualPlaceForTesting([](const QString &place) {
        return place.compare(QLatin1String("Online"), Qt::CaseInsensitive) == 0 ||
               place.startsWith(QLatin1String("https://zoom.us"));
    });
    CalendarWriter::setForceDryRun(dryRun);
    CardWorld world = CardWorld::at(actionsAt(12, 10));
    // Has to come before card(), so that the model is made from the changed world.
    setup(world);
    EventDetailModel card = world.card();
    QCOMPARE(actionsTitles(card.quickActions()), titles);
    EventKinds::setVirtualPlaceForTesting({});
}

void tst_DetailActions::maxHeight_data()
{
    QTest::addColumn<std::optional<int>>("visible");
    QTest::addColumn<int>("height");
    // 1000 - 48 gives the 952 of the next row. The same subtraction would give 352 here, but 360
    // is expected, so a low screen is not simply cut by 48.
    QTest::addRow("400 high") << std::optional<int>(400) << 360;
    QTest::addRow("1000 high") << std::optional<int>(1000) << 952;
    // An empty optional has to give a height too: 852, the number the subtraction would give for
    // 900.
    QTest::addRow("no screen") << std::optional<int>() << 852;
}

void tst_DetailActions::maxHeight()
{
    QFETCH(std::optional<int>, visible);
    QFETCH(int, height);
    QCOMPARE(CompactCard::maxHeight(visible), height);
}

void tst_DetailActions::service_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::addRow("Zoom in capitals") << "https://ZOOM.US/j/1"
                                      << "Zoom";
    QTest::addRow("a Zoom subdomain") << "https://acme.zoom.us/j/1"
                                      << "Zoom";
    // A plain suffix test would accept this host, because notzoom.us ends in zoom.us. The match
    // has to begin at a dot or at the start of the host, as with acme.zoom.us above.
    QTest::addRow("glued to a longer label") << "https://notzoom.us/j/1"
                                             << "call";
    QTest::addRow("Meet") << "https://meet.google.com/abc"
                          << "Meet";
    QTest::addRow("Teams personal") << "https://teams.live.com/meet/1"
                                    << "Teams";
    QTest::addRow("another service") << "https://whereby.com/room"
                                     << "call";
    // A mailto link has an empty host, which has to fall through to the general word.
    QTest::addRow("no host") << "mailto:ann@example.com"
                             << "call";
}

void tst_DetailActions::service()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(CompactCard::service(QUrl(url)), name);
}

void tst_DetailActions::leadTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("lead");
    QTest::addColumn<bool>("leads");
    // The lead is the title followed by the word service() gives for the link: zoom.us yields
    // "Join Zoom", a host it does not list yields "Join call".
    QTest::addRow("join zoom") << "Join"
                               << "https://zoom.us/j/1"
                               << "Join Zoom" << true;
    QTest::addRow("join another service") << "Join"
                                          << "https://whereby.com/x"
                                          << "Join call" << true;
    QTest::addRow("join without a link keeps its title") << "Join"
                                                         << ""
                                                         << "Join" << true;
    QTest::addRow("directions kept") << "Directions"
                                     << ""
                                     << "Directions" << true;
    // The wording and the right to lead are separate questions: leadTitle() hands this title back
    // unchanged, and leads() still says no.
    QTest::addRow("reschedule never leads") << "Reschedule"
                                            << ""
                                            << "Reschedule" << false;
}

void tst_DetailActions::leadTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, call);
    QFETCH(QString, lead);
    QFETCH(bool, leads);
    // An empty cell becomes an empty optional. A QUrl made from an empty string would be a link
    // that is present but invalid, which is a different input.
    const std::optional<QUrl> link = call.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(call));
    QCOMPARE(CompactCard::leadTitle(title, link), lead);
    QCOMPARE(CompactCard::leads(title), leads);
}

void tst_DetailActions::blockedReason_data()
{
    QTest::addColumn<ActionsSetup>("setup");
    QTest::addColumn<QString>("reason");
    QTest::addRow("read-only calendar")
        << ActionsSetup([](CardWorld &w) { w.withEvent().calendar.readOnly = true; })
        << "This calendar is read-only, so the event cannot be moved.";
    // No event is attached, so the pending flag of the occurrence is enough to block the move.
    QTest::addRow("a pending invitation") << ActionsSetup([](CardWorld &w) { w.occurrence.pending = true; })
                                          << "Only the organizer can move this event. Answer it instead, or "
                                             "propose a time in its calendar.";
    // Bo is not marked as the current user, which makes the event somebody else's. The two
    // withEvent() calls rely on getting the same record; otherwise the attendees would land in an
    // event without this organizer.
    QTest::addRow("someone else organizes") << ActionsSetup([](CardWorld &w) {
        Participant bo;
        bo.url = QStringLiteral("mailto:bo@x.org");
        w.withEvent().organizer = bo;
        w.withEvent().attendees = {bo};
    }) << "Only the organizer can move this event. Answer it instead, or propose a time in its calendar.";
    QTest::addRow("own event") << ActionsSetup([](CardWorld &w) { w.withEvent(); }) << "";
}

void tst_DetailActions::blockedReason()
{
    QFETCH(ActionsSetup, setup);
    QFETCH(QString, reason);
    CardWorld world = CardWorld::at(actionsAt(12, 10));
    setup(world);
    // An absent reason is read as an empty string, so the row for the user's own event expects "".
    QCOMPARE(world.card().blockedReason().value_or(QString()), reason);
}

void tst_DetailActions::shareTextAndUid()
{
    // Midnight UTC on 2 January 2001 is 86400 seconds after the start of that year, and this is
    // the number the uid has to end with. The count therefore starts in 2001, not at the Unix
    // epoch, and occurrences that share an eventID but start at different times get different
    // uids.
    CardWorld world = CardWorld::at(QDateTime(QDate(2001, 1, 2), QTime(0, 0), QTimeZone::utc()));
    world.occurrence.eventID = QStringLiteral("work:review.ics");
    EventDetailModel plain = world.card();
    QCOMPARE(plain.shareText().split(QLatin1Char('\n')).size(), 2);
    QCOMPARE(plain.shareText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("Review"));
    QCOMPARE(plain.shareUid(), QStringLiteral("work:review.ics-86400"));

    // The link adds two lines to the two of the plain text: an empty one at index 2 and the
    // address at index 3. The place is cleared so that it cannot account for either.
    world.occurrence.location = QString();
    world.occurrence.start = actionsAt(12, 10);
    world.occurrence.end = actionsAt(12, 11);
    world.withEvent().url = QStringLiteral("https://zoom.us/j/9");
    const QStringList lines = world.card().shareText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(2), QString());
    QCOMPARE(lines.at(3), QStringLiteral("https://zoom.us/j/9"));
}

void tst_DetailActions::factLine_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("line");
    // "None" is turned into a negative sentence; putting the label in front would read "Alert
    // none".
    QTest::addRow("no alert") << "alert"
                              << "None"
                              << "No alert";
    // The number that tells several alerts apart is dropped, and the value goes to lower case
    // because it now stands inside the line.
    QTest::addRow("calendar default") << "alert 2"
                                      << "Calendar default"
                                      << "Alert calendar default";
    QTest::addRow("a digit first") << "alert"
                                   << "10 minutes before"
                                   << "Alert 10 minutes before";
    // More than the first letter is lowered here: "Office" becomes "office".
    QTest::addRow("out of office") << "show as"
                                   << "Out of Office"
                                   << "Shows as out of office";
    QTest::addRow("link") << "link"
                          << "docs.example.com" << QString::fromUtf8("Link \u00B7 docs.example.com");
    // The value reads well on its own, so the label is not put in front.
    QTest::addRow("repeat unchanged") << "repeat"
                                      << "Every week"
                                      << "Every week";
}

void tst_DetailActions::factLine()
{
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(QString, line);
    QCOMPARE(CardRows::factLine({label, value}), line);
}

void tst_DetailActions::factSymbol_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("symbol");
    QTest::addRow("repeat") << "repeat"
                            << "repeat";
    // As in factLine(), a numbered label is treated like the plain one.
    QTest::addRow("alert 3") << "alert 3"
                             << "bell";
    QTest::addRow("show as") << "show as"
                             << "circle.lefthalf.filled";
    QTest::addRow("visibility") << "visibility"
                                << "lock";
    QTest::addRow("invitees") << "invitees"
                              << "person.2";
    QTest::addRow("link") << "link"
                          << "link";
    QTest::addRow("anything else") << "starts"
                                   << "info.circle";
}

void tst_DetailActions::factSymbol()
{
    QFETCH(QString, label);
    QFETCH(QString, symbol);
    QCOMPARE(CardRows::factSymbol(label), symbol);
}

// The attendee and the web address give the event something to list. Without them the missing
// "link" and "invitees" labels below would prove nothing.
void tst_DetailActions::cardFactsLeaveOutWhatHasItsOwnRow()
{
    CardWorld world = CardWorld::at(actionsAt(12, 10));
    Participant bo;
    bo.url = QStringLiteral("mailto:bo@x.org");
    world.withEvent().attendees = {bo};
    world.withEvent().url = QStringLiteral("https://docs.example.com/page");
    EventDetailModel card = world.card();
    QStringList all;
    for (const EventFacts::Fact &f : card.cardFacts(false, false))
        all.append(f.label);
    QVERIFY(all.contains(QStringLiteral("starts")));
    QVERIFY(all.contains(QStringLiteral("invitees")));
    // Left out even with both flags off, although the event has a url.
    QVERIFY(!all.contains(QStringLiteral("link")));
    QStringList dropped;
    // Both flags are on together, so the checks cover their joint effect and do not say which flag
    // removes which fact.
    for (const EventFacts::Fact &f : card.cardFacts(true, true))
        dropped.append(f.label);
    QVERIFY(!dropped.contains(QStringLiteral("starts")));
    QVERIFY(!dropped.contains(QStringLiteral("ends")));
    QVERIFY(!dropped.contains(QStringLiteral("invitees")));
}

void tst_DetailActions::whereRow_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("row");
    QTest::addColumn<bool>("action");
    // The place is virtual through its "Zoom" prefix and contains the call's host in capitals. A
    // row would repeat what the call already says, so the host has to be found without regard to
    // case.
    QTest::addRow("a virtual place naming the call's host") << "Zoom: ZOOM.US/j/1"
                                                            << "https://zoom.us/j/1" << false << false;
    // The place is still worth showing, but there is nothing to open on a map, so the row carries
    // no action.
    QTest::addRow("a virtual place without a call") << "Online"
                                                    << "" << true << false;
    QTest::addRow("a room opens the maps") << "Room 4"
                                           << "" << true << true;
    QTest::addRow("blank") << " \t"
                           << "" << false << false;
}

void tst_DetailActions::whereRow()
{
    QFETCH(QString, place);
    QFETCH(QString, call);
    QFETCH(bool, row);
    QFETCH(bool, action);
    EventKinds::setVirtualPlaceForTesting(
        [](const QString &p) { return p.startsWith(QLatin1String("Zoom")) || p == QLatin1String("Online"); });
    CardWorld world = CardWorld::at(actionsAt(12, 10));
    world.occurrence.location = place;
    // An empty cell leaves the world without an event instead of attaching one with an empty url.
    if (!call.isEmpty()) world.withEvent().url = call;
    const QList<EventDetailModel::CompactFact> facts = world.card().compactFactRows();
    // Taken back before the checks, because a failing QCOMPARE returns from the function at once.
    EventKinds::setVirtualPlaceForTesting({});
    auto where = std::find_if(facts.begin(), facts.end(), [](const EventDetailModel::CompactFact &f) {
        return f.label == QLatin1String("where");
    });
    // Also guards the lines below: if a row is expected and none was found, the test ends here and
    // the end iterator is not dereferenced.
    QCOMPARE(where != facts.end(), row);
    if (row) {
        QCOMPARE(where->value, place);
        QCOMPARE(bool(where->action), action);
    }
}

void tst_DetailActions::notesFoldAfter300Characters()
{
    CardWorld world = CardWorld::at(actionsAt(12, 10));
    // Emoji of two code units each count once.
    world.withEvent().notes =
        QStringLiteral("\n ") + QString::fromUtf8("\U0001F600").repeated(300) + QStringLiteral(" \n");
    // 300 emoji are 600 code units, with four blank characters around them, yet the notes stay
    // unfolded. The outer blanks are not counted, and exactly 300 is still within the limit.
    QVERIFY(!world.card().notesFold());
    // The x puts the former trailing space and line break inside the text, so the count goes from
    // 300 to 303.
    world.withEvent().notes += QStringLiteral("x");
    QVERIFY(world.card().notesFold());
    world.withEvent().notes = QStringLiteral(" \n\t ");
    QVERIFY(!world.card().hasNotes());
}

void tst_DetailActions::copyOpensByOccurrenceId()
{
    // The files go under the store's root before the store is built. Checking each install makes a
    // failure show up here and not later as an event that cannot be found.
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    QVERIFY(test::DetailVdir::install(EventStore::mainRoot()));
    CalendarStore store;
    EventStore &events = store.eventStore();
    const QList<EventRecord> records = events.events(actionsAt(5, 0), actionsAt(6, 0));
    auto guests = std::find_if(records.begin(), records.end(),
                               [](const EventRecord &r) { return r.title == QLatin1String("Guests"); });
    QVERIFY(guests != records.end());
    const Occurrence target = CalendarStore::occurrence(*guests);
    // If both ids were equal, the two lookups below would be the same test.
    QVERIFY(target.id != target.eventID);

    CardWorld world = CardWorld::at(actionsAt(5, 9));
    EventDetailModel card = world.card();
    const std::optional<Occurrence> byOccurrence =
        card.openCopy({target.id, QStringLiteral("Details"), {}, {}}, &store);
    QVERIFY(byOccurrence);
    QCOMPARE(byOccurrence->id, target.id);
    // The id of the event is accepted as well as that of the occurrence. An id that matches
    // neither gives an empty result, as the check after this one shows.
    const std::optional<Occurrence> byEvent =
        card.openCopy({target.eventID, QStringLiteral("Details"), {}, {}}, &store);
    QVERIFY(byEvent);
    QCOMPARE(byEvent->title, QStringLiteral("Guests"));
    QVERIFY(!card.openCopy({QStringLiteral("nothing"), QStringLiteral("Details"), {}, {}}, &store));
    // A copy that carries its occurrence opens it without a search.
    QCOMPARE(card.openCopy({QStringLiteral("x"), {}, {}, target}, nullptr)->id, target.id);
}

// Defines main(), so these tests form a program of their own. The moc file is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_DetailActions)
#include "tst_DetailActions.moc"
