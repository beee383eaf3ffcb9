#pragma once

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QMenu;

namespace tessel {

// The one target of every item the update kit's menu builders make (see RKStandard): it keeps the
// addresses the Help items open and the status item at the foot of the Help menu, and it refreshes
// the "Software Update" submenu's check marks each time that submenu opens. Created on first use and
// kept for the process; main thread.
class RKMenuController : public QObject
{
    Q_OBJECT
public:
    // The data each update switch item carries, naming its toggle.
    static constexpr const char *updToggleMaster = "updToggleMaster";
    static constexpr const char *updToggleCheck = "updToggleCheck";
    static constexpr const char *updToggleDownload = "updToggleDownload";
    static constexpr const char *updToggleInstall = "updToggleInstall";
    static constexpr const char *updToggleSilent = "updToggleSilent";

    static RKMenuController &shared();

    std::optional<QString> websiteURL;
    std::optional<QString> releaseNotesURL;
    std::optional<QString> supportEmail;
    QString appName;
    QPointer<QAction> statusMenuItem;

    // Actions.
    void checkNow();
    void updToggleMasterAction();
    void updToggleCheckAction();
    void updToggleDownloadAction();
    void updToggleInstallAction();
    void updToggleSilentAction();
    // Runs the toggle an item's data names; false for any other item.
    bool runToggle(const QString &name);
    void openHelp();
    void openReleaseNotes();
    void openWebsite();
    void contactSupport();

    // Sets the check marks of a menu titled exactly "Software Update"; any other menu is left alone.
    void menuNeedsUpdate(QMenu *menu) const;
    [[nodiscard]] QString statusLine() const;
    // The switch a toggle name reads; nothing for another name.
    [[nodiscard]] static std::optional<bool> switchFor(const QString &name);

    // Chains onto the updater's status hook (done once at creation; tests again after resetting hooks).
    void listenToStatus();

    // What opens an address (QDesktopServices unless replaced; tests record instead).
    static std::function<bool(const QUrl &)> &openUrl();

private:
    RKMenuController();
    static void openIfAddress(const std::optional<QString> &address);
};

} // namespace tessel
