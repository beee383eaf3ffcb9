/*
 * Puts alerts on show through an AlertController, answers them as a person, a card button or
 * another computer would, and checks what each answer leaves behind: a state entry, closed panels,
 * opened links, recorded events and keys in the outbox. A test hands in events, runs a tick so
 * that an alert becomes current, copies that alert and passes the copy to the action. The
 * AlertWorld tests push the clock forward by hand. The FeedWorld tests add a fake server, and
 * there a tick is followed by a wait for the microphone check before current() is read. State is
 * compared both in memory and as the JSON text in Defaults, which outlives a single controller.
 */
#include "menubar/alerts/AlertCardView.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/alerts/AlertWorld.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/kit/JoinOpener.h"

#include <QJsonDocument>
#include <QKeyEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;
using tessel::test::AlertWorld;
using tessel::test::handledOutbox;
using tessel::test::handledPath;

namespace {
// The Defaults key that holds the state as JSON text. The tests write to it directly to plant old
// or damaged values, so it must match the key the controller uses.
const QString stateKey = QStringLiteral("tc-alert-state");

// Parses the text in Defaults afresh instead of asking the controller, so a change that was made
// in memory but not saved shows up.
QVariantMap storedState()
{
    const QJsonDocument doc =
        QJsonDocument::fromJson(Defaults::standard().value(stateKey).toString().toUtf8());
    // Missing or unreadable text yields a map with a marker entry, not an empty map, so a failed
    // read cannot pass for an empty state.
    return doc.isObject() ? doc.object().toVariantMap() : QVariantMap{{QStringLiteral("<damaged>"), true}};
}

// Pulls (GET) and posts (POST) share one path, so the tests count them apart by method.
int requestsOf(const test::FakeServer &server, const QByteArray &method)
{
    int n = 0;
    // The comparison yields a bool, which adds 1 for a match and 0 otherwise.
    for (const auto &request : server.requestsTo(handledPath))
        n += request.method == method;
    return n;
}
} // namespace

// What the person does with an alert, its keys, the per-alert state and the handled-alert marks.
class tst_AlertActions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests and takes a slot named X_data as the table for X, so
    // the paired names have to stay in step.
    void keys_data();
    void keys();
    void entriesTakeTheirTwoForms();
    void snoozeThenDismissKeepsOnlyTheDismissal();
    void stateKeepsFortyEightHours();
    void damagedStateStartsEmptyAndIsRewritten();
    void cardModelOffersTheSnoozes_data();
    void cardModelOffersTheSnoozes();
    void keysLiveAfterTheGrace();
    void openEventSnoozesAndOpens_data();
    void openEventSnoozesAndOpens();
    void joinOpensTheVettedLink();
    void joinsAndDismissalsReachTheOutbox();
    void pullsAtMostEveryFifteenSecondsWhileARealAlertIsDue();
    void handledKeyIsPostedOnce_data();
    void handledKeyIsPostedOnce();
    void mergeHandledRemovesAtOnce();
    void cardButtonsCallTheActions();
    void copiesOfOneMeetingAnswerAsOne_data();
    void copiesOfOneMeetingAnswerAsOne();
};

// Each row is one key press at a given age of the alert. "consumed" is what the handler returns,
// and "effect" names the action that must follow. The two are separate because a key can be taken
// without doing anything.
void tst_AlertActions::keys_data()
{
    QTest::addColumn<bool>("withLink");
    QTest::addColumn<double>("after"); // seconds after the alert appeared
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<QString>("effect"); // "", "joined", "dismissed", "snoozed"
    QTest::addColumn<double>("snoozeMs");

    const int none = Qt::NoModifier;
    // 1.2 s lies inside the grace of 1.5 s and 1.6 s lies just past it, so this row and the next
    // differ only in which side of the limit they fall on.
    QTest::addRow("Return at 1.2 s is swallowed")
        << true << 1.2 << int(Qt::Key_Return) << none << "\r" << true << "" << 0.0;
    QTest::addRow("Return at 1.6 s joins")
        << true << 1.6 << int(Qt::Key_Return) << none << "\r" << true << "joined" << 0.0;
    // Qt sets KeypadModifier on keys from the number pad. It must not be treated like Ctrl, Alt or
    // Meta, or Enter there would pass on instead of joining.
    QTest::addRow("keypad Enter joins")
        << true << 1.6 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << true << "joined" << 0.0;
    QTest::addRow("Return without a link does nothing, consumed")
        << false << 1.6 << int(Qt::Key_Return) << none << "\r" << true << "" << 0.0;
    QTest::addRow("Escape dismisses")
        << true << 2.0 << int(Qt::Key_Escape) << none << "\x1b" << true << "dismissed" << 0.0;
    QTest::addRow("Escape at 1.2 s is swallowed")
        << true << 1.2 << int(Qt::Key_Escape) << none << "\x1b" << true << "" << 0.0;
    // The 600000 ms come from the "snooze" preference of 10 that keys() sets: 10 minutes of 60000
    // ms.
    QTest::addRow("s snoozes by the setting")
        << true << 1.6 << int(Qt::Key_S) << none << "s" << true << "snoozed" << 600000.0;
    QTest::addRow("Shift+S snoozes too")
        << true << 1.6 << int(Qt::Key_S) << int(Qt::ShiftModifier) << "S" << true << "snoozed" << 600000.0;
    // Ctrl, Alt and Meta leave the key to others even after the grace, while Shift does not. The
    // text is the control character that goes with Ctrl+S, so the letter alone cannot decide the
    // case.
    QTest::addRow("Ctrl+S passes on")
        << true << 1.6 << int(Qt::Key_S) << int(Qt::ControlModifier) << "\x13" << false << "" << 0.0;
    QTest::addRow("Alt+Return passes on")
        << true << 1.6 << int(Qt::Key_Return) << int(Qt::AltModifier) << "\r" << false << "" << 0.0;
    QTest::addRow("Meta+Escape passes on")
        << true << 1.6 << int(Qt::Key_Escape) << int(Qt::MetaModifier) << "\x1b" << false << "" << 0.0;
    QTest::addRow("another key is swallowed")
        << true << 1.6 << int(Qt::Key_X) << none << "x" << true << "" << 0.0;
}

