/*
 * Decides whether someone is using the app, so an install waits or asks instead of interrupting,
 * and shows the card, toast and menu entries for it. adopt runs first: it fills one shared state,
 * hooks into RKUpdate and starts watching the application. Window events, activation changes and a
 * timer then make refreshInUse store a snapshot under a lock, and isInUse combines that snapshot
 * with the idle time when RKUpdate asks whether to defer. A pending update travels the other way,
 * from the hook through shouldPresent to presentCard, whose button installs or relaunches.
 */
#include "kits/update/RKUpdateExperience.h"

#include "kits/update/RKMenuController.h"
#include "kits/update/RKStandard.h"
#include "kits/update/RKUpdate.h"
#include "kits/update/RKUpdateCardPanel.h"
#include "kits/update/RKUpdateCardView.h"
#include "kits/update/RKUpdateSelftests.h"
#include "kits/update/RKUpdateToastPanel.h"
#include "platform/AppBundle.h"
#include "platform/CallLog.h"
#include "platform/Defaults.h"
#include "platform/UserIdle.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace tessel::RKUpdateExperience {

namespace {

// Refreshes the in-use reading when a top-level window is activated, closed, minimised, shown or hidden.
class RKExperienceWindowWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Only the two fields marked below are guarded. The widget pointers, callbacks and the rest are
// read and written without a lock, so touch them on the main thread.
struct ExperienceState
{
    bool adopted = false;
    Adopted given;
    QString appName;
    std::optional<QUrl> notesUrl;
    QColor accent; // invalid: the palette's highlight
    bool addMenu = true;
    std::function<bool()> extraInUse;
    QMutex lock;
    // Starts true, so before the first refresh the app counts as occupied and only a long enough
    // idle time can release an install.
    bool inUseSnapshot = true;              // guarded by lock
    std::optional<TestReading> testReading; // guarded by lock
    // Becomes null by itself when the panel is deleted, so a null pointer means that no card is
    // up.
    QPointer<RKUpdateCardPanel> cardWindow;
    QPointer<QWidget> cardHost;
    std::function<QMenuBar *()> menuProvider;
    std::function<bool(const QWidget *)> sheetTest;
    QPointer<QTimer> refreshTimer;
    bool refreshQueued = false;
    // When set, selftest runs this in place of ensureMenu.
    std::function<void()> ensureMenuPlant;
};

ExperienceState &experience()
{
    static ExperienceState state;
    return state;
}

// Merges a burst of window events into one refresh. The event filter runs before the window has
// handled its event, so an immediate reading would still see the old visibility; queuing reads it
// afterwards.
void queueRefreshInUse()
{
    ExperienceState &state = experience();
    if (state.refreshQueued || !qApp) return;
    state.refreshQueued = true;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            // Cleared before the refresh, so an event that arrives while it runs can queue another
            // one.
            experience().refreshQueued = false;
            refreshInUse();
        },
        Qt::QueuedConnection);
}

bool RKExperienceWindowWatch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::Close:
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
        // Child widgets get Show and Hide too, and only top-level windows matter here. The
        // isWidgetType test is also what makes the static_cast valid.
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) queueRefreshInUse();
        break;
    default:
        break;
    }
    // The filter sits on the application, so returning true would swallow the event for its
    // receiver.
    return false;
}

// A window already showing a dialog of its own, or a sheet of the host's kind, takes no card.
bool hasSheet(const QWidget *window)
{
    const ExperienceState &state = experience();
    if (state.sheetTest && state.sheetTest(window)) return true;
    for (const QWidget *child : QApplication::topLevelWidgets()) {
        // The card is a dialog as well, so without this exception it would make its own host look
        // busy. Hidden dialogs do not block a window.
        if (child == window || child == state.cardWindow || !child->isVisible()) continue;
        if (qobject_cast<const QDialog *>(child) && child->parentWidget() &&
            child->parentWidget()->window() == window)
            return true;
    }
    return false;
}

