#pragma once

#include <QString>

#include <optional>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace tessel {

// The update kit's menu builders. Every item they make acts through `RKMenuController::shared()`.
namespace RKStandard {
// A Help menu: "<appName> Help" (only with a website), "What's New" (with release notes), then
// "<appName> Website" and "Contact Support…" when given, then the update items. The caller owns it.
[[nodiscard]] QMenu *helpMenu(const QString &appName, const std::optional<QString> &website = std::nullopt,
                              const std::optional<QString> &supportEmail = std::nullopt,
                              const std::optional<QString> &releaseNotes = std::nullopt,
                              QWidget *parent = nullptr);
// Appends "Check for Updates…" and the disabled status item, which the controller keeps.
void appendUpdateItems(QMenu *menu);
// A separator unless `menu` is empty or already ends in one.
void appendSeparator(QMenu *menu);
// A new "Check for Updates…" item; `parent` owns it.
[[nodiscard]] QAction *checkForUpdatesItem(QObject *parent);
// The "Software Update" item with its submenu of the five switches; `parent` owns the submenu.
[[nodiscard]] QAction *updateSubmenu(const QString &appName, QWidget *parent = nullptr);
} // namespace RKStandard

} // namespace tessel
