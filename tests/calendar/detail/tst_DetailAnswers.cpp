/*
 * Checks how the card works out the user's answer and the guests, and what giving an answer
 * changes. A typical test shapes a CardWorld, takes a card from it and, where answers matter,
 * hands the card the InviteStore before asking anything. The answer state draws on the
 * occurrence's flags and title, on the event or feed row behind it, and on answers held in that
 * store. Notice is shared by the whole process and outlives a single test, while init() builds a
 * new home and a freshly loaded store for each run.
 */
#include "calendar/detail/CardRows.h"
#include "calendar/detail/EventDetailModel.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/shell/Notice.h"
#include "calendar/store/CalendarWriter.h"
#include "platform/Clock.h"
#include "support/CardWorld.h"
#include "support/TempHome.h"

#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::CardWorld;

// Who takes part in an event and what the user answered: the calendar and account names, the answer
// state and chip, the guests and their summary, answering through the invitation store, and when the
// card ends in a bar.
class tst_DetailAnswers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answerState_data();
    void answerState();
    void chipNeverRepeatsTheCalendar_data();
    void chipNeverRepeatsTheCalendar();
    void accountName_data();
    void accountName();
    void guestsOfAnEvent_data();
    void guestsOfAnEvent();
    void guestSummary_data();
    void guestSummary();
    void organizerName_data();
    void organizerName();
    void feedGuestsStandInForAttendees();
    void answeringAPreviewShowsATestNoticeAndStays();
    void answeringARealInvitationHoldsItAndCloses();
    void anInvitationThatCannotBeAnsweredHereIsHandedOn();
    void bottomBar_data();
    void bottomBar();

private:
    // Declared before the store because members are destroyed in reverse order: if both are still
    // set when the object goes, the store goes first, as in cleanup().
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<InviteStore> m_invites;
};

namespace {
// The start for worlds that are not built from an invitation; answersInvited() takes the start
// from the invitation instead.
QDateTime answersStart()
{
    return QDateTime(QDate(2026, 3, 10), QTime(14, 0), QTimeZone("Europe/Berlin"));
}

Participant answersPerson(const QString &name, const QString &url, Participant::Status status = {},
                          bool me = false)
{
    Participant p;
    p.name = name;
    p.url = url;
    p.status = status;
    p.isCurrentUser = me;
    return p;
}

// Leaves the guest's second line unset, since the summary tests that use this helper look at
// counts and answers.
CardGuest answersGuest(const QString &name, CardGuest::Status status, bool organizer = false, bool me = false)
{
    CardGuest guest;
    guest.name = name;
    guest.status = status;
    guest.organizer = organizer;
    guest.me = me;
    return guest;
}

// The fixture invitation that can be answered here, as a pending occurrence of the calendar.
CardWorld answersInvited(const Invite &invite)
{
    // The invitation's id is not carried over. The start, the title and the pending flag are what
    // the card has to go on when it looks for the invitation in the store.
    CardWorld world = CardWorld::at(invite.start);
    world.occurrence.title = invite.title;
    world.occurrence.pending = true;
    return world;
}

using AnswerSetup = std::function<void(CardWorld &, InviteStore &)>;
} // namespace

void tst_DetailAnswers::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The home has to exist before the store is built and loaded, so that the store works inside it.
// Both are new for each table row, and an answer given in one row is not held in the next.
void tst_DetailAnswers::init()
{
    m_home = std::make_unique<test::TempHome>();
    // The store takes its switches as a list of arguments. With the fixtures switch in it, the
    // tests can count on fixed entries such as invites().at(1).
    m_invites = std::make_unique<InviteStore>(QStringList{QString::fromLatin1(InviteStore::fixturesSwitch)});
    // A long undo time keeps an answer held while a test runs, so holdingCount() can be checked
    // without racing a timer.
    m_invites->setUndoSeconds(60);
    m_invites->load();
}

void tst_DetailAnswers::cleanup()
{
    // The store is dropped while its home still exists; the other order would leave it alive
    // without one.
    m_invites.reset();
    CalendarWriter::setForceDryRun(false);
    m_home.reset();
}