// Connects once for each application object. The QPointer turns null when that application is
// destroyed, so a later one is observed afresh.
void observeApplication()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    static QPointer<QApplication> observed;
    if (!app || observed == app) return;
    observed = app;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState appState) {
        refreshInUse();
        if (appState == Qt::ApplicationActive) ensureMenu();
    });
    app->installEventFilter(new RKExperienceWindowWatch(app));
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { RKUpdate::installPendingOnQuitIfAny(); });
    // The first turn of the event loop stands for the end of the launch.
    QTimer::singleShot(0, app, [] {
        refreshInUse();
        ensureMenu();
    });
    // Catches changes that bring no window event, such as a new answer from the host's own in-use
    // test.
    auto *timer = new QTimer(app);
    timer->setInterval(refreshIntervalMs);
    QObject::connect(timer, &QTimer::timeout, app, [] { refreshInUse(); });
    timer->start();
    experience().refreshTimer = timer;
}

// Each hook here wraps the handler that was set before and calls it first. A second call would
// wrap the wrappers and present things twice, which the early return in adopt guards against.
void wireHooks()
{
    RKUpdate::setShouldDeferInstall([] { return isInUse(); });

    const RKUpdate::TextHook pending = RKUpdate::onPendingUpdate();
    RKUpdate::setOnPendingUpdate([pending](const QString &version) {
        pending(version);
        // The card is built from widgets, so it is queued to the application's thread. Without an
        // application only the earlier handler runs.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [version] { presentCard(version); }, Qt::QueuedConnection);
    });

    const RKUpdate::TextHook newer = RKUpdate::onNewerBuildInstalled();
    RKUpdate::setOnNewerBuildInstalled([newer](const QString &text) {
        newer(text);
        // mustNotInstallNow() hands back the stored test and the second pair of parentheses calls
        // it.
        if (!RKUpdate::autoInstall() || RKUpdate::mustNotInstallNow()()) return;
        // The newer build is already installed, so the card only offers a relaunch. It is skipped
        // when nobody is using the app or when installs go ahead without asking.
        if (isInUse() && !RKUpdate::installsWithoutAsking())
            presentCard(text, false, true);
        else
            RKUpdate::relaunchIntoInstalledBuild(false);
    });

    const RKUpdate::TextHook justUpdated = RKUpdate::onJustUpdated();
    RKUpdate::setOnJustUpdated([justUpdated](const QString &version) {
        justUpdated(version);
        RKUpdateToastPanel::show(experience().appName, version, experience().notesUrl);
    });
}

// Takes the menu of the bar's first entry as the application menu. Null means there is nowhere to
// insert: menus are switched off, no provider is set, the bar is empty, or its first entry opens
// no menu.
QMenu *applicationMenu()
{
    const ExperienceState &state = experience();
    if (!state.addMenu || !qApp || !state.menuProvider) return nullptr;
    QMenuBar *bar = state.menuProvider();
    if (!bar || bar->actions().isEmpty()) return nullptr;
    return bar->actions().first()->menu();
}

} // namespace

void adopt(const std::optional<QString> &name, const std::optional<QUrl> &notesUrl,
           const std::optional<QColor> &accent, std::function<bool()> inUse, bool addMenu)
{
    ExperienceState &state = experience();
    CallLog::note(QStringLiteral("RKUpdateExperience.adopt ") + name.value_or(QString()));
    // The first call wins; later ones are logged but change nothing.
    if (state.adopted) return;
    state.adopted = true;
    // Keeps the arguments as passed, while appName below falls back to the bundle's name. inUse is
    // copied here and moved further down, so this line must stay ahead of the move.
    state.given = Adopted{name.value_or(QString()), notesUrl, accent, inUse, addMenu};
    state.appName = name ? *name : bundleName();
    state.notesUrl = notesUrl;
    if (accent) state.accent = *accent;
    state.extraInUse = std::move(inUse);
    state.addMenu = addMenu;

    wireHooks();
    observeApplication();
    // Replaces the assumed initial reading with a real one before any hook asks.
    if (qApp) refreshInUse();
    // Queued, so the host can finish its start and set its menu provider first; ensureMenu does
    // nothing without one.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { ensureMenu(); }, Qt::QueuedConnection);

    if (qEnvironmentVariable("RK_UPDATE_PREVIEW_CARD") == QLatin1String("1") && QCoreApplication::instance())
        QTimer::singleShot(800, QCoreApplication::instance(),
                           [] { presentCard(QStringLiteral("9.9.9"), true); });
    if (qEnvironmentVariable("RK_UPDATE_PREVIEW_TOAST") == QLatin1String("1"))
        RKUpdateToastPanel::show(state.appName, QStringLiteral("9.9.9"), state.notesUrl);
}

