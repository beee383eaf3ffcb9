#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class QJSEngine;

namespace tessel {

// The URL facility of a rules context: our own RFC 3986 splitter behind the native `__tcParseURL`
// and a small `URL` constructor written on top of it. Each engine installs it into its own context
// before the rules load; the parser itself is pure and thread-free.
namespace UrlFacility {

// The eight component texts ("protocol", "username", "password", "hostname", "port", "pathname",
// "search", "hash") of an absolute address, or nothing when the text is not one.
[[nodiscard]] std::optional<QVariantMap> parse(const QString &text);

// Binds `__tcParseURL` in the engine's global scope and evaluates the `URL` constructor there
// (which defines `URL` only when the context has none).
void install(QJSEngine &engine);

// The constructor script that `install` evaluates.
[[nodiscard]] QString polyfillScript();

// The native half of `__tcParseURL`, owned by the engine it is installed into. A script-side
// wrapper turns an invalid answer into `undefined`, so the global never throws.
class Parser : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QVariant parse(const QString &text) const;
};

} // namespace UrlFacility

} // namespace tessel