// Each row goes to handleKey() directly. Rows without an effect then go through the panel as well,
// to check that the return value decides whether the window's event ends up accepted.
void tst_AlertActions::keys()
{
    QFETCH(bool, withLink);
    QFETCH(double, after);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, consumed);
    QFETCH(QString, effect);
    QFETCH(double, snoozeMs);

    AlertWorld world;
    AlertController::setMacOn(true);
    world.setPrefs({{QStringLiteral("snooze"), 10}});
    // A call brings a join link and the plain event does not. The check of alert.join below makes
    // sure that the row really tests what its withLink says.
    world.setEvents(
        {withLink ? AlertWorld::call(QStringLiteral("m1"), 1)
                  : AlertWorld::event(QStringLiteral("m1"), 1, {{QStringLiteral("attendeeCount"), 3}})});
    world.tick();
    QCOMPARE(world.controller->panelCount(), 1);
    const DueAlert alert = *world.controller->current();
    QCOMPARE(bool(alert.join), withLink);
    AlertPanel *panel = world.controller->panels().first();
    // No tick follows this step, so the handler has to measure the grace against the clock itself
    // and cannot rely on a flag from the last pass. For the 1.6 s rows the clock moves 1600 ms.
    world.now = world.now.addMSecs(qint64(after * 1000));

    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    QCOMPARE(world.controller->handleKey(&press, alert), consumed);

    // An alert without an entry gives an empty map here. Rows with an effect compare the whole
    // map, so a leftover field would fail them too.
    const QVariantMap entry = world.controller->state().value(alert.key).toMap();
    const double nowMs = world.nowMs();
    if (effect.isEmpty()) {
        // A swallowed or passed-on key must leave no trace: no entry, the card still up and
        // nothing opened.
        QVERIFY(world.controller->state().isEmpty());
        QCOMPARE(world.controller->panelCount(), 1);
        QVERIFY(world.opened.isEmpty());
    } else if (effect == QStringLiteral("joined")) {
        // Joining writes the same entry as dismissing, because a joined meeting needs no further
        // alert. Only the opened link and the recorded event tell the two apart.
        QCOMPARE(entry, (QVariantMap{{QStringLiteral("dismissed"), true}, {QStringLiteral("t"), nowMs}}));
        QCOMPARE(world.opened.size(), 1);
        QCOMPARE(world.controller->panelCount(), 0);
        QCOMPARE(world.recorded(QStringLiteral("alert.join")), 1);
    } else if (effect == QStringLiteral("dismissed")) {
        QCOMPARE(entry, (QVariantMap{{QStringLiteral("dismissed"), true}, {QStringLiteral("t"), nowMs}}));
        QVERIFY(world.opened.isEmpty());
        QCOMPARE(world.recorded(QStringLiteral("alert.dismiss")), 1);
    } else {
        // snoozeUntil is a point in time, not a length: the moment of the key press plus 600000
        // ms. The clock has not moved since the press, so t is exactly that moment.
        QCOMPARE(entry, (QVariantMap{{QStringLiteral("snoozeUntil"), nowMs + snoozeMs},
                                     {QStringLiteral("t"), nowMs}}));
        QCOMPARE(world.recorded(QStringLiteral("alert.snooze")), 1);
        QCOMPARE(world.controller->panelCount(), 0);
    }

    // Through the panel itself: what the handler leaves is the window's own handling.
    if (!effect.isEmpty()) return;
    // A new key event starts out accepted, so ignore() clears the flag first and the value read
    // afterwards comes from the delivery. Only rows that left the panel open get this far, so the
    // pointer taken before the key press can still be used.
    QKeyEvent again(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    again.ignore();
    QCoreApplication::sendEvent(panel, &again);
    QCOMPARE(again.isAccepted(), consumed);
}

// Answers three alerts in turn, by join, snooze and dismiss, and compares the complete state, so
// an extra entry or field fails as well.
void tst_AlertActions::entriesTakeTheirTwoForms()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1), AlertWorld::call(QStringLiteral("m2"), 1.5),
                     AlertWorld::call(QStringLiteral("m3"), 2)});
    world.tick();
    // The clock stands still for the whole test, so one t serves all three entries.
    const double t = world.nowMs();
    DueAlert first = *world.controller->current();
    world.controller->join(first);
    // An action closes its own alert but does not bring up the next one. That takes another pass,
    // hence the tick between the actions.
    world.tick();
    DueAlert second = *world.controller->current();
    world.controller->snooze(second, t + 300000);
    world.tick();
    DueAlert third = *world.controller->current();
    world.controller->dismiss(third);
    const QVariantMap expected{
        {first.key, QVariantMap{{QStringLiteral("dismissed"), true}, {QStringLiteral("t"), t}}},
        {second.key, QVariantMap{{QStringLiteral("snoozeUntil"), t + 300000}, {QStringLiteral("t"), t}}},
        {third.key, QVariantMap{{QStringLiteral("dismissed"), true}, {QStringLiteral("t"), t}}},
    };
    QCOMPARE(world.controller->state(), expected);
    // The same map must come back from the stored text, which shows that every action saved its
    // entry and not just the last one.
    QCOMPARE(storedState(), expected);
    // The stored text is JSON: true as a boolean, times as numbers.
    const QString text = Defaults::standard().value(stateKey).toString();
    QVERIFY(text.contains(QStringLiteral("\"dismissed\":true")));
    // Nothing else is due now.
    world.tick();
    QVERIFY(!world.controller->current());
}