const Adopted &adopted()
{
    return experience().given;
}

bool isAdopted()
{
    return experience().adopted;
}

bool appInUse()
{
    const std::function<bool()> &test = experience().extraInUse;
    return test && test();
}

QString appName()
{
    return experience().appName;
}

std::optional<QUrl> notesURL()
{
    return experience().notesUrl;
}

// The palette is read on each call, so without a chosen colour the accent follows a theme change.
QColor accent()
{
    const QColor &chosen = experience().accent;
    return chosen.isValid() ? chosen : QGuiApplication::palette().color(QPalette::Highlight);
}

// A version is offered once unless it is critical. With "2.1" pending and "2.1" last shown the
// answer is false, but true if critical; with "2.0" last shown it is true. A card already on
// screen blocks every case, and a preview checks nothing else.
bool shouldPresent(const QString &version, bool pending, bool showing,
                   const std::optional<QString> &lastShown, bool critical, bool devPreview)
{
    if (devPreview) return !showing;
    if (!pending || showing) return false;
    if (lastShown && *lastShown == version && !critical) return false;
    return true;
}

void presentCard(const QString &version, bool devPreview, bool relaunchOnly)
{
    ExperienceState &state = experience();
    // A relaunch card has no pending update behind it, so it counts as pending by itself.
    const bool pending = relaunchOnly || RKUpdate::hasPendingUpdate();
    const bool showing = state.cardWindow != nullptr;
    const QString key = QString::fromLatin1(cardShownVersionKey);
    const std::optional<QString> lastShown = Defaults::standard().stringValue(key);
    const bool critical = RKUpdate::pendingUpdateIsCritical();
    if (!shouldPresent(version, pending, showing, lastShown, critical, devPreview)) return;
    // Recorded when the card is shown, not when it is answered, so closing it also counts as
    // having seen this version. Previews leave no record.
    if (!devPreview) Defaults::standard().setValue(key, version);

    // The card closes before the install or relaunch begins. WA_DeleteOnClose deletes through
    // deleteLater, so the panel is still there when this handler goes on after dismissCard.
    const auto onUpdateNow = [devPreview, relaunchOnly] {
        dismissCard();
        if (devPreview) return;
        if (relaunchOnly)
            RKUpdate::relaunchIntoInstalledBuild(true);
        else
            RKUpdate::installPendingNow();
    };
    auto *view = new RKUpdateCardView(
        state.appName, version, accent(), QApplication::windowIcon(), [] { dismissCard(); }, onUpdateNow);

    // The first window the person works in that shows no dialog or sheet yet hosts the card.
    QWidget *host = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // A dialog is itself a sheet or an alert, never a window to hang the card on.
        if (!countsForUse(window) || qobject_cast<QDialog *>(window)) continue;
        if (hasSheet(window)) continue;
        host = window;
        break;
    }
    // A null host is allowed and gives a free-standing window, handled in the last branch below.
    auto *panel = new RKUpdateCardPanel(host);
    // The title bar names the program (the process's own name is its executable's).
    panel->setWindowTitle(!appName().isEmpty() ? appName() : bundleName());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setView(view);
    panel->onDismiss = [] { dismissCard(); };
    // Set before show(), because countsForUse and hasSheet recognise the card by this pointer and
    // must leave it out.
    state.cardWindow = panel;
    state.cardHost = host;
    // Covers closings that bypass dismissCard, such as the Escape key. The comparison keeps an old
    // panel's late signal from clearing the pointer to a newer card.
    QObject::connect(panel, &QDialog::finished, panel, [panel] {
        if (experience().cardWindow == panel) {
            experience().cardWindow = nullptr;
            experience().cardHost = nullptr;
        }
    });
    if (host) {
        // Blocks the host window only; other windows stay usable.
        panel->setWindowModality(Qt::WindowModal);
        panel->show();
    } else {
        // Floating: centred, without taking the keyboard from another application.
        panel->setAttribute(Qt::WA_ShowWithoutActivating);
        // The size must be settled before the centre is computed. On an available area of 1920 by
        // 1040 at the origin, a 400 by 200 card moves to 959 - 199 = 760 and 519 - 99 = 420.
        panel->adjustSize();
        if (QScreen *screen = QGuiApplication::primaryScreen())
            panel->move(screen->availableGeometry().center() - panel->rect().center());
        panel->show();
    }
}

