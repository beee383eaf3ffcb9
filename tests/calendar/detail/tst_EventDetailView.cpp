/*
 * Drives the whole event card, EventDetailView, through its widgets and reads the result in the
 * shared Notice, HiddenEvents, EntryStore, Defaults and CalendarWriter. No calendar store is
 * passed: a card gets an occurrence made here, the invite store that init() loads afresh, and
 * sometimes a preview that stands in for guests and copies. Since that shared state outlives a
 * single test, init() and cleanup() set it up and put it back around each one. Changes that
 * rebuild the card's content arrive on a later turn of the event loop, so those checks wait. The
 * last tests render the card, in light and dark, full and compact.
 */
#include "calendar/detail/CardActionButton.h"
#include "calendar/detail/CardHeader.h"
#include "calendar/detail/CardStatusChip.h"
#include "calendar/detail/EventCardContent.h"
#include "calendar/detail/EventDetailView.h"
#include "calendar/detail/Zones.h"
#include "calendar/detail/ZonesCard.h"
#include "calendar/entry/EntryStore.h"
#include "calendar/invites/CapsuleButton.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/invites/RSVPBar.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/menus/CMItem.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/rules/CombineIdentical.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/understanding/FoldedCopies.h"
#include "calendar/understanding/OptionalBar.h"
#include "calendar/understanding/OptionalBarButton.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;

// Records the addresses the card opens.
class DetailUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Invoked by name for both http and https, so the signature must stay a slot with one QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

// The event card as a person meets it: its blocks, its bars, the More menu and what each does.
class tst_EventDetailView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void anInvitationEndsInTheAnswerBar();
    void anAnsweredInvitationHasNoBar();
    void aPreviewAnswerIsATestNotice();
    void anUnknownInvitationLoadsOnce();
    void moreMenu_data();
    void moreMenu();
    void duplicateInADryRunOnlyNotices();
    void anOptionalEventEndsInItsBar_data();
    void anOptionalEventEndsInItsBar();
    void createTemplateTwiceKeepsOneAtTheFront();
    void timeZonesBringsTheCardBack();
    void hideConfirmation_data();
    void hideConfirmation();
    void hideAndUndo();
    void compactGuestsFold();
    void notesFold_data();
    void notesFold();
    void compactFacts_data();
    void compactFacts();
    void actionsCountAndOpen();
    void zonesCard();
    void alsoOnNamesTheOtherCalendars_data();
    void alsoOnNamesTheOtherCalendars();
    void pictures_data();
    void pictures();
    void followsItsWindowsScheme_data();
    void followsItsWindowsScheme();

private:
    // Made anew for each test in init(). The invite store is released before the home in
    // cleanup(), so the folder is still there while the store goes away.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<InviteStore> m_invites;
    // A member because the URL handlers point at it for the whole run; init() empties its list
    // between tests.
    DetailUrlRecorder m_urls;
};

namespace {
QDateTime viewAt(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone("Europe/Berlin"));
}

// Both ids come from the title, so two occurrences with the same title count as the same event.
// The end is the start plus minutes times 60 seconds: 10:00 with the default 60 gives 11:00.
Occurrence viewOccurrence(const QString &title, const QDateTime &start, qint64 minutes = 60)
{
    Occurrence o;
    o.id = QStringLiteral("evt|") + title;
    o.eventID = QStringLiteral("work:") + title + QStringLiteral(".ics");
    o.title = title;
    o.start = start;
    o.end = start.addSecs(minutes * 60);
    o.calendarTitle = QStringLiteral("Work");
    o.colorHex = 0x3B82F6;
    return o;
}

// Names repeat after twelve guests and the status after four, so the fifth guest has the status of
// the first. The first guest is the organizer, which a test that wants none must undo.
QList<CardGuest> viewGuests(int count)
{
    static const QStringList names{"Ann Lee", "Bo Chen", "Cy Park", "Di Moss", "Ed Hale", "Flo Ray",
                                   "Gus Wei", "Hal Yu",  "Ivy Ng",  "Jo Kim",  "Kai Sol", "Lu Fox"};
    QList<CardGuest> out;
    for (int i = 0; i < count; ++i) {
        CardGuest g;
        g.name = names.at(i % names.size());
        g.status = CardGuest::Status(i % 4);
        g.organizer = i == 0;
        out.append(g);
    }
    return out;
}

// Draws at twice the size with a device pixel ratio of 2, so a card of 600 by 900 gives a picture
// of 1200 by 1800 pixels with sharp text.
QImage viewRender(QWidget &widget, bool dark)
{
    widget.ensurePolished();
    QImage image((QSizeF(widget.size()) * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // Filled first because render() draws over what is there; parts the widget leaves unpainted
    // then show the scheme's ground instead of random memory.
    image.fill((dark ? Theme::ground().resolve(true) : Theme::ground().resolve(false)));
    widget.render(&image);
    return image;
}

// Flattens the sections into one list and marks disabled rows with " (off)", so a single
// comparison covers order, wording and state.
QStringList viewTitles(const QList<CMItem::Section> &sections)
{
    QStringList out;
    for (const CMItem::Section &section : sections)
        for (const CMItem &item : section)
            out.append(item.title + (item.disabled ? QStringLiteral(" (off)") : QString()));
    return out;
}

// The pointer leads into the `sections` passed in and is good only as long as that list. Callers
// that pass a temporary therefore use the row within the same expression.
const CMItem *viewRow(const QList<CMItem::Section> &sections, const QString &title)
{
    for (const CMItem::Section &section : sections)
        for (const CMItem &item : section)
            if (item.title == title) return &item;
    return nullptr;
}

// Finds the button by its visible text, and gives null when the bar has none like it.
CapsuleButton *viewButton(RSVPBar *bar, const QString &text)
{
    for (CapsuleButton *button : bar->buttons())
        if (button->text() == text) return button;
    return nullptr;
}

using ViewSetup = std::function<void(Occurrence &, EventCardPreview &, bool &usePreview)>;
} // namespace

void tst_EventDetailView::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A fixed font size keeps the compact card's size hint and the pictures from changing with the
    // desktop's own font setting.
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    QApplication::setFont(font);
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
    // Cards with a place never search anywhere here.
    qputenv("TESSEL_PLACES_URL", "off");
}