// A later answer replaces the whole entry instead of adding to it. A snoozeUntil left beside
// "dismissed" would make the map comparison fail.
void tst_AlertActions::snoozeThenDismissKeepsOnlyTheDismissal()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    world.tick();
    const DueAlert alert = *world.controller->current();
    world.controller->snooze(alert, world.nowMs() + 60000);
    // The snooze lasts 60000 ms, so 61 seconds take the clock one second past its end.
    world.advance(61);
    QCOMPARE(world.controller->current()->key, alert.key); // the snooze ran out
    world.controller->dismiss(alert);
    // t is the time of the dismissal, 61 seconds after the snooze, so the 48 hours an entry is
    // kept run from the latest answer.
    QCOMPARE(world.controller->state().value(alert.key).toMap(),
             (QVariantMap{{QStringLiteral("dismissed"), true}, {QStringLiteral("t"), world.nowMs()}}));
    QCOMPARE(storedState().size(), 1);
}

// Calls loadState() and saveState() with a fixed time and no controller, to show that each of them
// drops outdated entries by itself.
void tst_AlertActions::stateKeepsFortyEightHours()
{
    test::TempHome home;
    const QDateTime now(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);
    const double ms = double(now.toMSecsSinceEpoch());
    const double hour = 3600000;
    // Only "kept" survives, at an age of 47 hours. "old" is past the limit at 49, and "edge" shows
    // that exactly 48 hours is already too old. Entries with no t, or with t as text, go as well.
    const QVariantMap written{
        {QStringLiteral("old"),
         QVariantMap{{QStringLiteral("dismissed"), true}, {QStringLiteral("t"), ms - 49 * hour}}},
        {QStringLiteral("kept"),
         QVariantMap{{QStringLiteral("snoozeUntil"), ms}, {QStringLiteral("t"), ms - 47 * hour}}},
        {QStringLiteral("edge"),
         QVariantMap{{QStringLiteral("dismissed"), true}, {QStringLiteral("t"), ms - 48 * hour}}},
        {QStringLiteral("no time"), QVariantMap{{QStringLiteral("dismissed"), true}}},
        {QStringLiteral("text time"),
         QVariantMap{{QStringLiteral("dismissed"), true}, {QStringLiteral("t"), QStringLiteral("1")}}},
    };
    Defaults::standard().setValue(stateKey, AlertEngine::json(written));
    const QVariantMap loaded = AlertController::loadState(now);
    QCOMPARE(loaded.keys(), QStringList{QStringLiteral("kept")});

    // The full map is handed over again, not the loaded one, so the single entry left in the store
    // is the work of saveState() and not of the load before it.
    AlertController::saveState(written, now);
    QCOMPARE(storedState().keys(), QStringList{QStringLiteral("kept")});
}

void tst_AlertActions::damagedStateStartsEmptyAndIsRewritten()
{
    // Four kinds of damage: text that does not parse, JSON that is an array, an object in which
    // "b" is not an entry, and a value that is not text. In the third, "a" cannot survive either:
    // its t of 1 ms after the epoch is far older than 48 hours.
    const QList<QVariant> damaged{QStringLiteral("{not json"), QStringLiteral("[1,2]"),
                                  QStringLiteral("{\"a\":{\"t\":1},\"b\":3}"), QVariant(42)};
    for (const QVariant &text : damaged) {
        // A new world for each value, so the dismissal from one round does not reach the next.
        AlertWorld world;
        // Planted before start() runs, so the controller has to cope with the bad value as it
        // comes up.
        Defaults::standard().setValue(stateKey, text);
        QVERIFY2(AlertController::loadState(world.now).isEmpty(), qPrintable(text.toString()));
        world.controller->start();
        QVERIFY(world.controller->state().isEmpty());
        AlertController::setMacOn(true);
        world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
        world.tick();
        world.controller->dismiss(*world.controller->current());
        QCOMPARE(storedState().size(), 1);
    }
}

// An invalid QVariant means that the preference is not set at all, which is different from a
// stored 0, although both end in the default of 5 minutes.
void tst_AlertActions::cardModelOffersTheSnoozes_data()
{
    QTest::addColumn<double>("ahead"); // ms from now to the start
    QTest::addColumn<QVariant>("snooze");
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<int>("minutes");
    // Exactly 90 seconds ahead is not enough for the fourth choice. The start has to be further
    // away than that, as in the rows with 91 seconds.
    QTest::addRow("90 s ahead: no At the start") << 90000.0 << QVariant() << false << 5;
    QTest::addRow("91 s ahead: At the start") << 91000.0 << QVariant(10) << true << 10;
    QTest::addRow("snooze 0 counts as absent") << 91000.0 << QVariant(0) << true << 5;
    // What counts is a whole number above zero, not the way it is stored: 3.0 is taken as 3, while
    // 2.5 falls back to 5. Text and booleans are refused even where Qt could convert them, so "7"
    // does not become 7 and true does not become 1.
    QTest::addRow("snooze 2.5 is not whole") << 91000.0 << QVariant(2.5) << true << 5;
    QTest::addRow("snooze as text") << 91000.0 << QVariant(QStringLiteral("7")) << true << 5;
    QTest::addRow("snooze as boolean") << 91000.0 << QVariant(true) << true << 5;
    QTest::addRow("snooze 3.0 is whole") << 91000.0 << QVariant(3.0) << true << 3;
}