// Clears the shared pointers before closing, so a call that comes back in during close() finds no
// card and returns at once. Calling it with no card up is harmless.
void dismissCard()
{
    ExperienceState &state = experience();
    QPointer<RKUpdateCardPanel> card = state.cardWindow;
    state.cardWindow = nullptr;
    state.cardHost = nullptr;
    if (!card) return;
    // Emptied so that closing the panel cannot call dismissCard again.
    card->onDismiss = nullptr;
    card->close();
}

RKUpdateCardPanel *cardWindow()
{
    return experience().cardWindow;
}

QWidget *cardHost()
{
    return experience().cardHost;
}

// Tells whether a window is a sign of someone working: a visible, unminimised, framed top-level
// window of an ordinary type. Dialogs pass this test, which is why presentCard rules them out
// separately when it looks for a host.
bool countsForUse(const QWidget *window)
{
    if (!window || !window->isWindow() || !window->isVisible() || window->isMinimized()) return false;
    if (window == experience().cardWindow.data()) return false;
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::FramelessWindowHint)) return false;
    const Qt::WindowType type = window->windowType();
    return type != Qt::Tool && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen &&
           type != Qt::Desktop && type != Qt::SubWindow;
}

// Takes the reading in three steps and stops at the first yes: the application is active, a
// countable window is open, or the host's own test says so. Must run on the main thread, since it
// walks the widgets.
void refreshInUse()
{
    // Without a QApplication there are no widgets to ask, and the old snapshot stays.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return;
    bool reading = QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (!reading) {
        for (const QWidget *window : QApplication::topLevelWidgets()) {
            if (countsForUse(window)) {
                reading = true;
                break;
            }
        }
    }
    if (!reading) reading = appInUse();
    ExperienceState &state = experience();
    // Locked only for the store. The host's test has already run by now, so it may call isInUse
    // itself without deadlocking on this non-recursive mutex.
    QMutexLocker lock(&state.lock);
    state.inUseSnapshot = reading;
}

// Idle time releases an app that is in use, at a longer limit when the display is held awake. The
// comparison is strict, so reaching the limit exactly releases. In the selftest 960 seconds
// release an unwatched screen and hold a watched one.
bool stillInUse(bool inUse, double idleSeconds, bool watched)
{
    return inUse && idleSeconds < (watched ? idleReleaseWatched : idleRelease);
}