void tst_EventDetailView::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void tst_EventDetailView::init()
{
    // The home is replaced before anything else, so what the tests store goes into a new one each
    // time. The scheme is forced to light, which makes the desktop's own choice irrelevant.
    m_home = std::make_unique<test::TempHome>();
    TesselTheme::activate(QStringLiteral("classic"));
    Appearance::shared().setOverride(false);
    m_invites = std::make_unique<InviteStore>(QStringList{QString::fromLatin1(InviteStore::fixturesSwitch)});
    // An answer is held back for this long before it is final. A full minute leaves the tests time
    // to see it held and to take it back.
    m_invites->setUndoSeconds(60);
    // The tests read invites() straight after this, so the list from the fixtures has to be
    // complete when load() returns.
    m_invites->load();
    m_urls.opened.clear();
}

void tst_EventDetailView::cleanup()
{
    m_invites.reset();
    // Dry run and appearance are global to the process. They are released here, even after a
    // failed test, so that no later test inherits them.
    CalendarWriter::setForceDryRun(false);
    Appearance::shared().setOverride(std::nullopt);
    m_home.reset();
}

void tst_EventDetailView::anInvitationEndsInTheAnswerBar()
{
    const Invite invite = m_invites->invites().at(1);
    // Takes title and start from a listed invitation, because the card has no other tie between
    // the occurrence and the invite store.
    Occurrence o = viewOccurrence(invite.title, invite.start);
    o.pending = true;
    for (const bool compact : {false, true}) {
        EventDetailView view({nullptr, m_invites.get()}, o, nullptr, compact);
        int dismissed = 0;
        view.setDismiss([&dismissed] { ++dismissed; });
        auto *bar = qobject_cast<RSVPBar *>(view.bottomBar());
        QVERIFY(bar);
        // The toast is lifted so that it appears above the bar and does not cover the buttons.
        QCOMPARE(view.toast()->lift(), EventDetailView::toastLift);
        QCOMPARE(view.content()->header()->chip()->answer().value(), CardAnswer::Case::invited);
        QTest::mouseClick(viewButton(bar, QStringLiteral("Accept")), Qt::LeftButton);
        QCOMPARE(dismissed, 1);
        // The answer is held and not yet final, so the store counts one waiting invitation
        // although the card has already closed.
        QCOMPARE(m_invites->holdingCount(), 1);
        // Puts the invitation back to unanswered for the compact pass. Without it the second card
        // would find an answered invitation and have no bar at all.
        m_invites->undo();
    }
}

void tst_EventDetailView::anAnsweredInvitationHasNoBar()
{
    const Invite invite = m_invites->invites().at(1);
    // Answered before the card is built, so the card has to pick up the answer from the store,
    // although the occurrence itself still says pending.
    m_invites->answer(invite, RSVP::tentative);
    Occurrence o = viewOccurrence(invite.title, invite.start);
    o.pending = true;
    EventDetailView view({nullptr, m_invites.get()}, o);
    QVERIFY(!view.bottomBar());
    QCOMPARE(view.toast()->lift(), 0);
    QCOMPARE(view.content()->header()->chip()->answer(), CardAnswer::answered(RSVP::tentative));
    // The invitation was found in the list, so there is no reason to ask for the list again.
    QCOMPARE(view.loadsStarted(), 0);
}

void tst_EventDetailView::aPreviewAnswerIsATestNotice()
{
    EventCardPreview preview;
    // With a preview the answer goes nowhere: the click only leaves a notice marked TEST, the card
    // stays open and the invite store is not involved.
    preview.canReply = true;
    Occurrence o = viewOccurrence(QStringLiteral("Quarterly review"), viewAt(12, 10));
    o.pending = true;
    EventDetailView view({nullptr, m_invites.get()}, o, &preview);
    int dismissed = 0;
    view.setDismiss([&dismissed] { ++dismissed; });
    auto *bar = qobject_cast<RSVPBar *>(view.bottomBar());
    QVERIFY(bar);
    QTest::mouseClick(viewButton(bar, QStringLiteral("Maybe")), Qt::LeftButton);
    QCOMPARE(Notice::shared().text().value_or(QString()), QStringLiteral("TEST: Answered maybe"));
    QCOMPARE(dismissed, 0);
    // The bar stays, since nothing was really answered and the other buttons can still be tried.
    QVERIFY(view.bottomBar());
}

void tst_EventDetailView::anUnknownInvitationLoadsOnce()
{
    Occurrence o = viewOccurrence(QStringLiteral("Not listed yet"), viewAt(12, 10));
    o.pending = true;
    EventDetailView first({nullptr, m_invites.get()}, o);
    // The event is pending but not in the list, so the list may be out of date; the card starts a
    // load, and just one.
    QCOMPARE(first.loadsStarted(), 1);
    // A store in the middle of a load is left to finish it.
    InviteStore loading(QStringList{});
    loading.load();
    // Whether load() is still running at this point depends on the machine, so the check is made
    // only when the store really says it is loading.
    if (loading.status().kind == InviteStore::Status::loading) {
        EventDetailView second({nullptr, &loading}, o);
        QCOMPARE(second.loadsStarted(), 0);
    }
    // Not pending: nothing to load.
    EventDetailView own({nullptr, m_invites.get()}, viewOccurrence(QStringLiteral("Own"), viewAt(12, 10)));
    QCOMPARE(own.loadsStarted(), 0);
}

