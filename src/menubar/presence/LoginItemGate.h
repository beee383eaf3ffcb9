#pragma once

#include "platform/LoginItem.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace tessel::menubar {

// The one door to launch at login. Only an installed copy of the application may register, unregister
// or even read its login entry: a copy running from a build folder, a staging folder or a temporary
// folder would otherwise put itself in the real application's place. Every call from any other copy
// answers nothing and logs its refusal once. Safe from any thread.
//
// An installed copy is an app folder (named "tessel-calendar", holding bin/, resources/ and
// manifest.json) that lies directly in an install root: /opt or the account's ~/.local/opt.
namespace LoginItemGate {

using Status = LoginItem::Status;

// The service to act on.
struct Item
{
    enum class Kind { mainApp, loginItem, agent, daemon };
    Kind kind = Kind::mainApp;
    QString name; // the identifier or property-list name; empty for mainApp

    static Item mainApp() { return {}; }
    static Item loginItem(const QString &identifier) { return {Kind::loginItem, identifier}; }
    static Item agent(const QString &plist) { return {Kind::agent, plist}; }
    static Item daemon(const QString &plist) { return {Kind::daemon, plist}; }
    [[nodiscard]] QString description() const;
};

// What register and unregister answer: `asked` is true when the service was asked and did it; an
// error is the service's refusal.
struct Outcome
{
    bool asked = false;
    std::optional<LoginItem::Error> error;
};

[[nodiscard]] QStringList appParents(const QString &path);
[[nodiscard]] QStringList roots(const QString &home);
[[nodiscard]] bool installed(const QString &path, const QString &home);
[[nodiscard]] bool installedOnDisk(const QString &path, const QString &home);
[[nodiscard]] QString accountHome();
[[nodiscard]] QString runningPath();
[[nodiscard]] bool mayAsk();

[[nodiscard]] std::optional<Status> status(const Item &item = Item::mainApp());
[[nodiscard]] Outcome registerItem(const Item &item = Item::mainApp());
[[nodiscard]] Outcome unregisterItem(const Item &item = Item::mainApp());
[[nodiscard]] QString label(std::optional<Status> status);
[[nodiscard]] std::optional<QString> readAtLaunch(const QList<Item> &items = {});
void readAtLaunchInBackground(const QList<Item> &items = {});

// For tests: take `path` as the running copy's app folder (empty: the real one), judged against
// `home` as the account's home when given.
void setTestPath(const QString &path, const QString &home = QString());

} // namespace LoginItemGate

// The trap switches of the gate's state, which only the gate's self-test touches: while set, every
// call that would reach the login service is counted instead.
void loginGateSetTrap(bool trap, int trapped);
[[nodiscard]] int loginGateTrapped();

// Turns launch at login on by itself once per computer, on the first launch from an installed copy;
// the person's later "off" always holds.
namespace LoginDefault {
inline constexpr const char *appliedKey = "login.defaultApplied";
inline constexpr const char *resultKey = "login.defaultResult";

enum class Step { wait, registerItem, leave };

// Returns at once; the work runs on a background thread.
void applyOnce();
[[nodiscard]] Step decide(bool applied, std::optional<LoginItemGate::Status> status);
int selftest(bool forceFail);
} // namespace LoginDefault

} // namespace tessel::menubar