// Builds the alert by hand and asks for its card model, with no events and no tick. What the model
// shows therefore comes from this alert, the preference and the time passed in.
void tst_AlertActions::cardModelOffersTheSnoozes()
{
    QFETCH(double, ahead);
    QFETCH(QVariant, snooze);
    QFETCH(bool, atStart);
    QFETCH(int, minutes);
    AlertWorld world;
    if (snooze.isValid()) world.setPrefs({{QStringLiteral("snooze"), snooze}});
    DueAlert alert;
    alert.key = QStringLiteral("x|1");
    alert.title = QStringLiteral("Planning");
    // In the 91 second row the start is 91000 ms from now, so waiting until the start is longer
    // than the 1 minute choice and shorter than the other two.
    alert.startMs = world.nowMs() + ahead;
    alert.endMs = alert.startMs + 1800000;
    alert.whoLine = QStringLiteral("Ada");
    alert.place = QStringLiteral("Room 2");
    alert.calendarName = QStringLiteral("Work");
    alert.calendarColor = QStringLiteral("#336699");
    const AlertCardModel m = world.controller->model(alert, -2, world.nowMs(), false);
    QStringList labels;
    for (const AlertSnooze &s : m.snoozes)
        labels << s.label;
    QStringList expected{QStringLiteral("1 min"), QStringLiteral("5 min"), QStringLiteral("10 min")};
    if (atStart) expected << QStringLiteral("At the start");
    QCOMPARE(labels, expected);
    // The choices carry finished end times, so a button can hand its value straight to snooze()
    // without adding anything.
    QCOMPARE(m.snoozes.at(0).until, world.nowMs() + 60000);
    QCOMPARE(m.snoozes.at(2).until, world.nowMs() + 600000);
    // This choice ends at the alert's own start, so it still fits when the card was built some
    // time before the click.
    if (atStart) QCOMPARE(m.snoozes.at(3).until, alert.startMs);
    // The preferred length is kept apart from the fixed buttons and need not be one of them: the
    // 3.0 row gives 3, for which there is no button.
    QCOMPARE(m.snoozeMinutes, minutes);
    QCOMPARE(m.more, 0);
    QCOMPARE(m.kicker, QStringLiteral("Meeting alert"));
    QCOMPARE(m.title, QStringLiteral("Planning"));
    QCOMPARE(m.who, QStringLiteral("Ada"));
    QCOMPARE(m.place, QStringLiteral("Room 2"));
    QCOMPARE(m.calendarColor, QStringLiteral("#336699"));
    // The alert was given no join link, so the optional join label and primary field must stay
    // unset.
    QVERIFY(!m.joinLabel);
    QVERIFY(!m.primary);
    // Compared with the engine's own output rather than fixed text, so a change of wording there
    // does not break this test.
    QCOMPARE(m.countdown, world.controller->engine().countdown(alert.startMs, world.nowMs()));
    QCOMPARE(m.span, world.controller->engine().span(alert.startMs, alert.endMs));
}

// The card learns of the end of the grace only through a tick, while handleKey() in keys() judges
// it from the clock. Both have to use the same limit, or the card would show keys as live that do
// nothing yet.
void tst_AlertActions::keysLiveAfterTheGrace()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    world.tick();
    // The view stays the same object from tick to tick and only its model is renewed, so the
    // pointer is kept but model() is read again each time.
    auto *card = qobject_cast<AlertCardView *>(world.controller->panels().first()->content());
    QVERIFY(!card->model().keysLive);
    world.now = world.now.addMSecs(1200);
    world.tick();
    QVERIFY(!card->model().keysLive);
    // 1200 ms and 300 ms make 1500 ms, at which the keys must be live: the limit itself already
    // counts as past the grace.
    world.now = world.now.addMSecs(300);
    world.tick();
    QVERIFY(card->model().keysLive);
}

// "WEB" in the expected address stands for the base address that the test puts into the
// environment.
void tst_AlertActions::openEventSnoozesAndOpens_data()
{
    QTest::addColumn<QString>("htmlLink");
    QTest::addColumn<QString>("opened");
    QTest::addRow("https link") << QStringLiteral("https://calendar.example.com/event?id=1")
                                << QStringLiteral("https://calendar.example.com/event?id=1");
    // A link that is not https is not opened. The person still gets to a calendar, just not to the
    // event itself.
    QTest::addRow("http link: the web calendar")
        << QStringLiteral("http://calendar.example.com/e") << QStringLiteral("WEB/calendar");
    QTest::addRow("no link: the web calendar") << QString() << QStringLiteral("WEB/calendar");
}