void tst_EventDetailView::moreMenu_data()
{
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<QStringList>("titles");
    const QString hide = QStringLiteral("Hide on This computer");
    // With no calendar store behind the card, nothing can be moved or copied, so Reschedule and
    // Duplicate are off. A dry run writes nothing and can offer both.
    QTest::addRow("no calendar event")
        << false
        << QStringList{"Reschedule (off)", "Duplicate (off)", "Create Template", "Share", "Time Zones", hide};
    QTest::addRow("dry run") << true << QStringList{"Reschedule", "Duplicate",  "Create Template",
                                                    "Share",      "Time Zones", hide};
}

void tst_EventDetailView::moreMenu()
{
    QFETCH(bool, dryRun);
    QFETCH(QStringList, titles);
    CalendarWriter::setForceDryRun(dryRun);
    EventDetailView view({nullptr, m_invites.get()},
                         viewOccurrence(QStringLiteral("Standup"), viewAt(12, 9)));
    QVERIFY(view.moreMenu());
    QCOMPARE(view.moreMenu()->panelWidth(), EventDetailView::moreMenuWidth);
    QCOMPARE(view.moreMenu()->qaID().value_or(QString()), QStringLiteral("more"));
    QCOMPARE(viewTitles(view.moreMenu()->sections()), titles);
    // Hide must be marked destructive, so that the menu can set it apart from the harmless rows.
    QVERIFY(viewRow(view.moreMenu()->sections(), QStringLiteral("Hide on This computer"))->destructive);
    // The Reschedule action in the row agrees with the menu.
    const QList<QAbstractButton *> &actions = view.content()->actions();
    auto reschedule = std::find_if(actions.begin(), actions.end(), [](QAbstractButton *b) {
        return b->text() == QLatin1String("Reschedule");
    });
    QVERIFY(reschedule != actions.end());
    // In this test both are possible only in a dry run, so `dryRun` is also the expected state of
    // the button.
    QCOMPARE((*reschedule)->isEnabled(), dryRun);
}

void tst_EventDetailView::duplicateInADryRunOnlyNotices()
{
    CalendarWriter::setForceDryRun(true);
    const Occurrence o = viewOccurrence(QStringLiteral("Standup"), viewAt(12, 9));
    EventDetailView view({nullptr, m_invites.get()}, o);
    int dismissed = 0;
    view.setDismiss([&dismissed] { ++dismissed; });
    // The action is called directly, without opening the menu. The sections and the row live until
    // the end of this statement.
    viewRow(view.moreSections(), QStringLiteral("Duplicate"))->action();
    // The expected wording comes from CalendarWriter itself, so the test checks that the card
    // shows that notice and does not repeat its text.
    QCOMPARE(Notice::shared().text().value_or(QString()), CalendarWriter::duplicateHeld(o));
    QCOMPARE(dismissed, 1);
    // A dry run must stop at the notice: no sheet for editing the copy may open.
    QVERIFY(!view.sheet());
}

void tst_EventDetailView::anOptionalEventEndsInItsBar_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("undone");
    // The two notices name the event differently. Passing keeps the title "Mixer (optional)",
    // while adding drops the marker and says "Mixer", the title it would have from then on.
    QTest::addRow("not interested") << false << "Test run: Mixer (optional) would come off your calendar"
                                    << "undo-optional-pass";
    QTest::addRow("add") << true << "Test run: Mixer would go on your calendar"
                         << "undo-optional-add";
}

void tst_EventDetailView::anOptionalEventEndsInItsBar()
{
    QFETCH(bool, add);
    QFETCH(QString, notice);
    QFETCH(QString, undone);
    CalendarWriter::setForceDryRun(true);
    const Occurrence o = viewOccurrence(QStringLiteral("Mixer (optional)"), viewAt(12, 18));
    EventDetailView view({nullptr, m_invites.get()}, o);
    int dismissed = 0;
    view.setDismiss([&dismissed] { ++dismissed; });
    auto *bar = qobject_cast<OptionalBar *>(view.bottomBar());
    QVERIFY(bar);
    QCOMPARE(bar->accessibleName(), QStringLiteral("Optional event: add it, or not interested"));
    QCOMPARE(view.toast()->lift(), EventDetailView::toastLift);
    // The cast makes the result a plain QWidget pointer whichever button the row asks for, which
    // is all mouseClick() needs.
    QTest::mouseClick(add ? static_cast<QWidget *>(bar->addButton()) : bar->passButton(), Qt::LeftButton);
    QCOMPARE(Notice::shared().text().value_or(QString()), notice);
    QVERIFY(Notice::shared().hasUndo());
    QCOMPARE(dismissed, 1);
    Notice::shared().runUndo();
    // In a dry run the undo is held like the decision itself, so it shows up as the newest entry
    // of CalendarWriter::held().
    QCOMPARE(CalendarWriter::held().last(), undone);
}