void tst_DetailAnswers::answerState_data()
{
    QTest::addColumn<AnswerSetup>("setup");
    QTest::addColumn<CardAnswer>("state");
    // Rows that set two conditions at once fix which of them wins. Here both flags are set and the
    // cancellation decides.
    QTest::addRow("canceled beats pending") << AnswerSetup([](CardWorld &w, InviteStore &) {
        w.occurrence.canceled = true;
        w.occurrence.pending = true;
    }) << CardAnswer(CardAnswer::Case::canceled);
    // The invitation is copied out of the store's list before it is answered, and the whole world
    // is replaced by one built from it. Its pending flag stays set, so the row also shows that a
    // held answer outranks "invited".
    QTest::addRow("a held tentative answer") << AnswerSetup([](CardWorld &w, InviteStore &s) {
        const Invite invite = s.invites().at(1);
        w = answersInvited(invite);
        s.answer(invite, RSVP::tentative);
    }) << CardAnswer::answered(RSVP::tentative);
    QTest::addRow("pending, not answered")
        << AnswerSetup([](CardWorld &w, InviteStore &) { w.occurrence.pending = true; })
        << CardAnswer(CardAnswer::Case::invited);
    // Nothing but the title marks this event as optional. Together with the next row this gives
    // the order: declined comes before optional, and optional before tentative.
    QTest::addRow("optional beats tentative") << AnswerSetup([](CardWorld &w, InviteStore &) {
        w.occurrence.title = QStringLiteral("Optional: design sync");
        w.occurrence.tentative = true;
    }) << CardAnswer(CardAnswer::Case::optional);
    QTest::addRow("a declined optional event is declined") << AnswerSetup([](CardWorld &w, InviteStore &) {
        w.occurrence.title = QStringLiteral("Optional: design sync");
        w.occurrence.declined = true;
    }) << CardAnswer(CardAnswer::Case::declined);
    QTest::addRow("tentative") << AnswerSetup([](CardWorld &w, InviteStore &) {
        w.occurrence.tentative = true;
    }) << CardAnswer(CardAnswer::Case::maybe);
    // An accepted response with nobody else listed counts as no answer. The next row adds one
    // attendee to the same response and gets "going".
    QTest::addRow("feed accepted without attendees") << AnswerSetup([](CardWorld &w, InviteStore &) {
        w.withRow().selfResponse = QStringLiteral("accepted");
    }) << CardAnswer(CardAnswer::Case::none);
    QTest::addRow("feed accepted with an attendee") << AnswerSetup([](CardWorld &w, InviteStore &) {
        w.withRow().selfResponse = QStringLiteral("accepted");
        w.withRow().attendees = {QStringLiteral("Ann")};
    }) << CardAnswer(CardAnswer::Case::going);
    // The user's own event asks for no answer, even with a guest. In the next row the roles are
    // swapped: Bo organizes, the user is the guest, and the state becomes "going".
    QTest::addRow("own event with guests") << AnswerSetup([](CardWorld &w, InviteStore &) {
        w.withEvent().organizer =
            answersPerson(QStringLiteral("Me"), QStringLiteral("mailto:me@x.org"), {}, true);
        w.withEvent().attendees = {answersPerson(QStringLiteral("Bo"), QStringLiteral("mailto:bo@x.org"))};
    }) << CardAnswer(CardAnswer::Case::none);
    QTest::addRow("someone else's event with guests") << AnswerSetup([](CardWorld &w, InviteStore &) {
        w.withEvent().organizer = answersPerson(QStringLiteral("Bo"), QStringLiteral("mailto:bo@x.org"));
        w.withEvent().attendees = {
            answersPerson(QStringLiteral("Me"), QStringLiteral("mailto:me@x.org"), {}, true)};
    }) << CardAnswer(CardAnswer::Case::going);
    QTest::addRow("no event at all") << AnswerSetup([](CardWorld &, InviteStore &) {})
                                     << CardAnswer(CardAnswer::Case::none);
}

void tst_DetailAnswers::answerState()
{
    QFETCH(AnswerSetup, setup);
    QFETCH(CardAnswer, state);
    CardWorld world = CardWorld::at(answersStart());
    // May replace the world as a whole, so the card is taken afterwards. The same store goes to
    // the setup and to the card; otherwise an answer given by the setup would not be seen.
    setup(world, *m_invites);
    EventDetailModel card = world.card();
    card.setInvites(m_invites.get());
    QCOMPARE(card.answerState(), state);
}