// Needs no widgets, only the locked snapshot and the idle time. Whatever cannot be read counts as
// in use, so a failed question delays an install and does not interrupt anyone.
bool isInUse()
{
    bool snapshot = false;
    std::optional<TestReading> reading;
    {
        // Both values are copied together and the lock is dropped before the slower questions to
        // the system.
        ExperienceState &state = experience();
        QMutexLocker lock(&state.lock);
        snapshot = state.inUseSnapshot;
        reading = state.testReading;
    }
    // Idle time can only release the app, never make an unused one count as used.
    if (!snapshot) return false;
    double idle = 0;
    bool watched = false;
    if (reading) {
        idle = reading->idle;
        watched = reading->watched;
    } else {
        const std::optional<qint64> seconds = UserIdle::secondsSinceInput();
        // An idle time that cannot be read counts as someone there.
        if (!seconds || *seconds < 0) return true;
        idle = double(*seconds);
        // Recent input settles the answer without asking about the display.
        if (idle < idleRelease) return true;
        watched = displayHeldAwake();
    }
    // Only a test reading can get here with such a value. NaN fails every comparison, so without
    // this line it would read as released.
    if (std::isnan(idle) || idle < 0) return true;
    return stillInUse(true, idle, watched);
}

// Free only when the entry is an integer of zero or less. No map, an empty map, a missing key or
// another type, such as the string "0", all read as held.
bool heldAwake(const std::optional<QVariantMap> &from)
{
    if (!from || from->isEmpty()) return true;
    const QVariant entry = from->value(QStringLiteral("PreventUserIdleDisplaySleep"));
    const int type = entry.typeId();
    if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt &&
        type != QMetaType::ULongLong)
        return true;
    return entry.toLongLong() > 0;
}

bool displayHeldAwake()
{
    // The session's idle inhibitors stand for the held power states; a failed question counts as held.
    const std::optional<bool> inhibited = UserIdle::idleInhibited();
    if (!inhibited) return heldAwake(std::nullopt);
    // Passed as an int on purpose: a bool is not among the types heldAwake accepts and would read
    // as held even when false.
    return heldAwake(QVariantMap{{QStringLiteral("PreventUserIdleDisplaySleep"), *inhibited ? 1 : 0}});
}

// Can be called any number of times, and is: after adopt, at the first turn of the event loop and
// on each activation. The submenu's title is the mark that the work is done, so it must match the
// title updateSubmenu gives.
void ensureMenu()
{
    QMenu *menu = applicationMenu();
    if (!menu) return;
    const QList<QAction *> items = menu->actions();
    for (const QAction *item : items)
        if (item->text() == QLatin1String("Software Update")) return;
    const QString name = experience().appName;
    for (int i = 0; i < items.size(); ++i) {
        if (!items.at(i)->text().startsWith(QLatin1String("Check for Update"))) continue;
        // The host has its own check item, so only the submenu is added, right below it. A null
        // position makes insertAction append.
        QAction *after = i + 1 < items.size() ? items.at(i + 1) : nullptr;
        menu->insertAction(after, RKStandard::updateSubmenu(name, menu));
        return;
    }
    int about = -1;
    for (int i = 0; i < items.size() && about < 0; ++i)
        if (items.at(i)->text().startsWith(QLatin1String("About"))) about = i;
    // New items go right after About, or first when there is no About. From About, Quit the menu
    // becomes About, check item, Software Update, Quit. Both insertions use the same position, so
    // they stay in the order they are made.
    QAction *before = about >= 0 ? (about + 1 < items.size() ? items.at(about + 1) : nullptr)
                                 : (items.isEmpty() ? nullptr : items.first());
    menu->insertAction(before, RKStandard::checkForUpdatesItem(menu));
    menu->insertAction(before, RKStandard::updateSubmenu(name, menu));
}

// Only an absent name falls back to the adopted name and then the bundle's; an empty string that
// is passed in is used as it is.
QList<QAction *> menuItems(const std::optional<QString> &name, QWidget *parent)
{
    const QString chosen =
        name ? *name : (!experience().appName.isEmpty() ? experience().appName : bundleName());
    return {RKStandard::checkForUpdatesItem(parent), RKStandard::updateSubmenu(chosen, parent)};
}