// Opening the event is treated as a short snooze: the alert steps aside for two minutes and then
// may return, because looking at an event does not mean it has been dealt with.
void tst_AlertActions::openEventSnoozesAndOpens()
{
    QFETCH(QString, htmlLink);
    QFETCH(QString, opened);
    // Set before openEvent() runs, since the fallback address is built from it.
    qputenv("TESSEL_WEB_URL", "https://web.example.test");
    AlertWorld world;
    AlertController::setMacOn(true);
    QJsonObject extra{{QStringLiteral("attendeeCount"), 2}};
    // For the empty row the field is left out altogether, so the event has no link rather than an
    // empty one.
    if (!htmlLink.isEmpty()) extra.insert(QStringLiteral("htmlLink"), htmlLink);
    world.setEvents({AlertWorld::event(QStringLiteral("m1"), 1, extra)});
    world.tick();
    const DueAlert alert = *world.controller->current();
    world.controller->openEvent(alert);
    // Unset before the first comparison. A failing QCOMPARE returns from the function at once and
    // would leave the variable set for the tests that follow.
    qunsetenv("TESSEL_WEB_URL");
    QCOMPARE(world.controller->state().value(alert.key).toMap(),
             (QVariantMap{{QStringLiteral("snoozeUntil"), world.nowMs() + 120000},
                          {QStringLiteral("t"), world.nowMs()}}));
    QCOMPARE(world.opened.size(), 1);
    QCOMPARE(world.opened.first().toString(),
             QString(opened).replace(QStringLiteral("WEB"), QStringLiteral("https://web.example.test")));
    QVERIFY(!world.controller->current());
    QCOMPARE(world.controller->panelCount(), 0);
    // A snooze concerns this computer only, so nothing waits to be sent to the others.
    QVERIFY(handledOutbox().isEmpty());
    // Although a snooze entry is written, opening must not be counted as one of the three answers.
    for (const QString &event :
         {QStringLiteral("alert.snooze"), QStringLiteral("alert.dismiss"), QStringLiteral("alert.join")})
        QCOMPARE(world.recorded(event), 0);
}

// Covers join() with an https link, with an http link, without a link and on the sample alert.
// What differs is which of opening, marking and recording takes place.
void tst_AlertActions::joinOpensTheVettedLink()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    // With the app switched off, the https address itself must reach the opener unchanged,
    // password part included.
    AlertController::setOpenZoomInApp(false);
    world.setEvents(
        {AlertWorld::call(QStringLiteral("m1"), 1),
         AlertWorld::event(QStringLiteral("m2"), 1.5,
                           {{QStringLiteral("meetLink"), QStringLiteral("http://meet.example.com/x")},
                            {QStringLiteral("attendeeCount"), 2}})});
    world.tick();
    world.controller->join(*world.controller->current());
    QCOMPARE(world.opened, QList<QUrl>{QUrl(QStringLiteral("https://zoom.us/j/812345678?pwd=abc"))});
    // A link that is not https is marked and closed, and nothing opens.
    world.tick();
    DueAlert plain = *world.controller->current();
    // The http link is put into the copy by hand, so join() has to refuse it itself, whatever the
    // rules made of the event's own meetLink.
    plain.join = JoinLink{QStringLiteral("http://meet.example.com/x"), QStringLiteral("Video call")};
    world.controller->join(plain);
    QCOMPARE(world.opened.size(), 1);
    QVERIFY(world.controller->state().contains(plain.key));
    QVERIFY(!world.controller->current());
    // Without a link, join does nothing at all.
    DueAlert linkless = plain;
    // Needs a key of its own: plain.key is already in the state, and contains() would then be true
    // whatever join() did.
    linkless.key = QStringLiteral("other|1");
    linkless.join.reset();
    world.controller->join(linkless);
    QVERIFY(!world.controller->state().contains(linkless.key));
    // The two are the Zoom call and the refused http link. An answer counts even when nothing
    // could be opened, but the alert without a link adds nothing.
    QCOMPARE(world.recorded(QStringLiteral("alert.join")), 2);
    // The sample's join opens nothing, sends nothing and disarms it.
    AlertWorld sample;
    sample.showTest();
    const DueAlert test = *sample.controller->current();
    // The sample does carry a link, so it is not for want of one that nothing opens below.
    QVERIFY(test.join);
    sample.controller->join(test);
    QVERIFY(sample.opened.isEmpty());
    QVERIFY(!sample.controller->testEvent());
    QVERIFY(handledOutbox().isEmpty());
    // One more pass, to show that the disarmed sample does not come back.
    sample.tick();
    QVERIFY(!sample.controller->current());
}