void tst_DetailAnswers::chipNeverRepeatsTheCalendar_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<bool>("optional");
    QTest::addColumn<CardAnswer>("chip");
    QTest::addRow("going on a calendar named going")
        << "going" << false << CardAnswer(CardAnswer::Case::none);
    // The counterpart of the row above: the same answer, but the calendar's name does not say it
    // already, so the chip appears.
    QTest::addRow("going on Work") << "Work" << false << CardAnswer(CardAnswer::Case::going);
    // The title is left alone in this row. The calendar's name is what makes the event optional,
    // and the same name then keeps the chip away.
    QTest::addRow("optional on a calendar named Optional")
        << "Optional" << true << CardAnswer(CardAnswer::Case::none);
}

void tst_DetailAnswers::chipNeverRepeatsTheCalendar()
{
    QFETCH(QString, calendar);
    QFETCH(bool, optional);
    QFETCH(CardAnswer, chip);
    CardWorld world = CardWorld::at(answersStart());
    world.occurrence.calendarTitle = calendar;
    // The response needs an attendee beside it, since an accepted response alone gives no answer,
    // as the table of answerState() shows.
    if (!optional) {
        world.withRow().selfResponse = QStringLiteral("accepted");
        world.withRow().attendees = {QStringLiteral("Ann")};
    }
    EventDetailModel card = world.card();
    card.setInvites(m_invites.get());
    QCOMPARE(card.chipAnswer(), chip);
    // The state is checked as well, to show that an empty chip comes from the calendar's name and
    // not from a missing answer: on a calendar named "going" the chip is none while the state is
    // still going.
    QCOMPARE(card.answerState().value(), optional ? CardAnswer::Case::optional : CardAnswer::Case::going);
}

void tst_DetailAnswers::accountName_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("account");
    QTest::addRow("another name") << "Work"
                                  << "ann@example.com"
                                  << "ann@example.com";
    // "WORK" and "Work" differ in case alone, so an account line would repeat the calendar and
    // none is given.
    QTest::addRow("the calendar's name in other letters") << "Work"
                                                          << "WORK"
                                                          << "";
    QTest::addRow("no source") << "Work"
                               << ""
                               << "";
}

void tst_DetailAnswers::accountName()
{
    QFETCH(QString, calendar);
    QFETCH(QString, source);
    QFETCH(QString, account);
    CardWorld world = CardWorld::at(answersStart());
    // The calendar's name is set on the occurrence and the account on the event's calendar; the
    // test needs both to compare them.
    world.occurrence.calendarTitle = calendar;
    world.withEvent().calendar.sourceTitle = source;
    EventDetailModel card = world.card();
    // No account and an empty one read the same here, which is why the rows can expect "" for
    // both.
    QCOMPARE(card.accountName().value_or(QString()), account);
    QCOMPARE(card.calName(), calendar);
}

void tst_DetailAnswers::guestsOfAnEvent_data()
{
    QTest::addColumn<Participant>("attendee");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("organizer");
    QTest::addColumn<bool>("me");
    // Without a name the address moves up to the first line, and the second stays empty so that
    // the address is not shown twice.
    QTest::addRow("no name: the bare address, no second line")
        << answersPerson({}, QStringLiteral("mailto:cy@x.org"), Participant::Status::accepted) << "cy@x.org"
        << "" << int(CardGuest::Status::going) << false << false;
    // Bo is the organizer that guestsOfAnEvent() sets for each row. The role takes the place of
    // the address on the second line, and a tentative answer becomes "maybe".
    QTest::addRow("the organizer listed")
        << answersPerson(QStringLiteral("Bo"), QStringLiteral("mailto:bo@x.org"),
                         Participant::Status::tentative)
        << "Bo"
        << "Organizer" << int(CardGuest::Status::maybe) << true << false;
    // The second line says who the guest is to the user, so "You" also replaces the address.
    QTest::addRow("me, not organizer")
        << answersPerson(QStringLiteral("Ann"), QStringLiteral("mailto:ann@x.org"),
                         Participant::Status::declined, true)
        << "Ann"
        << "You" << int(CardGuest::Status::notGoing) << false << true;
    QTest::addRow("pending reads no reply")
        << answersPerson(QStringLiteral("Di"), QStringLiteral("mailto:di@x.org"),
                         Participant::Status::pending)
        << "Di"
        << "di@x.org" << int(CardGuest::Status::noReply) << false << false;
    // An attendee whose status is unknown is shown like one who has not replied. A guest from the
    // feed differs and keeps the status unknown, as feedGuestsStandInForAttendees() checks.
    QTest::addRow("the unknown status reads no reply")
        << answersPerson(QStringLiteral("Ed"), QStringLiteral("mailto:ed@x.org"),
                         Participant::Status::unknown)
        << "Ed"
        << "ed@x.org" << int(CardGuest::Status::noReply) << false << false;
}