QString bundleName()
{
    const QString display = AppBundle::displayName();
    if (!display.isEmpty()) return display;
    // Drops only the last suffix, so a folder "Foo 2.1.app" gives "Foo 2.1".
    return QFileInfo(AppBundle::runningPath()).completeBaseName();
}

// Setting the provider inserts nothing by itself; the items appear at the next ensureMenu.
void setMainMenuProvider(std::function<QMenuBar *()> provider)
{
    experience().menuProvider = std::move(provider);
}

void setSheetTest(std::function<bool(const QWidget *)> test)
{
    experience().sheetTest = std::move(test);
}

// Replaces the idle time and display questions in isInUse. The snapshot still applies, so a false
// snapshot wins over any reading.
void setTestReading(const std::optional<TestReading> &reading)
{
    ExperienceState &state = experience();
    QMutexLocker lock(&state.lock);
    state.testReading = reading;
}

bool inUseSnapshot()
{
    ExperienceState &state = experience();
    QMutexLocker lock(&state.lock);
    return state.inUseSnapshot;
}

// Holds only until the next refreshInUse overwrites it.
void setInUseSnapshot(bool inUse)
{
    ExperienceState &state = experience();
    QMutexLocker lock(&state.lock);
    state.inUseSnapshot = inUse;
}

bool addMenu()
{
    return experience().addMenu;
}

// Affects later insertions only; items already in a menu stay.
void setAddMenu(bool on)
{
    experience().addMenu = on;
}

void setEnsureMenuForTests(std::function<void()> insert)
{
    experience().ensureMenuPlant = std::move(insert);
}

// Clears what adopt and the setters stored, so adopt can run again. The card goes first, while its
// callbacks still find the state they were made with.
void resetForTests()
{
    dismissCard();
    ExperienceState &state = experience();
    state.adopted = false;
    state.given = Adopted{};
    state.appName.clear();
    state.notesUrl.reset();
    state.accent = QColor();
    state.addMenu = true;
    state.extraInUse = {};
    state.menuProvider = {};
    state.sheetTest = {};
    state.ensureMenuPlant = {};
    // A running timer would overwrite a snapshot set by a test.
    if (state.refreshTimer) state.refreshTimer->stop();
    setTestReading(std::nullopt);
    setInUseSnapshot(true);
}

