#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tessel {

// The arguments of a multi-model question, with their defaults: task "classify", three seats, the
// configuration's time budget, no provider key of the user's own.
struct NimbrelAIPelluxRequest
{
    QString question;
    std::optional<QStringList> choices;
    QString task = QStringLiteral("classify");
    qint64 seats = 3;
    std::optional<double> timeout; // seconds
    std::optional<QString> userProviderKey;
};

} // namespace tessel
