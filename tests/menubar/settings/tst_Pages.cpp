/*
 * Drives the two settings pages through their own controls and checks what reaches the feed, the
 * app state and the recorded events. The page cases build a page over a testing AppState and a
 * local CalendarFeed, find rows by label text and click what trails them, while the table cases
 * call the pages' static functions directly. A click's effect on the stored data is compared at
 * once, but the page redraws on a later turn of the event loop, so checks on the redrawn rows poll
 * with QTRY macros. Recorded events, logged calls and opened addresses outlast a single case, so
 * init clears them and gives the case a new home.
 */
#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/Segments.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/AboutPage.h"
#include "menubar/settings/AlertsPage.h"
#include "menubar/shell/DiagConfig.h"
#include "platform/CallLog.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QDesktopServices>
#include <QPointer>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::menubar;

// The Alerts and About pages: what they read, what their controls save, and the diagnostics send.
class tst_Pages : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls this by name through the meta-object system, so it must stay a slot
    // with this name and one QUrl parameter; renaming it breaks the link at run time, not at
    // compile time.
    void openUrl(const QUrl &url) { m_opened.append(url); }
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tolerantReads_data();
    void tolerantReads();
    void emptyRulesShowDefaults();
    void ruleChangeSavesCountsAndTicks();
    void calendarSwitches();
    void firstCardDoesNotSave();
    void flipped_data();
    void flipped();
    void supportLine_data();
    void supportLine();
    void aboutRowsFollowTheFeed();
    void openAndShowMe();
    void sendShowsSendingThenTheCode_data();
    void sendShowsSendingThenTheCode();

private:
    // Returns the page's descendants of type T that are not hidden within it. isVisibleTo asks
    // whether a widget would show if the page did, which matters because these pages are never
    // shown and plain isVisible would be false for everything.
    template <typename T> static QList<T *> controls(QWidget *page)
    {
        QList<T *> out;
        for (T *w : page->findChildren<T *>())
            if (w->isVisibleTo(page)) out.append(w);
        return out;
    }
    static Row *row(QWidget *page, const QString &label);
    // Held from init to cleanup, so it covers the whole of one case or one data row.
    std::unique_ptr<test::TempHome> m_home;
    QList<QUrl> m_opened;
};

// Returns the first unhidden row whose label matches exactly, or null, which the tests also use to
// prove that a row is absent. A redraw can destroy rows, so look the row up again after a change
// instead of keeping the pointer.
Row *tst_Pages::row(QWidget *page, const QString &label)
{
    for (Row *r : controls<Row>(page))
        if (r->labelWidget()->text() == label) return r;
    return nullptr;
}

void tst_Pages::initTestCase()
{
    // Changing TZ does not by itself make the C library reread the zone; tzset does that, and both
    // run here before the first case handles a time.
    qputenv("TZ", "UTC");
    tzset();
    // Both web schemes go to openUrl, so a click that opens a page lands in m_opened and starts no
    // browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
}

void tst_Pages::init()
{
    m_home = std::make_unique<test::TempHome>();
    // These records are reached through static calls and shared by the process. Cases compare
    // whole lists, such as exactly one "rules.change", so entries left by an earlier case would
    // fail them.
    Stats::clearRecorded();
    CallLog::clear();
    m_opened.clear();
}

void tst_Pages::cleanup()
{
    // make_unique in init builds the new home before the assignment destroys an old one, so
    // emptying the pointer here keeps two homes from overlapping.
    m_home.reset();
}