// Answers three alerts in different ways against a server that keeps failing. Only join and
// dismiss may put a share key into the outbox; snooze and openEvent must not.
void tst_AlertActions::joinsAndDismissalsReachTheOutbox()
{
    test::FeedWorld world;
    world.now = QDateTime(QDate(2026, 3, 14), QTime(10, 59, 40), Qt::UTC);
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    // With 503 as the answer no post succeeds, so keys stay in the outbox and can be compared
    // after each action.
    world.web.on("POST", handledPath, test::FakeReply::json("{}", 503));
    world.web.on("GET", handledPath, test::FakeReply::json("{}", 503));
    auto controller = test::quietAlertController(world.feed);
    // The opener is one shared function for the whole program. It is saved here and put back by
    // the guard even when a check returns early, or later tests would keep using the fake.
    const JoinOpener::UrlOpener savedOpener = JoinOpener::urlOpener();
    // Reports success at once and opens nothing, so no browser starts.
    JoinOpener::urlOpener() = [](const QUrl &, const std::function<void(bool)> &done) { done(true); };
    const auto restoreOpener = qScopeGuard([&savedOpener] { JoinOpener::urlOpener() = savedOpener; });
    AlertController::setMacOn(true);
    world.feed.ingest({AlertWorld::call(QStringLiteral("m1"), 1), AlertWorld::call(QStringLiteral("m2"), 1.5),
                       AlertWorld::call(QStringLiteral("m3"), 2)},
                      std::nullopt);

    controller->tick(world.now);
    // In this world a tick only begins the pass. current() is dereferenced below, so the test must
    // first wait for the microphone answer.
    QVERIFY(QTest::qWaitFor([&] { return !controller->waitingForMicrophone(); }, tessel::test::mustComeMs));
    const DueAlert first = *controller->current();
    QVERIFY(first.share.startsWith(QStringLiteral("tc1:")));
    controller->snooze(first, double(world.now.toMSecsSinceEpoch()) + 60000);
    controller->tick(world.now);
    QVERIFY(QTest::qWaitFor([&] { return !controller->waitingForMicrophone(); }, tessel::test::mustComeMs));
    const DueAlert second = *controller->current();
    controller->openEvent(second);
    QVERIFY(handledOutbox().isEmpty());

    controller->tick(world.now);
    QVERIFY(QTest::qWaitFor([&] { return !controller->waitingForMicrophone(); }, tessel::test::mustComeMs));
    const DueAlert third = *controller->current();
    controller->join(third);
    // The key is in the outbox as soon as join() returns, before any request has been answered.
    QCOMPARE(handledOutbox(), QStringList{third.share});
    // At least one, not exactly one: the post fails, and a key still waiting may be sent again.
    QVERIFY(QTest::qWaitFor([&] { return requestsOf(world.web, "POST") >= 1; }, tessel::test::mustComeMs));
    test::RecordedRequest post;
    for (const auto &request : world.web.requestsTo(handledPath))
        if (request.method == "POST") post = request;
    QCOMPARE(QJsonDocument::fromJson(post.body).object().value(QStringLiteral("keys")).toArray(),
             QJsonArray{third.share});

    // 61 seconds end the first alert's snooze of 60, but not the two minutes that openEvent() gave
    // the second, so the first is the one that returns.
    world.now = world.now.addSecs(61);
    controller->tick(world.now);
    QVERIFY(QTest::qWaitFor([&] { return !controller->waitingForMicrophone(); }, tessel::test::mustComeMs));
    QCOMPARE(controller->current()->key, first.key);
    controller->dismiss(first);
    // The third key is still waiting because its post failed, and the new one is added behind it.
    QCOMPARE(handledOutbox(), (QStringList{third.share, first.share}));
}

// Pulling is tied to real alerts and limited in rate by the test's clock. Ticks one second apart
// make the exact limit visible.
void tst_AlertActions::pullsAtMostEveryFifteenSecondsWhileARealAlertIsDue()
{
    test::FeedWorld world;
    world.now = QDateTime(QDate(2026, 3, 14), QTime(10, 59, 40), Qt::UTC);
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.web.on("GET", handledPath, test::FakeReply::json("{\"handled\":{}}"));
    auto controller = AlertController::makeForTesting(&world.feed);
    // No screens and a silent player: the pulls have to work without any panel being shown or
    // sound played.
    controller->setScreensSource([] { return QList<AlertController::Screen>{}; });
    controller->setPlayer([] {});

    // The sample alone never pulls.
    controller->showTest();
    // Twenty seconds is more than the 15 second limit, so a sample that did pull would have had
    // the chance to.
    for (int i = 0; i < 20; ++i) {
        world.now = world.now.addSecs(1);
        controller->tick(world.now);
    }
    // Requests travel in real time, so a stray one gets 50 ms to arrive before the count is
    // trusted to be final.
    QTest::qWait(50);
    QCOMPARE(requestsOf(world.web, "GET"), 0);

    // A real alert pulls at once, then again only after more than 15 seconds.
    AlertController::setMacOn(true);
    world.feed.ingest({AlertWorld::call(QStringLiteral("m1"), 1)}, std::nullopt);
    controller->tick(world.now);
    QVERIFY(QTest::qWaitFor([&] { return requestsOf(world.web, "GET") == 1; }, tessel::test::mustComeMs));
    // These steps end exactly 15 seconds after the first pull, which is still too early. The
    // single millisecond added afterwards brings the second one.
    for (int i = 0; i < 15; ++i) {
        world.now = world.now.addSecs(1);
        controller->tick(world.now);
    }
    QTest::qWait(50);
    QCOMPARE(requestsOf(world.web, "GET"), 1);
    world.now = world.now.addMSecs(1);
    controller->tick(world.now);
    QVERIFY(QTest::qWaitFor([&] { return requestsOf(world.web, "GET") == 2; }, tessel::test::mustComeMs));
}

// The text must match the button on the card exactly, as the test looks it up that way.
void tst_AlertActions::handledKeyIsPostedOnce_data()
{
    QTest::addColumn<QString>("button");
    QTest::addRow("Dismiss") << "Dismiss";
    QTest::addRow("Join") << "Join Zoom";
}