void tst_DetailAnswers::guestsOfAnEvent()
{
    QFETCH(Participant, attendee);
    QFETCH(QString, name);
    QFETCH(QString, sub);
    QFETCH(int, status);
    QFETCH(bool, organizer);
    QFETCH(bool, me);
    EventRecord event;
    event.organizer = answersPerson(QStringLiteral("Bo"), QStringLiteral("mailto:bo@x.org"));
    event.attendees = {attendee};
    const QList<CardGuest> guests = CardRows::guests(event);
    // Checked first because at(0) needs an entry. It also shows that an organizer who is missing
    // from the attendees is not added: with Cy as the one attendee and Bo organizing, there is one
    // guest.
    QCOMPARE(guests.size(), 1);
    QCOMPARE(guests.at(0).name, name);
    QCOMPARE(guests.at(0).sub.value_or(QString()), sub);
    QCOMPARE(int(guests.at(0).status), status);
    QCOMPARE(guests.at(0).organizer, organizer);
    QCOMPARE(guests.at(0).me, me);

    // The user as organizer needs an event of its own, because the one above always has Bo in that
    // role. Both roles then share the second line.
    EventRecord mine;
    mine.organizer = answersPerson(QStringLiteral("Ann"), QStringLiteral("mailto:ann@x.org"), {}, true);
    mine.attendees = {answersPerson(QStringLiteral("Ann"), QStringLiteral("mailto:ann@x.org"),
                                    Participant::Status::accepted, true)};
    QCOMPARE(CardRows::guests(mine).at(0).sub.value_or(QString()), QStringLiteral("You, organizer"));
}

void tst_DetailAnswers::guestSummary_data()
{
    QTest::addColumn<QList<CardGuest>>("guests");
    QTest::addColumn<QString>("summary");
    // An unknown status adds nothing to the tally, so the bare count is left, in the singular. The
    // empty list below takes the plural.
    QTest::addRow("one guest, no answer known")
        << QList<CardGuest>{answersGuest("Ann", CardGuest::Status::unknown)} << "1 guest";
    QTest::addRow("no guests") << QList<CardGuest>{} << "0 guests";
    // The expected text calls tally() itself, so the row fixes the count, the dot and the order of
    // the parts, not the wording of the tally. value() throws on an empty optional, so the list
    // needs answers that give a tally.
    QTest::addRow("with a tally") << QList<CardGuest>{answersGuest("Ann", CardGuest::Status::going),
                                                      answersGuest("Bo", CardGuest::Status::going),
                                                      answersGuest("Cy", CardGuest::Status::noReply)}
                                  << QString::fromUtf8("3 guests \u00B7 ") +
                                         CardGuest::tally({answersGuest("Ann", CardGuest::Status::going),
                                                           answersGuest("Bo", CardGuest::Status::going),
                                                           answersGuest("Cy", CardGuest::Status::noReply)})
                                             .value();
}

void tst_DetailAnswers::guestSummary()
{
    QFETCH(QList<CardGuest>, guests);
    QFETCH(QString, summary);
    QCOMPARE(CardRows::guestSummary(guests), summary);
}