void tst_Pages::tolerantReads_data()
{
    QTest::addColumn<QVariantMap>("prefs");
    QTest::addColumn<double>("lead");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<qint64>("snooze");
    QTest::addColumn<bool>("chime");
    QTest::addColumn<QStringList>("off");
    // With nothing stored, each reader gives its own default: 2.5, "smart", 5, true and no
    // calendars off. The rows below that store only some keys expect these same values for the
    // rest.
    QTest::addRow("empty") << QVariantMap() << 2.5 << "smart" << qint64(5) << true << QStringList();
    QTest::addRow("lead stored as a whole number")
        << QVariantMap{{"lead", 5}} << 5.0 << "smart" << qint64(5) << true << QStringList();
    QTest::addRow("lead as a double")
        << QVariantMap{{"lead", 5.0}} << 5.0 << "smart" << qint64(5) << true << QStringList();
    // A value of the wrong type is dropped, not converted. QVariant would turn the plain string
    // "w" into a one-entry list and the number 3 into "3", yet the expected results are an empty
    // list and "smart".
    QTest::addRow("wrong types fall back") << QVariantMap{{"lead", "soon"},
                                                          {"scope", 3},
                                                          {"snooze", 5.5},
                                                          {"chime", "yes"},
                                                          {"calendarsOff", "w"}}
                                           << 2.5 << "smart" << qint64(5) << true << QStringList();
    QTest::addRow("stored values") << QVariantMap{{"lead", 10},
                                                  {"scope", "all"},
                                                  {"snooze", 1},
                                                  {"chime", false},
                                                  {"calendarsOff", QVariantList{"w", "h"}}}
                                   << 10.0 << "all" << qint64(1) << false << QStringList{"w", "h"};
    // One entry that is not a string discards the whole list: "w" and 2 together give an empty
    // list, not just "w".
    QTest::addRow("a list with a number in it") << QVariantMap{{"calendarsOff", QVariantList{"w", 2}}} << 2.5
                                                << "smart" << qint64(5) << true << QStringList();
}

void tst_Pages::tolerantReads()
{
    QFETCH(QVariantMap, prefs);
    QFETCH(double, lead);
    QFETCH(QString, scope);
    QFETCH(qint64, snooze);
    QFETCH(bool, chime);
    QFETCH(QStringList, off);
    QCOMPARE(AlertsPage::lead(prefs), lead);
    QCOMPARE(AlertsPage::scope(prefs), scope);
    QCOMPARE(AlertsPage::snooze(prefs), snooze);
    // The last argument is the fallback for a missing or mistyped value. In the "stored values"
    // row the stored false must win over this true.
    QCOMPARE(AlertsPage::b(prefs, QStringLiteral("chime"), true), chime);
    QCOMPARE(AlertsPage::calendarsOff(prefs), off);
}

void tst_Pages::emptyRulesShowDefaults()
{
    auto state = AppState::makeForTesting();
    CalendarFeed feed;
    AlertsPage page(*state, feed);
    QCOMPARE(row(&page, "Alert me")->trailing()->property("dummy"), QVariant()); // the row exists
    // Segments hold a typed value beside the title they show, so the number 2.5 and its title with
    // the half sign are checked separately.
    auto *lead = qobject_cast<Segments *>(row(&page, "Alert me")->trailing());
    QCOMPARE(lead->selected(), QVariant(2.5));
    QCOMPARE(lead->options().at(lead->selectedIndexes().value(0)).title, QStringLiteral("2\u00BD min"));
    QCOMPARE(qobject_cast<Segments *>(row(&page, "Full screen for")->trailing())->selected(),
             QVariant("smart"));
    QCOMPARE(qobject_cast<Segments *>(row(&page, "Snooze for")->trailing())->selected(), QVariant(qint64(5)));
    for (const char *label : {"Play a soft chime", "Skip events I declined", "Skip events shown as free",
                              "Skip focus and hold blocks"})
        QVERIFY(qobject_cast<GoldSwitch *>(row(&page, label)->trailing())->isChecked());
    // This switch closes its card, so it carries no divider; calendarSwitches checks the same rule
    // on the calendar rows.
    QVERIFY(!row(&page, "Skip focus and hold blocks")->hasDivider());
    // No calendars: no third card.
    QVERIFY(!row(&page, "Work"));
    bool thirdCard = false;
    for (KitLabel *l : controls<KitLabel>(&page))
        thirdCard = thirdCard || l->text() == QStringLiteral("ALERT FOR THESE CALENDARS");
    QVERIFY(!thirdCard);
}

