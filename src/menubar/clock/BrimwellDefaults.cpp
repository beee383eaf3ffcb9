/*
 * Loads the defaults file whole and converts each top-level value through the Defaults store's own
 * JSON reader.
 */
#include "menubar/clock/BrimwellDefaults.h"

#include "platform/Defaults.h"
#include "platform/Paths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tessel::menubar::BrimwellDefaults {

QString filePath()
{
    return Paths::configHome() + QStringLiteral("/brimwell/defaults.json");
}

std::optional<QVariantMap> read()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    // Broken JSON parses to a null document, so it ends here just as an array does; an empty
    // object still gives an empty map.
    if (!doc.isObject()) return std::nullopt;
    QVariantMap values;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        values.insert(it.key(), Defaults::fromJson(it.value()));
    return values;
}

} // namespace tessel::menubar::BrimwellDefaults
