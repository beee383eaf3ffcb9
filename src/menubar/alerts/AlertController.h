#pragma once

#include "engine/AlertEngine.h"
#include "engine/DueAlert.h"
#include "engine/JoinLink.h"
#include "menubar/alerts/AlertActions.h"
#include "menubar/alerts/AlertCardModel.h"
#include "menubar/alerts/AlertCopies.h"
#include "menubar/alerts/AlertHorizon.h"
#include "menubar/alerts/AlertLinks.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/alerts/AlertScreen.h"
#include "menubar/alerts/AlertSettings.h"
#include "menubar/alerts/AlertState.h"
#include "menubar/alerts/AlertWindows.h"
#include "platform/Clock.h"
#include "platform/MicrophoneWatch.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace tessel {
class BootTimer;
}

namespace tessel::menubar {

class CalendarFeed;

// The menu bar face's live meeting alerts. At each pass (every second while an alert shows, else when
// the rules say their answer may change, and at once when the wall clock is set or the computer
// wakes) it hands the rules engine the account feed's events starting near enough to now for the rules
// to answer for them (`AlertHorizon`), a pile of copies of one meeting as its first copy, again when the
// feed's revision moves or the clock leaves them, asks which alerts are due, takes the copies of one
// meeting as one (`AlertCopies`), and shows the first full alert as a centred card on the display under
// the pointer or full-screen on every display, else the first banner in the top-right corner; while the
// microphone is in use full alerts come as banners when the person asked for quiet on calls. Join,
// snooze, open and dismiss mark the per-alert state of every copy ("tc-alert-state", kept 48 hours) that
// the rules read back; joins and dismissals reach the person's other computers through the feed, and
// theirs come back through `mergeHandled`.
//
// The timing of alerts is the rules' answer; the controller only gates the pass, folds and joins copies,
// splits full alerts from banners, applies quiet-on-call and shows the first of each kind.
//
// One process-wide instance, `shared()`, made on first use and never torn down; when made it becomes the
// feeds' receiver of alerts handled elsewhere, and the application delegate calls `start()` once, right
// after starting the feed. Tests make their own with
// `makeForTesting()` and inject the displays, the pointer, the microphone, the URL opener and the chime;
// time is the shared clock's. Main thread only.
//
// It is the face of the alerts: the panels are `AlertWindows`', the per-alert state is `AlertState`,
// the settings `AlertSettings`, and join links, the sample and the microphone `AlertLinks`.
class AlertController : public QObject
{
    Q_OBJECT
public:
    // A display as the alert windows see it.
    using Screen = AlertScreen;

    // Seconds after a presentation during which keys are swallowed.
    static constexpr double keyGrace = 1.5;
    // Per-alert state entries live this long (ms) after their mark.
    static constexpr double stateAgeLimitMs = AlertState::ageLimitMs;
    // A reading of the microphone this old still decides whether a new full alert is quieted (ms).
    static constexpr qint64 microphoneFreshMs = 3000;
    // A real alert due pulls the alerts handled elsewhere at most this often (seconds).
    static constexpr double handledPullSeconds = 15;
    // The sample alert is dropped this long after its start (seconds).
    static constexpr double sampleLifeSeconds = 600;
    // The corner banner's place: from the right edge and below the top of the available area.
    static constexpr int bannerRightMargin = AlertWindows::bannerRightMargin;
    static constexpr int bannerTopMargin = AlertWindows::bannerTopMargin;
    static constexpr int bannerWidth = AlertWindows::bannerWidth;
    static constexpr int bannerHeight = AlertWindows::bannerHeight;
    // The Zoom service's web domain, the host of its application links and of the sample's link.
    static constexpr const char *zoomDomain = AlertLinks::zoomDomain;

    static AlertController &shared();
    // A controller of its own, over `feed` (the shared feed when null); not started.
    static std::unique_ptr<AlertController> makeForTesting(CalendarFeed *feed = nullptr);
    ~AlertController() override;