void tst_Pages::ruleChangeSavesCountsAndTicks()
{
    auto state = AppState::makeForTesting();
    CalendarFeed feed;
    AlertsPage page(*state, feed);
    // The controller is shared by the process and its count is not cleared in init, so the test
    // keeps a starting value and compares differences.
    const int ticks = AlertController::shared().ticks();
    qobject_cast<Segments *>(row(&page, "Alert me")->trailing())->click(4); // 5 min
    // The new value is in the feed as soon as click returns, so no wait is needed here; only the
    // page's own redraw further down has to be polled for.
    QCOMPARE(feed.alertPrefs().value("lead"), QVariant(5.0));
    QCOMPARE(Stats::recorded(), QStringList{"rules.change"});
    QCOMPARE(AlertController::shared().ticks(), ticks + 1);
    // The page redraws with the new value.
    QTRY_COMPARE(qobject_cast<Segments *>(row(&page, "Alert me")->trailing())->selected(), QVariant(5.0));
    qobject_cast<GoldSwitch *>(row(&page, "Skip events shown as free")->trailing())->click();
    QCOMPARE(feed.alertPrefs().value("skipFree"), QVariant(false));
    qobject_cast<Segments *>(row(&page, "Snooze for")->trailing())->click(2);
    QCOMPARE(feed.alertPrefs().value("snooze"), QVariant(qint64(10)));
    // Three changes give three recorded events and three ticks, one for each change, whether it
    // came from segments or a switch.
    QCOMPARE(Stats::recorded().size(), 3);
    QCOMPARE(AlertController::shared().ticks(), ticks + 3);
}

void tst_Pages::calendarSwitches()
{
    auto state = AppState::makeForTesting();
    CalendarFeed feed;
    feed.setCalendars({{"w", "Work", "#111111"}, {"h", "Home", "#222222"}});
    // The list names the calendars that are off, so a switch shows the opposite of membership. "h"
    // is stored twice to prove that one click takes out both entries.
    feed.setAlertPrefs({{"calendarsOff", QVariantList{"h", "h"}}});
    AlertsPage page(*state, feed);
    QVERIFY(qobject_cast<GoldSwitch *>(row(&page, "Work")->trailing())->isChecked());
    QVERIFY(!qobject_cast<GoldSwitch *>(row(&page, "Home")->trailing())->isChecked());
    QVERIFY(row(&page, "Work")->hasDivider());
    QVERIFY(!row(&page, "Home")->hasDivider());
    // QPointer turns null when the row is destroyed, which is how the test knows the redraw has
    // replaced it. Looking up "Home" before that could find the old row.
    QPointer<Row> before = row(&page, "Home");
    qobject_cast<GoldSwitch *>(before->trailing())->click(); // on again
    QCOMPARE(feed.alertPrefs().value("calendarsOff").toStringList(), QStringList());
    // The page redraws from the saved list.
    QTRY_VERIFY(!before);
    QVERIFY(qobject_cast<GoldSwitch *>(row(&page, "Home")->trailing())->isChecked());
    qobject_cast<GoldSwitch *>(row(&page, "Work")->trailing())->click(); // off
    QCOMPARE(feed.alertPrefs().value("calendarsOff").toStringList(), QStringList{"w"});
}

void tst_Pages::firstCardDoesNotSave()
{
    auto state = AppState::makeForTesting();
    CalendarFeed feed;
    AlertsPage page(*state, feed);
    // The controls of this card write to AppState and AlertController, not to the feed's alert
    // rules, which is why the rules must still be empty after all the clicks below.
    qobject_cast<GoldSwitch *>(row(&page, "Meeting alerts on this computer")->trailing())->click();
    QVERIFY(state->macOn());
    qobject_cast<Segments *>(row(&page, "Meeting alert")->trailing())->click(1);
    QCOMPARE(state->alertStyle(), QStringLiteral("full"));
    QCOMPARE(AlertController::style(), QStringLiteral("full"));
    qobject_cast<GoldSwitch *>(row(&page, "Quieter while you're on a call")->trailing())->click();
    QVERIFY(!state->quietOnCall());
    QVERIFY(!AlertController::quietOnCall());
    qobject_cast<GoldSwitch *>(row(&page, "Open Zoom links in the Zoom app")->trailing())->click();
    QVERIFY(!AlertController::openZoomInApp());
    // Counts only this event's name, before and after, so whatever the earlier clicks recorded
    // does not affect the result.
    const int tests = Stats::recorded().count(QStringLiteral("alert.test"));
    qobject_cast<GoldButton *>(row(&page, "See what it looks like")->trailing())->click();
    QCOMPARE(Stats::recorded().count(QStringLiteral("alert.test")), tests + 1);
    QVERIFY(feed.alertPrefs().isEmpty());
}

