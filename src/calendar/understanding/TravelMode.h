#pragma once

#include "calendar/model/Occurrence.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace tessel::calendar {

// How an occurrence is reached: by a call, on foot, by car, or at a place. The least of it until
// event understanding is built: no place is resolved, so every occurrence has no kind unless a test
// set one for its id. One shared instance on the main thread.
class TravelMode : public QObject
{
    Q_OBJECT
public:
    enum class Kind { call, walk, drive, place };

    static TravelMode &shared();
    // The kind of the occurrence, or none without a usable place.
    [[nodiscard]] std::optional<Kind> kind(const Occurrence &occurrence) const;
    // The meeting service of the occurrence's call link ("zoom", "meet", "teams"), or none.
    [[nodiscard]] static std::optional<QString> provider(const Occurrence &occurrence);
    // Tests give occurrences their kinds by id; an empty table takes them all back.
    void setKindsForTests(const QHash<QString, Kind> &kinds) { m_kinds = kinds; }

signals:
    // A resolved place changed a kind: views that asked draw again.
    void kindsChanged();

private:
    TravelMode() = default;
    QHash<QString, Kind> m_kinds;
};

} // namespace tessel::calendar