void tst_EventDetailView::createTemplateTwiceKeepsOneAtTheFront()
{
    // A template with the same title but another hour, 15:00. It must survive, which shows that a
    // title alone does not make two templates the same.
    EventTemplate other = EntryStore::templateFrom(viewOccurrence(QStringLiteral("Standup"), viewAt(12, 15)));
    EntryStore::setTemplates({other});
    EventDetailView view({nullptr, m_invites.get()},
                         viewOccurrence(QStringLiteral("Standup"), viewAt(12, 9)));
    view.createTemplate();
    // The second call must not add a third entry. The result is the 9:00 template once, in front,
    // with the 15:00 one behind it.
    view.createTemplate();
    const QList<EventTemplate> saved = EntryStore::templates();
    QCOMPARE(saved.size(), 2);
    QCOMPARE(saved.at(0).hour, 9);
    QCOMPARE(saved.at(1).hour, 15);
    QCOMPARE(Notice::shared().text().value_or(QString()),
             QStringLiteral("Template saved: Standup. It is listed when you add an event."));
}

void tst_EventDetailView::timeZonesBringsTheCardBack()
{
    // The choice is stored before the card is built, so the card starts without its zones.
    Defaults::standard().setValue(Zones::hiddenKey(), true);
    EventDetailView view({nullptr, m_invites.get()},
                         viewOccurrence(QStringLiteral("Standup"), viewAt(12, 9)));
    QVERIFY(!view.content()->zones());
    viewRow(view.moreSections(), QStringLiteral("Time Zones"))->action();
    // The content is rebuilt later than the menu action returns, so the test waits for the new
    // zones card to appear.
    QVERIFY(QTest::qWaitFor([&] { return view.content()->zones() != nullptr; }, tessel::test::mustComeMs));
    // The fallback is the opposite of the expected value, here and below, so a setting that was
    // never written fails the check instead of passing by luck.
    QCOMPARE(Defaults::standard().boolOr(Zones::hiddenKey(), true), false);
    // "Hide Time Zones" hides it again, for every card.
    view.content()->zones()->hideButton()->click();
    QVERIFY(QTest::qWaitFor([&] { return view.content()->zones() == nullptr; }, tessel::test::mustComeMs));
    QCOMPARE(Defaults::standard().boolOr(Zones::hiddenKey(), false), true);
}

void tst_EventDetailView::hideConfirmation_data()
{
    QTest::addColumn<bool>("repeats");
    QTest::addColumn<QString>("button");
    QTest::addRow("a series") << true << "Hide Every Occurrence";
    QTest::addRow("a single event") << false << "Hide Event";
}

void tst_EventDetailView::hideConfirmation()
{
    QFETCH(bool, repeats);
    QFETCH(QString, button);
    EventDetailView view({nullptr, m_invites.get()},
                         viewOccurrence(QStringLiteral("Standup"), viewAt(12, 9)));
    // The occurrence does not say whether the event repeats; that comes from the event record.
    // With no store to read it from, the record is put into the model by hand.
    EventRecord event;
    event.hasRecurrence = repeats;
    view.model().setEvent(event);
    view.confirmHide();
    // confirmHide() returns while the box is still open, so the box can be examined and clicked
    // from the same function.
    QMessageBox *box = view.hideConfirmation();
    QVERIFY(box);
    QCOMPARE(box->text(), QString::fromUtf8("Hide \u201CStandup\u201D on this computer?"));
    QCOMPARE(box->informativeText(), QString::fromLatin1(EventDetailView::hideMessage));
    // The labels are collected and looked up one by one, because the order of the buttons in the
    // box is not part of the test.
    QStringList labels;
    for (QAbstractButton *b : box->buttons())
        labels.append(b->text());
    QVERIFY(labels.contains(button));
    QVERIFY(labels.contains(QStringLiteral("Cancel")));
    box->close();
}

void tst_EventDetailView::hideAndUndo()
{
    const Occurrence o = viewOccurrence(QStringLiteral("Standup"), viewAt(12, 9));
    EventDetailView view({nullptr, m_invites.get()}, o);
    int dismissed = 0;
    view.setDismiss([&dismissed] { ++dismissed; });
    // Hiding the card as a widget is not hiding the event.
    view.show();
    view.hide();
    QCOMPARE(dismissed, 0);
    QVERIFY(!HiddenEvents::all().contains(o.eventID));
    // Asking is not hiding: the event is hidden only after the button in the box is pressed.
    view.confirmHide();
    QMessageBox *box = view.hideConfirmation();
    for (QAbstractButton *b : box->buttons())
        if (b->text() == QLatin1String("Hide Event")) b->click();
    // The click is handled after the box closes, so the test waits for the card to dismiss itself
    // before it looks at what was hidden.
    QVERIFY(QTest::qWaitFor([&] { return dismissed == 1; }, tessel::test::mustComeMs));
    QVERIFY(HiddenEvents::all().contains(o.eventID));
    QCOMPARE(Notice::shared().text().value_or(QString()), QStringLiteral("Hidden: Standup"));
    QVERIFY(Notice::shared().hasUndo());
    // The undo works although the card was already dismissed, because the notice holds it and not
    // the card's menu.
    Notice::shared().runUndo();
    QVERIFY(!HiddenEvents::all().contains(o.eventID));
    QCOMPARE(Notice::shared().text().value_or(QString()), QStringLiteral("Showing again: Standup"));
}