    // ---- Settings, read afresh at every use
    // "alertsOnThisMac": false when unset.
    [[nodiscard]] static bool macOn() { return AlertSettings::macOn(); }
    static void setMacOn(bool on) { AlertSettings::setMacOn(on); }
    // "quietOnCall": true when unset or not a boolean.
    [[nodiscard]] static bool quietOnCall() { return AlertSettings::quietOnCall(); }
    static void setQuietOnCall(bool on) { AlertSettings::setQuietOnCall(on); }
    // "openZoomInApp": true when unset or not a boolean.
    [[nodiscard]] static bool openZoomInApp() { return AlertSettings::openZoomInApp(); }
    static void setOpenZoomInApp(bool on) { AlertSettings::setOpenZoomInApp(on); }
    // "alertStyle": "card" when unset; "full" covers every display.
    [[nodiscard]] static QString style() { return AlertSettings::style(); }
    static void setStyle(const QString &style) { AlertSettings::setStyle(style); }
    [[nodiscard]] static bool centered() { return style() != QStringLiteral("full"); }
    // Screenshot runs show alerts even when they are off for this computer.
    static bool macOnOverrideForShots;

    // The account's alert settings, as the rules receive them.
    [[nodiscard]] QVariantMap rules() const;

    // While an alert shows, the passes come this often (ms).
    static constexpr qint64 passRepaintMs = 1000;
    // Otherwise at the rules' next change, and at least this often (ms).
    static constexpr qint64 passCheckMs = 60000;

    // Loads the per-alert state, arms the passes and watches the displays. Once.
    void start();
    // One pass at `now`, then the next one armed (once started). Called by the pass timer, after a
    // change of alert settings, after a merge of handled alerts and after arming the sample.
    void tick(const QDateTime &now = Clock::now().toUTC());
    // How many passes ran.
    [[nodiscard]] int ticks() const { return m_ticks; }
    // The instant the next pass is armed for, on the shared clock; invalid before `start()`.
    [[nodiscard]] QDateTime nextPass() const { return m_nextPass; }

    // The alert on screen: the full alert the panels show, else the banner's, else nothing.
    [[nodiscard]] const std::optional<DueAlert> &current() const { return m_current; }
    // In demo mode presenting plays no chime.
    bool silent = false;

    // ---- Windows
    void hideAll();
    [[nodiscard]] int panelCount() const;
    [[nodiscard]] QList<AlertPanel *> panels() const;
    [[nodiscard]] AlertPanel *banner() const;
    // One entry per panel: "level", "behavior", "frame" ("{{x, y}, {w, h}}"), "screen", "key",
    // "visible", "sharing".
    [[nodiscard]] QList<QVariantMap> windowReport() const;
    // The display under the pointer, else nothing.
    [[nodiscard]] std::optional<Screen> screenUnderPointer() const;
    [[nodiscard]] std::optional<QString> openKey() const;
    // The displays changed: an open alert is presented again on the new set.
    void screensChanged();

    // ---- Actions
    void join(const DueAlert &alert);
    void snooze(const DueAlert &alert, double until);
    void openEvent(const DueAlert &alert);
    void dismiss(const DueAlert &alert);
    // Alerts handled on another computer: share key -> when (ms since 1970).
    void mergeHandled(const QHash<QString, double> &handled);
    // The key handling of an alert's panels; true when the key was used or swallowed.
    bool handleKey(QKeyEvent *event, const DueAlert &alert);
    [[nodiscard]] AlertActions actions(const DueAlert &alert);
    [[nodiscard]] AlertCardModel model(const DueAlert &alert, int more, double nowMs, bool primary);

    // ---- Per-alert state
    [[nodiscard]] const QVariantMap &state() const { return m_state.entries(); }
    // The stored state without the entries 48 hours old at `now`; empty when missing or damaged.
    [[nodiscard]] static QVariantMap loadState(const QDateTime &now = Clock::now().toUTC());
    // Stores `state` without the entries 48 hours old at `now`.
    static void saveState(const QVariantMap &state, const QDateTime &now = Clock::now().toUTC());

