#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <exception>
#include <utility>

namespace tessel {

// Small utilities the install side shares: running a tool, the sentence people read for a failed
// update, and the name of the app being updated.
namespace RKUpdate {

// Runs `tool` with `arguments` and waits for it (at most `timeoutMs`; a tool still running then is
// killed and counts as failed). Gives whether it exited with status 0, and its standard output and
// error together as UTF-8. A tool that cannot be started gives (false, "").
[[nodiscard]] std::pair<bool, QString> run(const QString &tool, const QStringList &arguments,
                                           int timeoutMs = 120000,
                                           const QProcessEnvironment &environment = QProcessEnvironment());
// The exit status of such a run: -1 when the tool did not start, was killed or crashed.
[[nodiscard]] int runStatus(const QString &tool, const QStringList &arguments, int timeoutMs,
                            const QProcessEnvironment &environment);
// One sentence for people about a failed update.
[[nodiscard]] QString plainFailure(const std::exception &error);
// The target app folder's display name: its manifest's "CFBundleName", else the folder's name, else
// "the app".
[[nodiscard]] QString appDisplayName();
// A value of an app folder's manifest.json; empty when missing or not text.
[[nodiscard]] QString manifestValue(const QString &folder, const QString &key);

} // namespace RKUpdate

} // namespace tessel