void tst_EventDetailView::compactGuestsFold()
{
    EventCardPreview preview;
    preview.guests = viewGuests(7);
    // Removes the organizer that viewGuests() sets, so the block gets the plain heading "Guests"
    // and not "Invited by".
    preview.guests[0].organizer = false;
    EventDetailView view({nullptr, m_invites.get()}, viewOccurrence(QStringLiteral("Review"), viewAt(12, 10)),
                         &preview, true);
    QCOMPARE(view.width(), EventDetailView::compactWidth);
    // Seven guests are one more than the compact card shows, so it lists six and offers the rest
    // behind a toggle.
    QCOMPARE(view.content()->guestNames().size(), 6);
    QCOMPARE(view.content()->guestsToggle()->text(), QStringLiteral("Show all 7"));
    QVERIFY(view.content()->headings().contains(QStringLiteral("Guests")));
    view.content()->guestsToggle()->click();
    QVERIFY(
        QTest::qWaitFor([&] { return view.content()->guestNames().size() == 7; }, tessel::test::mustComeMs));
    QCOMPARE(view.content()->guestsToggle()->text(), QStringLiteral("Show fewer"));

    // Exactly six guests fit, so there is no toggle: one that revealed nobody would be pointless.
    // The organizer's name now goes into the heading.
    preview.guests = viewGuests(6);
    preview.organizer = QStringLiteral("Ann Lee");
    EventDetailView six({nullptr, m_invites.get()}, viewOccurrence(QStringLiteral("Review"), viewAt(12, 10)),
                        &preview, true);
    QCOMPARE(six.content()->guestNames().size(), 6);
    QVERIFY(!six.content()->guestsToggle());
    QVERIFY(six.content()->headings().contains(QStringLiteral("Invited by Ann Lee")));
}

void tst_EventDetailView::notesFold_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("fold");
    // These two rows sit on either side of the limit: 300 characters are shown whole, 301 are
    // folded.
    QTest::addRow("300 characters") << 300 << false;
    QTest::addRow("301 characters") << 301 << true;
}

void tst_EventDetailView::notesFold()
{
    QFETCH(int, length);
    QFETCH(bool, fold);
    EventDetailView view({nullptr, m_invites.get()},
                         viewOccurrence(QStringLiteral("Review"), viewAt(12, 10)));
    EventRecord event;
    // The blank lines and spaces around the text must be trimmed before it is measured. If they
    // counted, the row with 300 characters would fold as well.
    event.notes = QStringLiteral("\n\n  ") + QString(length, QLatin1Char('a')) + QStringLiteral("  \n");
    view.model().setEvent(event);
    QVERIFY(
        QTest::qWaitFor([&] { return view.content()->notesLabel() != nullptr; }, tessel::test::mustComeMs));
    // The label holds the whole text even while folded, as the row with 301 characters shows, so
    // folding limits what is visible and does not cut the text.
    QCOMPARE(view.content()->notesLabel()->text().size(), length);
    QCOMPARE(view.content()->notesToggle() != nullptr, fold);
    if (!fold) return;
    QCOMPARE(view.content()->notesToggle()->text(), QStringLiteral("Show all"));
    view.content()->notesToggle()->click();
    // The toggle is looked up again on each turn, as the content may have been rebuilt with a new
    // button since the click.
    QVERIFY(
        QTest::qWaitFor([&] { return view.content()->notesToggle()->text() == QLatin1String("Show less"); },
                        tessel::test::mustComeMs));
}

void tst_EventDetailView::compactFacts_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QStringList>("labels");
    // 14 * 3600 is 50400 seconds, which takes 10:00 to exactly midnight. That instant already
    // belongs to the next date, yet the event must still count as one day.
    QTest::addRow("10:00 to midnight is one day")
        << viewAt(12, 10) << qint64(14 * 3600) << QStringList{"date", "time"};
    // One second more, 50401, ends at 00:00:01 on the 13th, so start and end each need a line with
    // their own date.
    QTest::addRow("10:00 to 00:00:01 spans two")
        << viewAt(12, 10) << qint64(14 * 3600 + 1) << QStringList{"starts", "ends"};
    // An event without length must not be taken for one that ends before it starts or on another
    // day.
    QTest::addRow("start equals end") << viewAt(12, 10) << qint64(0) << QStringList{"date", "time"};
}

void tst_EventDetailView::compactFacts()
{
    QFETCH(QDateTime, start);
    QFETCH(qint64, seconds);
    QFETCH(QStringList, labels);
    Occurrence o = viewOccurrence(QStringLiteral("Review"), start);
    o.end = start.addSecs(seconds);
    EventDetailView view({nullptr, m_invites.get()}, o, nullptr, true);
    QStringList shown;
    // A fact is given as its label, a bar and its value; the part before the first bar is the
    // label.
    for (const QString &fact : view.content()->factTexts())
        shown.append(fact.section(QLatin1Char('|'), 0, 0));
    // Just the first two facts carry the date and time. Those behind them are of no interest here.
    QCOMPARE(shown.mid(0, 2), labels);
}

void tst_EventDetailView::actionsCountAndOpen()
{
    Occurrence o = viewOccurrence(QStringLiteral("Sync"), viewAt(12, 10));
    o.location = QStringLiteral("Room 4, Main Street");
    EventDetailView view({nullptr, m_invites.get()}, o, nullptr, true);
    // value(0) gives null for an empty list, so a card without actions fails at the QVERIFY and
    // does not crash.
    QAbstractButton *lead = view.content()->actions().value(0);
    QVERIFY(lead);
    QCOMPARE(lead->text(), QStringLiteral("Directions"));
    QTest::mouseClick(lead, Qt::LeftButton);
    QCOMPARE(m_urls.opened.size(), 1);
    // The place has to arrive whole in the query: spaces as %20 and the comma as %2C, so the
    // street is not lost.
    QCOMPARE(m_urls.opened.at(0).query(QUrl::FullyEncoded), QStringLiteral("q=Room%204%2C%20Main%20Street"));
    // The place's value in the fact grid opens the same page.
    QLabel *where = view.content()->factValue(QStringLiteral("where"));
    QVERIFY(where);
    // Emitting the label's signal stands in for a click on the link, whose exact position in the
    // text depends on the font.
    emit where->linkActivated(QStringLiteral("open"));
    QCOMPARE(m_urls.opened.size(), 2);
}