    // ---- Links, the sample alert, the microphone
    // The address a join link opens: https only, a Zoom meeting rewritten for the Zoom application
    // when it is present and wanted; nothing when the link must not be opened. `zoomInstalled`
    // nothing: looked up.
    [[nodiscard]] static std::optional<QUrl> joinURL(const JoinLink &link,
                                                     std::optional<bool> zoomInstalled = std::nullopt)
    {
        return AlertLinks::joinURL(link, zoomInstalled);
    }
    // Whether an application opens "zoommtg" links: `zoomLookup()` when set (tests), else the desktop's
    // handler for the scheme.
    [[nodiscard]] static bool zoomAppPresent() { return AlertLinks::zoomAppPresent(); }
    static std::function<bool()> &zoomLookup() { return AlertLinks::zoomLookup(); }
    // Arms the sample alert "TEST: Sample meeting" and runs a pass at once.
    void showTest();
    [[nodiscard]] const std::optional<QVariantMap> &testEvent() const { return m_testEvent; }
    // Whether the default input device is in use, read now (it waits for the sound server: the
    // passes read it through their watch on a worker instead).
    [[nodiscard]] static bool microphoneInUse() { return AlertLinks::microphoneInUse(); }
    // A full alert waits for a fresh reading of the microphone before it is first shown.
    [[nodiscard]] bool waitingForMicrophone() const { return m_waitingForMicrophone; }
    // A JSON number (not a boolean or a text) as a finite double.
    [[nodiscard]] static std::optional<double> numberOf(const QVariant &value)
    {
        return AlertState::numberOf(value);
    }

    // ---- Test hooks
    void setScreensSource(std::function<QList<Screen>()> source);
    void setPointerSource(std::function<QPoint()> source);
    // The microphone's reading, run on the watch's worker thread.
    void setMicrophoneProbe(std::function<bool()> probe);
    void setPlayer(std::function<void()> player) { m_player = std::move(player); }
    // The instant every time check reads, in UTC: the shared clock's.
    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] QList<Screen> screens() const;
    // The displays as Qt knows them, in its order.
    [[nodiscard]] static QList<Screen> systemScreens();
    [[nodiscard]] AlertEngine &engine() { return *m_engine; }
    // Sets the alert on screen; the passes do, and tests of what follows it (the update hold).
    void setCurrent(const std::optional<DueAlert> &alert);

signals:
    void currentChanged();

private:
    explicit AlertController(CalendarFeed *feed);

    [[nodiscard]] CalendarFeed &feed() const;
    void pass(const QDateTime &now);
    void armNextPass(const QDateTime &now);
    void clearTestEvent();
    void pullHandled();
    void watchMicrophone(MicrophoneWatch::Probe probe);
    void expireSample(const QDateTime &now);
    // Whether the first full alert is quieted by a call; nothing while a fresh reading is awaited.
    [[nodiscard]] std::optional<bool> quietedByCall(const DueAlert &first);

    void present(const DueAlert &alert, int more, double nowMs);
    void chime();
    // Marks every copy of the meeting `alert` shows; a dismissal that is `shared` goes to the person's
    // other computers under the copies' share keys.
    void mark(const DueAlert &alert, bool shared, QVariantMap entry);
    // The rules' reach under the feed's alert settings, asked again only when they change.
    [[nodiscard]] std::optional<AlertReach> reach(const QVariantMap &prefs);
    void closeAlert();
    [[nodiscard]] int snoozeMinutes() const;
    // Opens an address (the event's page) through the desktop's opener.
    void open(const QUrl &url);

    std::unique_ptr<AlertEngine> m_engine;
    QPointer<CalendarFeed> m_feed;
    std::unique_ptr<AlertWindows> m_windows;
    qint64 m_lastRevision = -1;
    AlertHorizon m_horizon;
    std::optional<QVariantMap> m_horizonSample;
    std::optional<QVariantMap> m_reachPrefs;
    std::optional<AlertReach> m_reach;
    AlertCopies m_copies;
    BootTimer *m_timer = nullptr;
    QDateTime m_nextPass;
    std::optional<QVariantMap> m_testEvent;
    AlertState m_state;
    QDateTime m_lastHandledPull;
    std::optional<DueAlert> m_current;
    int m_ticks = 0;

    std::unique_ptr<MicrophoneWatch> m_microphone;
    bool m_waitingForMicrophone = false;
    std::function<void()> m_player;
};

} // namespace tessel::menubar