void tst_AlertActions::handledKeyIsPostedOnce()
{
    // The card's button marks the alert handled and posts its key. The post is held at the server while
    // the next alert's pass pulls the alerts handled elsewhere, which first sends what waits in the
    // outbox: the key already on its way goes once, in the first post alone.
    QFETCH(QString, button);
    test::FeedWorld world;
    world.now = QDateTime(QDate(2026, 3, 14), QTime(10, 59, 40), Qt::UTC);
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.web.on("POST", handledPath, test::FakeReply::heldUntilReleased(test::FakeReply::json("{}")));
    world.web.on("GET", handledPath, test::FakeReply::json("{\"handled\":{}}"));
    // Whatever the outcome, nothing stays held at the end.
    const auto releaseHeld = qScopeGuard([&world] { world.web.release(); });
    auto controller = test::quietAlertController(world.feed);
    const JoinOpener::UrlOpener savedOpener = JoinOpener::urlOpener();
    JoinOpener::urlOpener() = [](const QUrl &, const std::function<void(bool)> &done) { done(true); };
    const auto restoreOpener = qScopeGuard([&savedOpener] { JoinOpener::urlOpener() = savedOpener; });
    AlertController::setMacOn(true);
    world.feed.ingest(
        {AlertWorld::call(QStringLiteral("m1"), 1), AlertWorld::call(QStringLiteral("m2"), 1.5)},
        std::nullopt);
    // One full pass: the tick and the wait for the microphone answer. It returns false on a
    // timeout, so the QVERIFY around a call fails at the place where it happened.
    const auto pass = [&] {
        controller->tick(world.now);
        return QTest::qWaitFor([&] { return !controller->waitingForMicrophone(); }, tessel::test::mustComeMs);
    };
    // The first alert shows, and its first pass pulls.
    QVERIFY(pass());
    QVERIFY(QTest::qWaitFor([&] { return requestsOf(world.web, "GET") == 1; }, tessel::test::mustComeMs));
    QCOMPARE(controller->panelCount(), 1);
    const DueAlert first = *controller->current();
    // The click closes the card and may delete the button with it. A QPointer turns null then
    // instead of dangling.
    QPointer<QAbstractButton> target;
    for (QAbstractButton *b : controller->panels().first()->content()->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->text() == button) target = b;
    QVERIFY2(target, qPrintable(button));
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    // The key stays in the outbox while its post is under way and leaves only after the answer.
    // That is why the next pull could send it a second time.
    QCOMPARE(handledOutbox(), QStringList{first.share});
    QVERIFY(QTest::qWaitFor([&] { return requestsOf(world.web, "POST") == 1; }, tessel::test::mustComeMs));

    // Sixteen seconds on, the second alert's pass pulls while the post waits for its answer.
    world.now = world.now.addSecs(16);
    QVERIFY(pass());
    QVERIFY(controller->current());
    QCOMPARE(controller->current()->title, QStringLiteral("Meeting m2"));
    QVERIFY(QTest::qWaitFor([&] { return requestsOf(world.web, "GET") == 2; }, tessel::test::mustComeMs));
    // Checked only after the second GET has arrived. A pull sends waiting keys first, so a
    // repeated post would have been counted by now.
    QCOMPARE(requestsOf(world.web, "POST"), 1);

    // The answer comes: the outbox is empty, and a later pull has nothing to send.
    QCOMPARE(world.web.release(), 1);
    QVERIFY(QTest::qWaitFor([] { return handledOutbox().isEmpty(); }, tessel::test::mustComeMs));
    world.now = world.now.addSecs(16);
    QVERIFY(pass());
    QVERIFY(QTest::qWaitFor([&] { return requestsOf(world.web, "GET") == 3; }, tessel::test::mustComeMs));
    QCOMPARE(requestsOf(world.web, "POST"), 1);
    for (const auto &request : world.web.requestsTo(handledPath))
        if (request.method == "POST")
            QCOMPARE(QJsonDocument::fromJson(request.body).object().value(QStringLiteral("keys")).toArray(),
                     QJsonArray{first.share});
}

// Plays the part of another computer reporting an alert as handled. The card must go without
// waiting for the next regular tick, and a report that changes nothing must cost nothing.
void tst_AlertActions::mergeHandledRemovesAtOnce()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    world.tick();
    const DueAlert alert = *world.controller->current();
    const int ticks = world.controller->ticks();
    // An empty report must not cause a pass, so the tick count stays where it was.
    world.controller->mergeHandled({});
    QCOMPARE(world.controller->ticks(), ticks);
    world.controller->mergeHandled({{alert.share, 1773485000000.0}});
    QVERIFY(!world.controller->current());
    QCOMPARE(world.controller->panelCount(), 0);
    // Exactly one tick more: the merge runs a pass itself, which is what takes the alert away.
    QCOMPARE(world.controller->ticks(), ticks + 1);
    QCOMPARE(world.recorded(QStringLiteral("alert.handledElsewhere")), 1);
    // The entry lies under the share key, not under alert.key as with a local answer, and keeps
    // the time that came with the report.
    QCOMPARE(world.controller->state().value(alert.share).toMap(),
             (QVariantMap{{QStringLiteral("dismissed"), true}, {QStringLiteral("t"), 1773485000000.0}}));
    // What came from elsewhere is not sent back out.
    QVERIFY(handledOutbox().isEmpty());

    // Again: already dismissed here, so nothing is saved, counted or ticked.
    Defaults::standard().remove(stateKey);
    // The stored text was removed just above, so any save would bring it back. A later time for a
    // key already dismissed is no reason to write again.
    world.controller->mergeHandled({{alert.share, 1773485999999.0}});
    QCOMPARE(world.controller->ticks(), ticks + 1);
    QCOMPARE(world.recorded(QStringLiteral("alert.handledElsewhere")), 1);
    QCOMPARE(Defaults::standard().value(stateKey), QVariant());
}

// Uses the functions a card gets for its buttons instead of the controller's own methods. They are
// bound to one alert and have to cope with the controller going away first.
void tst_AlertActions::cardButtonsCallTheActions()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    world.tick();
    const DueAlert alert = *world.controller->current();
    AlertActions act = world.controller->actions(alert);
    act.snooze(world.nowMs() + 300000);
    QCOMPARE(
        world.controller->state().value(alert.key).toMap().value(QStringLiteral("snoozeUntil")).toDouble(),
        world.nowMs() + 300000);
    // Actions outliving their controller do nothing.
    world.controller.reset();
    // The world is still there after the reset, so its list of opened links can show that join()
    // did nothing.
    act.dismiss();
    act.join();
    QVERIFY(world.opened.isEmpty());
}