void tst_EventDetailView::zonesCard()
{
    // The event names no zone of its own and no city was added, so what remains is a single row
    // for the computer's zone.
    const QList<ZoneRow> own =
        Zones::rows(viewAt(12, 10), viewAt(12, 11), std::nullopt, {}, QTimeZone("Europe/Berlin"));
    QCOMPARE(own.size(), 1);
    ZonesCard alone(own, {}, {}, {});
    QCOMPARE(alone.lines().size(), 1);
    QCOMPARE(own.at(0).note.value_or(QString()), QStringLiteral("This computer"));
    // The computer's own row cannot be removed, since it was never added.
    QVERIFY(alone.removeButtons().isEmpty());
    QVERIFY(alone.addMenu());
    // A zone that already has a row is not offered again.
    QVERIFY(!ZonesCard::addable(own).contains(QStringLiteral("Europe/Berlin")));

    // Six added cities are the most a card takes, so this fills it exactly.
    const QStringList six = Zones::offered().mid(0, 6);
    const QList<ZoneRow> rows =
        Zones::rows(viewAt(12, 10), viewAt(12, 11), std::nullopt, six, QTimeZone("Europe/Berlin"));
    QString removed;
    // The number of added cities is passed beside the rows, because the rows also include those
    // nobody added, such as the computer's own. At six, the add menu gives way to a label
    // explaining the limit.
    ZonesCard full(
        rows, {}, {}, [&removed](const QString &id) { removed = id; }, int(six.size()));
    QVERIFY(!full.addMenu());
    QVERIFY(full.limitLabel());
    QCOMPARE(full.limitLabel()->text(), QStringLiteral("Up to 6 added cities. Remove one to add another."));
    QVERIFY(!full.removeButtons().isEmpty());
    full.removeButtons().constFirst()->click();
    // The callback must name the zone of one of the six cities, the only rows that carry a remove
    // button.
    QVERIFY(six.contains(removed));
    for (const ZoneRow &row : rows)
        QVERIFY(!ZonesCard::addable(rows).contains(row.id));
}

void tst_EventDetailView::alsoOnNamesTheOtherCalendars_data()
{
    QTest::addColumn<QStringList>("identical"); // the calendars of identical copies beside it
    QTest::addColumn<QString>("shownOnce");     // the calendar of a look-alike copy folded into it
    QTest::addColumn<QStringList>("alsoOn");
    // 299 copies and the event itself make 300 on one calendar. The card must not list its own
    // calendar beside itself, however many copies there are.
    QStringList piled;
    for (int n = 0; n < 299; ++n)
        piled << QStringLiteral("Work");
    QTest::addRow("299 identical copies on its own calendar") << piled << "" << QStringList{};
    QTest::addRow("copies on its own calendar and one on Home")
        << QStringList{"Work", "Work", "Home"} << "" << QStringList{"Home"};
    // A calendar is named once however many copies it has, in the order first met: Home, Work,
    // Family, Home gives Home and Family, with Work left out as the event's own.
    QTest::addRow("two on Home, one on Family, one on its own")
        << QStringList{"Home", "Work", "Family", "Home"} << "" << QStringList{"Home", "Family"};
    QTest::addRow("a look-alike from its own calendar shown once")
        << QStringList{} << "Work" << QStringList{};
    QTest::addRow("a look-alike from Home shown once") << QStringList{} << "Home" << QStringList{"Home"};
    // The two kinds of copies are recorded separately, so this row makes sure that Home is not
    // named twice when both lead there.
    QTest::addRow("an identical copy and a look-alike, both on Home")
        << QStringList{"Home"} << "Home" << QStringList{"Home"};
}

void tst_EventDetailView::alsoOnNamesTheOtherCalendars()
{
    QFETCH(QStringList, identical);
    QFETCH(QString, shownOnce);
    QFETCH(QStringList, alsoOn);
    // FoldedCopies is shared by the whole process, so it is cleared at the start, where a former
    // row could have left copies, and again at the end for the tests that follow.
    FoldedCopies::resetIdentical();
    Occurrence kept = viewOccurrence(QStringLiteral("Board meeting"), viewAt(12, 10));
    kept.calendarID = QStringLiteral("work");
    // The copies as the calendar folder holds them, folded by the store's filter of identical events.
    QList<Occurrence> all{kept};
    for (qsizetype n = 0; n < identical.size(); ++n) {
        Occurrence copy = kept;
        copy.id = QStringLiteral("evt|copy-%1").arg(n);
        copy.eventID = QStringLiteral("copy-%1.ics").arg(n);
        // The id is the title in lower case, so "Work" gives "work", the calendar of the kept
        // event, and is recognised as the same one.
        copy.calendarID = identical[n].toLower();
        copy.calendarTitle = identical[n];
        all << copy;
    }
    // More than a check: this call also records the folded copies, and that record is what the
    // cards below read. `all` is not passed to them.
    QCOMPARE(CombineIdentical::apply(all), QList<Occurrence>{kept});
    if (!shownOnce.isEmpty()) {
        Occurrence lookAlike = kept;
        lookAlike.eventID = QStringLiteral("hold.ics");
        lookAlike.title = QStringLiteral("Board meeting (hold)");
        lookAlike.calendarID = shownOnce.toLower();
        lookAlike.calendarTitle = shownOnce;
        // A look-alike has a different title and so escapes the filter for identical events; it is
        // recorded by hand, as one shown together with the kept event.
        FoldedCopies::noteShownOnce(kept, lookAlike);
    }
    for (const bool compact : {false, true}) {
        EventDetailView view({nullptr, m_invites.get()}, kept, nullptr, compact);
        QStringList named;
        for (const QAbstractButton *button : view.findChildren<QAbstractButton *>()) {
            const QString name = button->accessibleName();
            // "Also on " is 8 characters long, so mid(8) starts at the calendar's name, and the
            // name ends at the first ". ". A button named "Also on Home. Open" would give "Home".
            if (name.startsWith(QLatin1String("Also on ")))
                named << name.mid(8).section(QStringLiteral(". "), 0, 0);
        }
        QCOMPARE(named, alsoOn);
    }
    FoldedCopies::resetIdentical();
}