void tst_Pages::flipped_data()
{
    QTest::addColumn<QStringList>("off");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QStringList>("after");
    QTest::addRow("off, already listed: one entry at the end")
        << QStringList{"a", "x", "b"} << false << QStringList{"a", "b", "x"};
    QTest::addRow("on removes every entry") << QStringList{"x", "a", "x"} << true << QStringList{"a"};
    QTest::addRow("off, new") << QStringList{} << false << QStringList{"x"};
}

void tst_Pages::flipped()
{
    QFETCH(QStringList, off);
    QFETCH(bool, on);
    QFETCH(QStringList, after);
    // The function takes the list and returns a new one, keeping the order of the other entries.
    // Turning "x" off in a, x, b removes it and appends it once, giving a, b, x; turning it on in
    // x, a, x leaves a.
    QCOMPARE(AlertsPage::flipped(off, QStringLiteral("x"), on), after);
}

void tst_Pages::supportLine_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("line");
    QTest::addRow("eight characters are grouped")
        << "AB12CD34" << false << "Support code AB12-CD34. Read it to us and we fetch the bundle.";
    // The code is shown even though failed is true, so a code takes precedence over the failure
    // sentence. Only eight characters are split four and four; "XYZ" stays whole.
    QTest::addRow("other lengths stay")
        << "XYZ" << true << "Support code XYZ. Read it to us and we fetch the bundle.";
    QTest::addRow("failed") << "" << true << "The last send did not go through. Try again in a moment.";
    QTest::addRow("neither") << "" << false
                             << "Sends a bundle to Kestrano support and shows you a short code.";
}

void tst_Pages::supportLine()
{
    QFETCH(QString, code);
    QFETCH(bool, failed);
    QFETCH(QString, line);
    QCOMPARE(AboutPage::supportLine(code, failed), line);
}

void tst_Pages::aboutRowsFollowTheFeed()
{
    auto state = AppState::makeForTesting();
    CalendarFeed feed;
    AboutPage page(*state, feed);
    // Before the first read the account row has no detail; signed out the Open row is last.
    QVERIFY(row(&page, "Connecting to your calendar"));
    QVERIFY(!row(&page, "Connecting to your calendar")->detailWidget());
    QVERIFY(!row(&page, "Open Tessel Calendar on the web")->hasDivider());
    QVERIFY(!row(&page, "Disconnect this computer"));

    // The page is already built, so these two changes must reach it from the feed. The rows follow
    // later, hence the polling on the new label before its detail is read.
    feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    // A whole hour is shown without minutes, so 9:00 reads "9 AM".
    feed.setLastSync(QDateTime(QDate(2026, 11, 28), QTime(9, 0), Qt::LocalTime));
    QTRY_VERIFY(row(&page, "Signed in with ada@example.com"));
    QCOMPARE(row(&page, "Signed in with ada@example.com")->detailWidget()->text(),
             QStringLiteral("Calendar read at 9 AM"));
    QVERIFY(row(&page, "Open Tessel Calendar on the web")->hasDivider());
    // Once signed in, this row is added after the Open row, which therefore gains a divider while
    // this one has none. The pointer must not be used after the click below, since the redraw
    // takes the row away.
    Row *disconnect = row(&page, "Disconnect this computer");
    QVERIFY(disconnect);
    QVERIFY(!disconnect->hasDivider());
    qobject_cast<GoldButton *>(disconnect->trailing())->click();
    // The feed drops the sign-in during the click itself; the row disappears only with the later
    // redraw.
    QVERIFY(!feed.signIn().signedIn());
    QTRY_VERIFY(!row(&page, "Disconnect this computer"));
    QVERIFY(!row(&page, "Open Tessel Calendar on the web")->hasDivider());
    QVERIFY(row(&page, "Connecting to your calendar"));
}

