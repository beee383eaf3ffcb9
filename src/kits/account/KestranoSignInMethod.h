#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tessel {

// The ways a person signs in to the maker's account, in the order they are offered. The browser
// sign-in passes one to the hub as a query hint; the chooser lists them and marks the last-used one.
enum class KestranoSignInMethod { link, google, apple, passkey, password };

namespace KestranoSignInMethods {
using QueryItem = QPair<QString, QString>;

// Every method in declaration order.
[[nodiscard]] QList<KestranoSignInMethod> allCases();
[[nodiscard]] QString text(KestranoSignInMethod method);
// Exact raw values only: "Apple" is no method.
[[nodiscard]] std::optional<KestranoSignInMethod> fromText(const QString &text);
[[nodiscard]] QString title(KestranoSignInMethod method);
[[nodiscard]] QString subtitle(KestranoSignInMethod method);
// The authorize query items that hint the hub towards this method (none for a passkey).
[[nodiscard]] QList<QueryItem> hubHint(KestranoSignInMethod method);
// The methods to show: the fixed order, filtered to `available`, with `last` first when available.
[[nodiscard]] QList<KestranoSignInMethod> ordered(std::optional<KestranoSignInMethod> last,
                                                  const QList<KestranoSignInMethod> &available = allCases());
} // namespace KestranoSignInMethods

} // namespace tessel
