#pragma once

// A meeting-alert world for tests: a fresh home, a feed of its own, and an alert controller over it
// whose clock, displays, pointer, microphone, URL opener and chime are the test's.

#include "kits/diagnostics/Diag.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertCardView.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/JoinOpener.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>
#include <QUrl>

#include <atomic>
#include <memory>

namespace tessel::test {

// An alert controller over `feed`, not started, with one display of 800 by 600 under the pointer, no
// chime and a microphone that is not in use.
inline std::unique_ptr<menubar::AlertController> quietAlertController(menubar::CalendarFeed &feed)
{
    auto controller = menubar::AlertController::makeForTesting(&feed);
    controller->setScreensSource([] {
        return QList<menubar::AlertController::Screen>{
            {QStringLiteral("s"), QRect(0, 0, 800, 600), QRect(0, 0, 800, 600), true}};
    });
    controller->setPlayer([] {});
    controller->setMicrophoneProbe([] { return false; });
    return controller;
}

struct AlertWorld
{
    using Screen = menubar::AlertController::Screen;

    TempHome home;
    menubar::CalendarFeed feed;
    std::unique_ptr<menubar::AlertController> controller;
    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(10, 59, 40), Qt::UTC);
    Clock::Override clock{[this] { return now; }};
    QList<Screen> screens{
        Screen{QStringLiteral("left"), QRect(0, 0, 1600, 1000), QRect(0, 24, 1600, 976), true}};
    // A second display to the right of the first, its whole area free.
    static Screen rightScreen()
    {
        return Screen{QStringLiteral("right"), QRect(1600, 0, 1280, 800), QRect(1600, 0, 1280, 800), false};
    }
    QPoint pointer{100, 100};
    // Read on the microphone watch's worker thread.
    std::atomic<bool> microphone{false};
    std::atomic<int> microphoneAsked{0};
    QList<QUrl> opened;
    menubar::JoinOpener::UrlOpener savedOpener = menubar::JoinOpener::urlOpener();
    int chimes = 0;

    AlertWorld()
    {
        Stats::clearRecorded();
        controller = menubar::AlertController::makeForTesting(&feed);
        controller->setScreensSource([this] { return screens; });
        controller->setPointerSource([this] { return pointer; });
        controller->setMicrophoneProbe([this] {
            ++microphoneAsked;
            return microphone.load();
        });
        menubar::JoinOpener::urlOpener() = [this](const QUrl &url, const std::function<void(bool)> &done) {
            opened.append(url);
            done(true);
        };
        controller->setPlayer([this] { ++chimes; });
    }
    ~AlertWorld()
    {
        controller.reset();
        menubar::JoinOpener::urlOpener() = savedOpener;
        menubar::AlertController::macOnOverrideForShots = false;
    }

    // An event of the feed's JSON form starting `minutes` after 11:00 UTC, 30 minutes long.
    static QJsonObject event(const QString &id, double minutes, const QJsonObject &extra = {})
    {
        const QDateTime start =
            QDateTime(QDate(2026, 3, 14), QTime(11, 0), Qt::UTC).addMSecs(qint64(minutes * 60000));
        QJsonObject o{{QStringLiteral("id"), id},
                      {QStringLiteral("title"), QStringLiteral("Meeting ") + id},
                      {QStringLiteral("start"), start.toString(Qt::ISODate)},
                      {QStringLiteral("end"), start.addSecs(1800).toString(Qt::ISODate)},
                      {QStringLiteral("calendarName"), QStringLiteral("Work")}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    }
    // Full by the default rules: a Zoom link.
    static QJsonObject call(const QString &id, double minutes)
    {
        return event(id, minutes,
                     {{QStringLiteral("meetLink"), QStringLiteral("https://zoom.us/j/812345678?pwd=abc")}});
    }
    // A banner by the default rules: no guests and no link.
    static QJsonObject solo(const QString &id, double minutes) { return event(id, minutes); }

    // The card an alert panel shows; none when it shows something else.
    static menubar::AlertCardView *card(menubar::AlertPanel *panel)
    {
        return qobject_cast<menubar::AlertCardView *>(panel->content());
    }

    void setEvents(const QJsonArray &events) { feed.ingest(events, std::nullopt); }
    void setPrefs(const QVariantMap &prefs) { feed.saveAlertPrefs(prefs); }
    // A pass at `now`; a full alert held for the microphone's reading shows once the reading came.
    void tick()
    {
        controller->tick(now);
        settleMicrophone();
    }
    void advance(double seconds)
    {
        now = now.addMSecs(qint64(seconds * 1000));
        tick();
    }
    void showTest()
    {
        controller->showTest();
        settleMicrophone();
    }
    // Waits until no pass waits for the microphone's reading; false when it never came.
    bool settleMicrophone()
    {
        return QTest::qWaitFor([this] { return !controller->waitingForMicrophone(); },
                               tessel::test::mustComeMs);
    }
    // Lets queued window-system events (activation) arrive.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    [[nodiscard]] qsizetype recorded(const QString &event) const { return Stats::recorded().count(event); }
    // Wraps the rules' due() and nextChange() of the controller's engine so that `handed()` tells the
    // most events either was handed, and `answered()` the most alerts due() gave back, since each was
    // last asked.
    void countRulesWork()
    {
        controller->engine().evaluateForSelftest(
            QStringLiteral("(function () {"
                           "  var due = TCAlerts.due, next = TCAlerts.nextChange, most = 0, answers = 0;"
                           "  TCAlerts.due = function (e, s, n, st) {"
                           "    most = Math.max(most, e.length);"
                           "    var out = due(e, s, n, st);"
                           "    answers = Math.max(answers, out.length);"
                           "    return out; };"
                           "  TCAlerts.nextChange = function (e, s, n, st) {"
                           "    most = Math.max(most, e.length); return next(e, s, n, st); };"
                           "  TCAlerts.handed = function () { var m = most; most = 0; return m; };"
                           "  TCAlerts.answered = function () { var m = answers; answers = 0; return m; };"
                           "})();"));
    }
    [[nodiscard]] int handed()
    {
        return int(controller->engine().call(QStringLiteral("handed"), {}).toDouble());
    }
    [[nodiscard]] int answered()
    {
        return int(controller->engine().call(QStringLiteral("answered"), {}).toDouble());
    }
    [[nodiscard]] double nowMs() const { return double(now.toMSecsSinceEpoch()); }
};

} // namespace tessel::test