void tst_EventDetailView::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ViewSetup>("setup");
    // A setup changes the plain occurrence and can fill the preview. The preview reaches the card
    // only if `use` is set; otherwise the card is built from the occurrence alone.
    QTest::addRow("invitation") << "invitation"
                                << ViewSetup([](Occurrence &o, EventCardPreview &p, bool &use) {
                                       // A title too long for one line, to see that the header
                                       // wraps it within the card.
                                       o.title =
                                           QStringLiteral("Quarterly planning with the whole product group");
                                       o.pending = true;
                                       o.location = QStringLiteral("Room 4, Main Street 12, Berlin");
                                       p.guests = viewGuests(11);
                                       p.organizer = QStringLiteral("Ann Lee");
                                       p.account = QStringLiteral("ann@example.com");
                                       p.canReply = true;
                                       use = true;
                                   });
    QTest::addRow("optional") << "optional" << ViewSetup([](Occurrence &o, EventCardPreview &, bool &) {
        o.title = QStringLiteral("Optional: design review");
    });
    QTest::addRow("own") << "own" << ViewSetup([](Occurrence &o, EventCardPreview &, bool &) {
        o.title = QStringLiteral("Dentist");
        o.location = QStringLiteral("Praxis Dr. Weber, Hauptstr. 3");
    });
    // The day runs from 00:00:00 to 23:59:59 on the same date, so it does not reach into the next
    // one.
    QTest::addRow("all-day") << "all-day" << ViewSetup([](Occurrence &o, EventCardPreview &, bool &) {
        o.title = QStringLiteral("Company holiday");
        o.isAllDay = true;
        o.start = QDateTime(QDate(2026, 3, 12), QTime(0, 0));
        o.end = QDateTime(QDate(2026, 3, 12), QTime(23, 59, 59));
    });
    QTest::addRow("online") << "online" << ViewSetup([](Occurrence &o, EventCardPreview &, bool &) {
        o.title = QStringLiteral("Weekly sync");
        o.location = QStringLiteral("https://zoom.us/j/123456789");
    });
    // The other copy is given through the preview, so this picture does not depend on what
    // FoldedCopies holds.
    QTest::addRow("copy") << "copy" << ViewSetup([](Occurrence &o, EventCardPreview &p, bool &use) {
        o.title = QStringLiteral("Board meeting");
        p.alsoOn = {
            CardCopy{QStringLiteral("c2"), QStringLiteral("Family"), QStringLiteral("Thu 10 to 11 AM"), {}}};
        use = true;
    });
    QTest::addRow("zones") << "zones" << ViewSetup([](Occurrence &o, EventCardPreview &, bool &) {
        o.title = QStringLiteral("Call with Tokyo");
        o.timeZoneID = QStringLiteral("Asia/Tokyo");
    });
}

void tst_EventDetailView::pictures()
{
    QFETCH(QString, name);
    QFETCH(ViewSetup, setup);
    const test::ShotFolder shots(QStringLiteral("tst_EventDetailView"));
    // Two schemes by two layouts make four pictures for each of the seven rows, 28 in all.
    for (const bool dark : {false, true}) {
        Appearance::shared().setOverride(dark);
        for (const bool compact : {false, true}) {
            // Built anew for each picture, because the setup writes into these objects and has to
            // start from the same values.
            Occurrence o = viewOccurrence(QStringLiteral("Event"), viewAt(12, 10));
            EventCardPreview preview;
            bool usePreview = false;
            setup(o, preview, usePreview);
            EventDetailView view({nullptr, m_invites.get()}, o, usePreview ? &preview : nullptr, compact);
            if (name == QLatin1String("zones")) view.showZones();
            // Events are handled once before the size is set, so that the size hint is taken from
            // finished content, and once after it, so that the layout has settled before drawing.
            QApplication::processEvents();
            if (compact)
                view.resize(view.sizeHint());
            else
                view.resize(600, 900);
            QApplication::processEvents();
            const QImage image = viewRender(view, dark);
            QVERIFY(!image.isNull());
            QCOMPARE(view.content()->header()->titleLabel()->text(), o.title);
            // The title's right edge must stay within the content; a long title that did not wrap
            // would run past it.
            QVERIFY(view.content()->header()->titleLabel()->geometry().right() <= view.content()->width());
            // Name, layout and scheme together keep the pictures apart, for instance
            // invitation-compact-dark.png.
            QVERIFY(image.save(
                shots.file(QStringLiteral("%1-%2-%3.png")
                               .arg(name, compact ? QStringLiteral("compact") : QStringLiteral("full"),
                                    dark ? QStringLiteral("dark") : QStringLiteral("light")))));
        }
    }
}