// An empty "recorded" means that the action has no event to count, as with opening the event.
void tst_AlertActions::copiesOfOneMeetingAnswerAsOne_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<bool>("dismissed"); // else snoozed
    QTest::addColumn<int>("opened");
    QTest::addRow("dismiss") << QStringLiteral("dismiss") << QStringLiteral("alert.dismiss") << true << 0;
    QTest::addRow("join") << QStringLiteral("join") << QStringLiteral("alert.join") << true << 1;
    QTest::addRow("snooze") << QStringLiteral("snooze") << QStringLiteral("alert.snooze") << false << 0;
    QTest::addRow("open the event") << QStringLiteral("open") << QString() << false << 1;
}

// Copies of one meeting have to behave as a single alert from the rules through the card to the
// outbox, while the state still holds an entry for every copy.
void tst_AlertActions::copiesOfOneMeetingAnswerAsOne()
{
    // 300 copies of one call (one title, start and link, each its own event), and another call a
    // minute later.
    QFETCH(QString, action);
    QFETCH(QString, recorded);
    QFETCH(bool, dismissed);
    QFETCH(int, opened);
    AlertWorld world;
    AlertController::setMacOn(true);
    AlertController::setQuietOnCall(false);
    const QString zoom = QStringLiteral("https://zoom.us/j/812345678?pwd=abc");
    QJsonArray events;
    QStringList copyKeys;
    for (int i = 0; i < 300; ++i) {
        const QJsonObject copy = AlertWorld::event(
            QStringLiteral("copy-%1").arg(i), 1,
            {{QStringLiteral("title"), QStringLiteral("Team standup")}, {QStringLiteral("meetLink"), zoom}});
        events.append(copy);
        // A state key is the event's id, a bar and its start. The copies share the start, so the
        // id alone keeps their keys apart.
        copyKeys.append(copy.value(QStringLiteral("id")).toString() + QLatin1Char('|') +
                        copy.value(QStringLiteral("start")).toString());
    }
    events.append(AlertWorld::call(QStringLiteral("m2"), 2));
    // Counting is switched on before the events go in, so no work on them is missed.
    world.countRulesWork();
    world.setEvents(events);

    // The rules judge the two meetings, each once.
    world.tick();
    // 301 events come down to two questions for the rules. Without grouping first, each of the
    // copies would be judged.
    QCOMPARE(world.handed(), 2);
    QCOMPARE(world.answered(), 2);
    QCOMPARE(world.controller->panelCount(), 1);
    const DueAlert shown = *world.controller->current();
    QCOMPARE(shown.title, QStringLiteral("Team standup"));
    // The first copy stands for the whole group, and its key is the one the card works with.
    QCOMPARE(shown.key, copyKeys.first());
    // One more is the other call. If copies were counted, this would be 300.
    QCOMPARE(qobject_cast<AlertCardView *>(world.controller->panels().first()->content())->model().more, 1);

    const AlertActions act = world.controller->actions(shown);
    if (action == QStringLiteral("dismiss"))
        act.dismiss();
    else if (action == QStringLiteral("join"))
        act.join();
    else if (action == QStringLiteral("snooze"))
        act.snooze(world.nowMs() + 60000);
    else
        act.open();
    // The action itself takes the panel down, with no tick in between.
    QCOMPARE(world.controller->panelCount(), 0);

    // The next pass shows the other call, not another copy.
    world.tick();
    QCOMPARE(world.controller->current()->title, QStringLiteral("Meeting m2"));
    if (!recorded.isEmpty()) QCOMPARE(world.recorded(recorded), 1);
    QCOMPARE(world.opened.size(), opened);

    // Every copy is marked, in one entry each; a dismissal goes to the other computers once, under
    // the meeting's share key.
    const QVariantMap state = storedState();
    // Each copy needs its own entry because a pass looks alerts up by event key. A copy left
    // unmarked would come up as a new alert.
    for (const QString &key : std::as_const(copyKeys)) {
        const QVariantMap entry = state.value(key).toMap();
        QVERIFY2(dismissed ? entry.value(QStringLiteral("dismissed")).toBool()
                           : entry.contains(QStringLiteral("snoozeUntil")),
                 qPrintable(key));
    }
    // The share key is the same for the copies, so one key in the outbox covers all 300.
    QCOMPARE(handledOutbox(), dismissed ? QStringList{shown.share} : QStringList());

    // Once the other call is handled too, nothing is left; a snooze brings the meeting back once it
    // runs out, still as one alert.
    world.controller->dismiss(*world.controller->current());
    world.tick();
    QVERIFY(!world.controller->current());
    if (dismissed) return;
    // 121 seconds are past both waits, the 60 seconds of the snooze and the two minutes of opening
    // the event, so one step serves both rows.
    world.advance(121);
    QCOMPARE(world.controller->panelCount(), 1);
    QCOMPARE(world.controller->current()->key, copyKeys.first());
    // Dismissing the returned alert must settle every copy again, now over the snooze entries; the
    // last pass would otherwise show another one.
    world.controller->dismiss(*world.controller->current());
    world.tick();
    QVERIFY(!world.controller->current());
}

QTEST_MAIN(tst_AlertActions)
#include "tst_AlertActions.moc"