// Gathers every failure instead of stopping at the first; an empty list means success. It changes
// live switches and readings on the way and puts them back at the end, so do not return early from
// the middle.
QStringList selftest()
{
    QStringList failures;
    if (!isAdopted())
        failures << QStringLiteral("adopt() was never called, so none of the hooks below are wired");
    if (!shouldPresent(QStringLiteral("2.1"), true, false, QStringLiteral("2.0"), false, false))
        failures << QStringLiteral("control: a new version's card was refused");

    const bool savedSilent = RKUpdate::silentWhenActive();
    const bool savedSnapshot = inUseSnapshot();
    // Gives the same presence to both sides, the snapshot test here and RKUpdate's own check, so
    // the two cannot disagree during a step.
    const auto setReading = [](double idle, bool watched, bool inUse) {
        setTestReading(TestReading{idle, watched});
        RKUpdate::setTestPresence(RKUpdate::TestPresence{qint64(idle), watched});
        setInUseSnapshot(inUse);
    };

    setReading(0, false, true);
    RKUpdate::setSilentWhenActive(false);
    if (!RKUpdate::shouldDeferInstall()())
        failures << QStringLiteral(
            "in use, but shouldDeferInstall reads false (hook not wired to the snapshot)");
    if (!RKUpdate::courtesyHolds())
        failures << QStringLiteral("in use with silent off, but the install would not hold for the card");
    RKUpdate::setSilentWhenActive(true);
    if (RKUpdate::courtesyHolds())
        failures << QStringLiteral("the silent switch is on, but the install still holds for the card");
    RKUpdate::setSilentWhenActive(false);
    setInUseSnapshot(false);
    if (RKUpdate::courtesyHolds())
        failures << QStringLiteral("nobody is using the app, but the install still holds");

    if (heldAwake(QVariantMap{{QStringLiteral("PreventUserIdleDisplaySleep"), 0}}))
        failures << QStringLiteral("control: a display nobody holds awake read as held");
    if (!heldAwake(QVariantMap{{QStringLiteral("PreventUserIdleDisplaySleep"), 1}}))
        failures << QStringLiteral("control: a display held awake read as free");

    struct IdleRow
    {
        double idle;
        bool watched;
        bool holds;
        const char *line;
    };
    // The silent switch was turned off above and the snapshot is true for each row, so the outcome
    // rests on idle time and display alone. The first two rows differ only in the display: 960
    // seconds must release one and hold the other.
    const IdleRow rows[] = {
        {960, false, false, "decoy: a window open on a Mac idle past the release still held the install"},
        {960, true, true,
         "decoy: a call or a presentation on screen let the install through at the short release"},
        {2, false, true, "control: someone came back, but the install did not hold until a window event"},
    };
    for (const IdleRow &row : rows) {
        setReading(row.idle, row.watched, true);
        if (RKUpdate::courtesyHolds() != row.holds) failures << QString::fromLatin1(row.line);
    }

    failures << RKUpdate::silentSwitchSelftest();

    // A QMenuBar cannot be built without a QApplication, so this case is reported and the menu
    // checks are skipped.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        failures << QStringLiteral(
            "NSApplication does not exist yet; create NSApplication.shared before the selftest");
    } else {
        QMenuBar probe;
        probe.setObjectName(QStringLiteral("probe"));
        QMenu *appMenu = probe.addMenu(QStringLiteral("App"));
        appMenu->addAction(QStringLiteral("About Probe"));
        ExperienceState &state = experience();
        const std::function<QMenuBar *()> savedProvider = state.menuProvider;
        const bool savedAddMenu = state.addMenu;
        // The lambda refers to the local menu bar, so the saved provider must be back in place
        // before this block ends.
        state.menuProvider = [&probe] { return &probe; };
        state.addMenu = true;
        const std::function<void()> insert = state.ensureMenuPlant ? state.ensureMenuPlant : ensureMenu;
        // Run twice on purpose: the second call must find the submenu and add nothing, which the
        // count below checks.
        insert();
        insert();
        state.menuProvider = savedProvider;
        state.addMenu = savedAddMenu;

        int count = 0;
        QMenu *submenu = nullptr;
        bool checkItem = false;
        for (QAction *item : appMenu->actions()) {
            if (item->text() == QLatin1String("Software Update")) {
                // Keeps the first submenu found, so the switch checks still work when there are
                // duplicates.
                if (!count) submenu = item->menu();
                ++count;
            }
            if (item->text().startsWith(QLatin1String("Check for Update"))) checkItem = true;
        }
        if (count != 1)
            failures
                << QStringLiteral("Software Update submenu inserted %1 times, wanted exactly 1").arg(count);
        QStringList titles;
        if (submenu)
            for (const QAction *item : submenu->actions())
                titles << item->text();
        const auto anyStarts = [&titles](const QString &prefix) {
            return std::any_of(titles.begin(), titles.end(),
                               [&](const QString &t) { return t.startsWith(prefix); });
        };
        if (!anyStarts(QStringLiteral("Automatically install updates")))
            failures << QStringLiteral("no 'Automatically install updates' switch");
        if (!anyStarts(QStringLiteral("Install updates silently")))
            failures << QStringLiteral("no 'Install updates silently' switch");
        if (!checkItem) failures << QStringLiteral("no Check for Updates item");
    }

    RKUpdate::setSilentWhenActive(savedSilent);
    setTestReading(std::nullopt);
    setInUseSnapshot(savedSnapshot);
    RKUpdate::setTestPresence(std::nullopt);
    return failures;
}

} // namespace tessel::RKUpdateExperience
