#pragma once

#include <QColor>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessel {

// Wires the update kit's user interface to the updater. Minimal for now: it keeps what the
// application adopted (the in-use test holds updates back) and writes the call to the call log.
namespace RKUpdateExperience {
struct Adopted
{
    QString appName;
    std::optional<QUrl> notesUrl;
    std::optional<QColor> accent;
    std::function<bool()> inUse;
    bool addMenu = false;
};

void adopt(const QString &appName, const std::optional<QUrl> &notesUrl, const std::optional<QColor> &accent,
           std::function<bool()> inUse, bool addMenu);
[[nodiscard]] const Adopted &adopted();
// Whether the application says it is in use now (false when it gave no test).
[[nodiscard]] bool appInUse();
} // namespace RKUpdateExperience

} // namespace tessel