namespace {
// A window that keeps its own light or dark choice, as the calendar window does.
void viewWindowScheme(QWidget &window, bool dark)
{
    // Only the Window colour is set. The card is a child widget and has to tell from this colour,
    // light or dark, which scheme its window uses.
    QPalette own;
    own.setColor(QPalette::Window, Theme::ground().resolve(dark));
    window.setPalette(own);
}

// Whether some pixel of `area` in `image` is within a few steps of `colour`.
bool viewHolds(const QImage &image, const QRect &area, const QColor &colour)
{
    // Cutting the area to the picture keeps pixelColor() within bounds. If nothing is left, the
    // loops do not run and the answer is false.
    const QRect box = area.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The differences of red, green and blue are added up and may reach 9: a pixel off by
            // 3 in each still matches, one off by 10 in a single channel does not. The blended
            // edges of letters thus mostly fall outside, while their solid strokes match.
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) +
                    qAbs(c.blue() - colour.blue()) <=
                9)
                return true;
        }
    }
    return false;
}

// The card's ground and its title's ink as a grab of the card shows them.
void viewCheckScheme(EventDetailView &view, bool dark)
{
    const QImage image = view.grab().toImage();
    // A grab is measured in device pixels and widgets in logical ones, so positions are multiplied
    // by this ratio: with a ratio of 2, the point (10, 20) lies at (20, 40).
    const qreal scale = image.devicePixelRatio();
    const QColor ground = (view.compact() ? Theme::card() : Theme::ground()).resolve(dark);
    // The pixel next to the bottom right corner is taken as bare ground, so it must have exactly
    // the expected colour.
    QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2).rgb(), ground.rgb());
    QLabel *title = view.content()->header()->titleLabel();
    // The title lies several widgets deep, so its corner is first mapped to the card's own
    // coordinates.
    const QRect area(title->mapTo(&view, QPoint(0, 0)) * scale, title->size() * scale);
    QVERIFY2(viewHolds(image, area, Theme::ink().resolve(dark)),
             dark ? "dark ink missing" : "light ink missing");
    // The ink of the other scheme must be absent as well. This catches a card whose ground has
    // changed while its title was still drawn for the old scheme.
    QVERIFY2(!viewHolds(image, area, Theme::ink().resolve(!dark)),
             dark ? "light ink shown" : "dark ink shown");
}
} // namespace

void tst_EventDetailView::followsItsWindowsScheme_data()
{
    QTest::addColumn<bool>("desktopDark");
    QTest::addColumn<int>("window"); // -1: the window keeps no choice; 0 light; 1 dark
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("parentedLater");
    QTest::addRow("light desktop, no choice, full") << false << -1 << false << false;
    QTest::addRow("dark desktop, no choice, compact") << true << -1 << true << false;
    QTest::addRow("dark window on a light desktop, full") << false << 1 << false << false;
    QTest::addRow("dark window on a light desktop, compact") << false << 1 << true << false;
    QTest::addRow("light window on a dark desktop, full") << true << 0 << false << false;
    QTest::addRow("light window on a dark desktop, compact") << true << 0 << true << false;
    // In these rows the card is built without a parent, at a time when it can know only the
    // desktop's scheme, and must correct itself once it is placed in a window.
    QTest::addRow("dark window, card parented later, full") << false << 1 << false << true;
    QTest::addRow("light window, card parented later, compact") << true << 0 << true << true;
}

void tst_EventDetailView::followsItsWindowsScheme()
{
    QFETCH(bool, desktopDark);
    QFETCH(int, window);
    QFETCH(bool, compact);
    QFETCH(bool, parentedLater);
    Appearance::shared().setOverride(desktopDark);
    QWidget host;
    host.resize(640, 900);
    if (window >= 0) viewWindowScheme(host, window == 1);
    Occurrence o = viewOccurrence(QStringLiteral("Design review"), viewAt(12, 10));
    o.location = QStringLiteral("Room 4");
    // The host owns the card in both cases, by the constructor or by the setParent() below, and
    // deletes it when the test ends. The card must therefore not be deleted here.
    auto *view =
        new EventDetailView({nullptr, m_invites.get()}, o, nullptr, compact, parentedLater ? nullptr : &host);
    if (parentedLater) view->setParent(&host);
    view->resize(compact ? view->sizeHint() : QSize(600, 900));
    host.show();
    // A card parented later is built again for its window's scheme; its content shows on the next turn.
    QTest::qWait(100);
    // The window's own choice wins over the desktop's; without one (-1) the desktop decides. A
    // light window (0) on a dark desktop gives a light card.
    const bool dark = window >= 0 ? window == 1 : desktopDark;
    viewCheckScheme(*view, dark);
    const test::ShotFolder shots(QStringLiteral("tst_EventDetailView"));
    // The row's name becomes the file name with hyphens for spaces, such as
    // scheme-light-desktop,-no-choice,-full.png.
    QVERIFY(view->grab().save(shots.file(QStringLiteral("scheme-%1.png")
                                             .arg(QString::fromLatin1(QTest::currentDataTag()))
                                             .replace(QLatin1Char(' '), QLatin1Char('-')))));

    // The window switches its own choice: the card follows.
    viewWindowScheme(host, !dark);
    // Waits for the card's own palette to turn first. The content is given a moment more before
    // the second look, since its new title may be drawn later than the palette changes.
    QTRY_COMPARE(view->palette().color(QPalette::Window),
                 (compact ? Theme::card() : Theme::ground()).resolve(!dark));
    QTest::qWait(100);
    viewCheckScheme(*view, !dark);
}

QTEST_MAIN(tst_EventDetailView)
#include "tst_EventDetailView.moc"