void tst_DetailAnswers::organizerName_data()
{
    QTest::addColumn<AnswerSetup>("setup");
    QTest::addColumn<QString>("organizer");
    QTest::addRow("a nameless organizer: the bare address") << AnswerSetup([](CardWorld &w, InviteStore &) {
        w.withEvent().organizer = answersPerson({}, QStringLiteral("mailto:bo@x.org"));
    }) << "bo@x.org";
    // An organizer line is there to name somebody else, so the user is left out even though the
    // event has an organizer and a guest.
    QTest::addRow("the user organizes: nobody") << AnswerSetup([](CardWorld &w, InviteStore &) {
        w.withEvent().organizer =
            answersPerson(QStringLiteral("Ann"), QStringLiteral("mailto:ann@x.org"), {}, true);
        w.withEvent().attendees = {answersPerson(QStringLiteral("Bo"), QStringLiteral("mailto:bo@x.org"))};
    }) << "";
    QTest::addRow("the user organizes, another guest is flagged organizer") << AnswerSetup([](CardWorld &w,
                                                                                              InviteStore &) {
        w.withEvent().organizer =
            answersPerson(QStringLiteral("Ann"), QStringLiteral("mailto:ann@x.org"), {}, true);
        w.withEvent().attendees = {answersPerson(QStringLiteral("Bo"), QStringLiteral("mailto:ann@x.org"))};
    }) << "Bo";
}

void tst_DetailAnswers::organizerName()
{
    QFETCH(AnswerSetup, setup);
    QFETCH(QString, organizer);
    CardWorld world = CardWorld::at(answersStart());
    setup(world, *m_invites);
    // No invitation store is handed over, because the organizer is worked out without one.
    EventDetailModel card = world.card();
    QCOMPARE(card.organizerName().value_or(QString()), organizer);
}

void tst_DetailAnswers::feedGuestsStandInForAttendees()
{
    CardWorld world = CardWorld::at(answersStart());
    // The feed gives names without answers. Each guest therefore has an unknown status, and the
    // summary is the bare "2 guests" with no tally behind it.
    world.withRow().attendees = {QStringLiteral("Ann"), QStringLiteral("Bo")};
    EventDetailModel card = world.card();
    const QList<CardGuest> guests = card.cardGuests();
    QCOMPARE(guests.size(), 2);
    QCOMPARE(guests.at(1).name, QStringLiteral("Bo"));
    QCOMPARE(guests.at(1).status, CardGuest::Status::unknown);
    QCOMPARE(card.guestSummary(), QStringLiteral("2 guests"));
}

void tst_DetailAnswers::answeringAPreviewShowsATestNoticeAndStays()
{
    EventCardPreview preview;
    // Lets the card be answered although its occurrence was not built from one of the store's
    // invitations.
    preview.canReply = true;
    CardWorld world = CardWorld::at(answersStart());
    world.occurrence.pending = true;
    // A preview card is made directly from the occurrence and the preview, not through
    // world.card().
    EventDetailModel card(world.occurrence, preview);
    card.setInvites(m_invites.get());
    QVERIFY(card.canAnswerHere());
    // The result says whether the card may close. A preview stays open, and its answer shows up as
    // a notice marked TEST.
    QVERIFY(!card.answer(RSVP::tentative));
    QCOMPARE(Notice::shared().text().value_or(QString()), QStringLiteral("TEST: Answered maybe"));
    // The store holds no answer from a preview, as the next check confirms, so there is nothing an
    // undo could take back.
    QVERIFY(!Notice::shared().hasUndo());
    QCOMPARE(m_invites->holdingCount(), 0);
}

void tst_DetailAnswers::answeringARealInvitationHoldsItAndCloses()
{
    const Invite invite = m_invites->invites().at(1);
    // Tests the fixture and not the card: an invitation without a reply cannot be answered here,
    // and the checks below would fail for the wrong reason.
    QVERIFY(invite.reply);
    CardWorld world = answersInvited(invite);
    EventDetailModel card = world.card();
    card.setInvites(m_invites.get());
    QVERIFY(card.canAnswerHere());
    // Asked before the answer is given, so that the later check shows the bar going away and not
    // that it was missing from the start.
    QVERIFY(card.hasBottomBar());
    QVERIFY(card.answer(RSVP::accepted));
    QCOMPARE(m_invites->holdingCount(), 1);
    // The count of one just checked makes constBegin() valid and its entry the only one. RSVP is
    // spelled out so that both sides of the comparison have the same type.
    QCOMPARE(m_invites->holding().constBegin()->answer, RSVP(RSVP::accepted));
    // The answer is the card's now: no bar, and the chip says what was answered.
    QCOMPARE(card.answeredHere(), std::optional<RSVP>(RSVP::accepted));
    QVERIFY(!card.hasBottomBar());
    QCOMPARE(card.answerState(), CardAnswer::answered(RSVP::accepted));
}