void tst_Pages::openAndShowMe()
{
    // The base ends in a slash on purpose: the opened address must have a single slash before
    // "calendar".
    qputenv("TESSEL_WEB_URL", "https://web.example.com/");
    auto state = AppState::makeForTesting();
    CalendarFeed feed;
    AboutPage page(*state, feed);
    qobject_cast<GoldButton *>(row(&page, "Open Tessel Calendar on the web")->trailing())->click();
    QCOMPARE(m_opened, QList<QUrl>{QUrl("https://web.example.com/calendar")});
    qobject_cast<GoldButton *>(row(&page, "What's New tour")->trailing())->click();
    QCOMPARE(Stats::recorded(), (QStringList{"web.open", "tour.replay"}));
    // The order is part of the check: the tour is shown first, then the menu goes to today.
    QCOMPARE(CallLog::lines(), (QStringList{"TesselCalendarMenu.showTour", "TesselCalendarMenu.today"}));
    qunsetenv("TESSEL_WEB_URL");
}

void tst_Pages::sendShowsSendingThenTheCode_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("detail");
    QTest::addRow("a code") << 200 << QByteArray(R"({"code":"AB12CD34"})")
                            << "Support code AB12-CD34. Read it to us and we fetch the bundle.";
    QTest::addRow("a failure") << 500 << QByteArray("{}")
                               << "The last send did not go through. Try again in a moment.";
}

void tst_Pages::sendShowsSendingThenTheCode()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, detail);
    test::FakeServer server;
    QVERIFY(server.listening());
    test::FakeReply reply = test::FakeReply::json(body, status);
    // The delay holds the reply back so that the polling below can catch the button reading
    // "Sending"; an immediate answer could restore "Send" before it looked.
    reply.delayMs = 150;
    server.on("POST", QStringLiteral("/diagnostics"), reply);
    // Points the send at the local server, and must be set before the click that starts the
    // request.
    qputenv("TESSEL_FEEDBACK_URL", server.baseUrl().toUtf8());
    auto state = AppState::makeForTesting();
    AppState *st = state.get();
    int aboutShown = 0;
    // The result travels from the reply through this sink into the state, and from there to the
    // row's text. The callbacks hold a plain pointer into state and a reference to aboutShown,
    // both locals, so they must not be called after this function returns.
    DiagConfig::setSupportSink([st](const QString &code, bool failed) {
        st->setSupportCode(code);
        st->setSupportFailed(failed);
    });
    DiagConfig::setShowAbout([&aboutShown] { ++aboutShown; });
    DiagConfig::setIsActive([] { return true; });
    CalendarFeed feed;
    AboutPage page(*state, feed);
    // Looks the button up on every call, because the row may be rebuilt as the label goes from
    // "Send" to "Sending" and back.
    auto send = [&page] { return qobject_cast<GoldButton *>(row(&page, "Send diagnostics")->trailing()); };
    QCOMPARE(send()->text(), QStringLiteral("Send"));
    send()->click();
    // The state is marked as sending within the click, before the event loop runs; the label
    // catches up afterwards.
    QVERIFY(state->sending());
    QTRY_COMPARE(send()->text(), QStringLiteral("Sending"));
    QVERIFY(send()->isEnabled()); // not disabled while it reads "Sending"
    QTRY_COMPARE(send()->text(), QStringLiteral("Send"));
    QTRY_COMPARE(row(&page, "Send diagnostics")->detailWidget()->text(), detail);
    // A failed send ends like a successful one: the About page is asked for once, one event is
    // recorded and one request has reached the server. Only the detail text differs.
    QCOMPARE(aboutShown, 1);
    QCOMPARE(Stats::recorded(), QStringList{"diag.send"});
    QCOMPARE(server.requestsTo(QStringLiteral("/diagnostics")).size(), 1);
    QCOMPARE(server.requestsTo(QStringLiteral("/diagnostics")).first().headers.value("x-diag-reason"),
             QByteArray("manual"));
    DiagConfig::_resetForTests();
    qunsetenv("TESSEL_FEEDBACK_URL");
}

// Supplies main with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(tst_Pages)
#include "tst_Pages.moc"
