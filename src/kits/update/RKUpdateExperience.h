#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

class QAction;
class QMenuBar;
class QWidget;

namespace tessel {

class RKUpdateCardPanel;

// The update kit's user-facing half. `adopt` connects the updater's hooks to the kit's screens: the
// ready-to-install card once per version, the updated-to toast after a relaunch, the install hold
// while the person uses the application, a relaunch into a newer build another process installed,
// the update items of the application menu and an install on quit. Main thread, except the in-use
// readings (`isInUse`, `stillInUse`, `displayHeldAwake`, `heldAwake`), which any thread may ask.
namespace RKUpdateExperience {

// What the first `adopt` was given.
struct Adopted
{
    QString appName;
    std::optional<QUrl> notesUrl;
    std::optional<QColor> accent;
    std::function<bool()> inUse;
    bool addMenu = false;
};

inline constexpr double idleRelease = 900;
inline constexpr double idleReleaseWatched = 3600;
inline constexpr int refreshIntervalMs = 30000;
inline constexpr const char *cardShownVersionKey = "rk.update.cardShownVersion";

// Only the first call has any effect. No name takes the bundle's display name.
void adopt(const std::optional<QString> &appName = std::nullopt,
           const std::optional<QUrl> &notesUrl = std::nullopt,
           const std::optional<QColor> &accent = std::nullopt, std::function<bool()> inUse = {},
           bool addMenu = true);
[[nodiscard]] const Adopted &adopted();
[[nodiscard]] bool isAdopted();
// Whether the host's own in-use test answers true now (false without one).
[[nodiscard]] bool appInUse();

[[nodiscard]] QString appName();
[[nodiscard]] std::optional<QUrl> notesURL();
[[nodiscard]] QColor accent();

// The ready card.
void presentCard(const QString &version, bool devPreview = false, bool relaunchOnly = false);
[[nodiscard]] bool shouldPresent(const QString &version, bool pending, bool showing,
                                 const std::optional<QString> &lastShown, bool critical, bool devPreview);
void dismissCard();
[[nodiscard]] RKUpdateCardPanel *cardWindow();
[[nodiscard]] QWidget *cardHost();

// Whether a window of the application is in use, and the install hold's answer.
void refreshInUse();
[[nodiscard]] bool isInUse();
[[nodiscard]] bool stillInUse(bool inUse, double idleSeconds, bool watched = false);
[[nodiscard]] bool displayHeldAwake();
// Reads a table of held power states: true (held) for none, an empty table, or a missing or
// non-integer "PreventUserIdleDisplaySleep"; else whether that entry is above zero.
[[nodiscard]] bool heldAwake(const std::optional<QVariantMap> &from);
// Whether `window` counts as one the person works in (visible, not minimised, decorated, not a
// tool, popup or frameless window, not the card).
[[nodiscard]] bool countsForUse(const QWidget *window);

// The update items of the application menu (the first menu of the host's menu bar).
void ensureMenu();
// "Check for Updates…" and "Software Update" for a host that builds its own menus; `parent` owns them.
[[nodiscard]] QList<QAction *> menuItems(const std::optional<QString> &appName = std::nullopt,
                                         QWidget *parent = nullptr);
[[nodiscard]] QString bundleName();

// The host's menu bar, asked each time (the host rebuilds its menus); none by default.
void setMainMenuProvider(std::function<QMenuBar *()> provider);
// Whether a window already shows a sheet of the host's own kind (window-modal dialogs always count).
void setSheetTest(std::function<bool(const QWidget *)> test);

[[nodiscard]] QStringList selftest();

// For tests.
struct TestReading
{
    double idle = 0;
    bool watched = false;
};
void setTestReading(const std::optional<TestReading> &reading);
[[nodiscard]] bool inUseSnapshot();
void setInUseSnapshot(bool inUse);
[[nodiscard]] bool addMenu();
void setAddMenu(bool on);
// What the self-test calls for each menu insertion (`ensureMenu` unless planted).
void setEnsureMenuForTests(std::function<void()> insert);
// The adopted flag, hooks' owners, card and test readings back to a fresh process (observers stay).
void resetForTests();

} // namespace RKUpdateExperience

} // namespace tessel