void tst_DetailAnswers::anInvitationThatCannotBeAnsweredHereIsHandedOn()
{
    // The loop does not stop at the first match, so the last invitation without a reply is used.
    // Which one it is does not matter; an id that is still empty means there was none.
    Invite listed;
    for (const Invite &invite : m_invites->invites())
        if (!invite.reply) listed = invite;
    QVERIFY(!listed.id.isEmpty());
    CardWorld world = answersInvited(listed);
    EventDetailModel card = world.card();
    card.setInvites(m_invites.get());
    QVERIFY(!card.canAnswerHere());
    // Its bar hands it to the desktop's calendar app; the card itself answers nothing.
    QVERIFY(card.wantsReplyBar());
    QVERIFY(card.hasBottomBar());
    // The shared notice may still show text from an earlier test. Putting up a known text first
    // lets the last check prove that the refused answer showed nothing.
    Notice::shared().show(QStringLiteral("Before"), {});
    QVERIFY(!card.answer(RSVP::accepted));
    QCOMPARE(m_invites->holdingCount(), 0);
    QCOMPARE(Notice::shared().text().value_or(QString()), QStringLiteral("Before"));
}

void tst_DetailAnswers::bottomBar_data()
{
    QTest::addColumn<AnswerSetup>("setup");
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<bool>("optionalBar");
    QTest::addColumn<bool>("bar");
    QTest::addRow("an optional event in the calendar") << AnswerSetup([](CardWorld &w, InviteStore &) {
        w.occurrence.title = QStringLiteral("Optional: town hall");
        w.withEvent();
    }) << false << true << true;
    // Without an event in the calendar there is no optional bar. The next row has the same setup
    // and gets the bar from the dry run alone.
    QTest::addRow("an optional event of the feed") << AnswerSetup([](CardWorld &w, InviteStore &) {
        w.occurrence.title = QStringLiteral("Optional: town hall");
    }) << false << false << false;
    QTest::addRow("an optional event of the feed in a dry run")
        << AnswerSetup([](CardWorld &w, InviteStore &) {
               w.occurrence.title = QStringLiteral("Optional: town hall");
           })
        << true << true << true;
    // The calendar's name makes the event optional and an event is attached, which is what earns
    // the bar in the first row. The held answer removes it, and the reply bar stays away as well
    // although the occurrence is still pending.
    QTest::addRow("an optional invitation answered here: neither bar")
        << AnswerSetup([](CardWorld &w, InviteStore &s) {
               const Invite invite = s.invites().at(1);
               s.answer(invite, RSVP::declined);
               w = answersInvited(invite);
               w.occurrence.calendarTitle = QStringLiteral("Optional");
               w.withEvent();
           })
        << false << false << false;
    QTest::addRow("an own event") << AnswerSetup([](CardWorld &w, InviteStore &) { w.withEvent(); }) << false
                                  << false << false;
}

void tst_DetailAnswers::bottomBar()
{
    QFETCH(AnswerSetup, setup);
    QFETCH(bool, dryRun);
    QFETCH(bool, optionalBar);
    QFETCH(bool, bar);
    // Set before the card is built and asked; cleanup() puts it back after each row.
    CalendarWriter::setForceDryRun(dryRun);
    CardWorld world = CardWorld::at(answersStart());
    setup(world, *m_invites);
    EventDetailModel card = world.card();
    card.setInvites(m_invites.get());
    // Both are checked because the bottom bar can also be the reply bar, as the invitation tests
    // above show. A card that swapped one bar for the other would pass the second check alone.
    QCOMPARE(card.showOptionalBar(), optionalBar);
    QCOMPARE(card.hasBottomBar(), bar);
}

QTEST_MAIN(tst_DetailAnswers)
#include "tst_DetailAnswers.moc"
