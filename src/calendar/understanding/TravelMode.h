#pragma once

#include "calendar/model/Occurrence.h"
#include "platform/PositionSource.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tessel::calendar {

// How an occurrence is reached: a call (a meeting link or an online place), a walk (a place found up to
// 1200 m away), a drive (farther), or a place (not looked up yet, or not found). A real place is looked
// up once per process, one lookup at a time and 1.2 s apart, through the program's place search; the
// distance is the direct one from where the user is. No position, no lookups. One shared instance on
// the main thread; `kindsChanged` tells views a distance arrived.
class TravelMode : public QObject
{
    Q_OBJECT
public:
    enum class Kind { call, walk, drive, place };

    static constexpr double walkLimit = 1200;
    static constexpr int pauseMs = 1200;

    static TravelMode &shared();
    // The kind of the occurrence, or none without a usable place; may queue a lookup.
    [[nodiscard]] std::optional<Kind> kind(const Occurrence &occurrence);
    // The meeting service of the occurrence's call link ("zoom", "meet", "teams"), or none.
    [[nodiscard]] static std::optional<QString> provider(const Occurrence &occurrence);
    [[nodiscard]] static QString symbol(Kind kind);
    [[nodiscard]] static QString label(Kind kind);
    // Where the user is: the location service's last fix while "weather.location" is "granted", else the
    // approximate place the weather keeps ("weather.approxLat", "weather.approxLon"), else none.
    [[nodiscard]] std::optional<GeoLocation> here() const;

    // Distances in metres by trimmed place text (−1: not found), and the places waiting.
    [[nodiscard]] const QHash<QString, double> &resolved() const { return m_resolved; }
    [[nodiscard]] const QStringList &queue() const { return m_queue; }
    [[nodiscard]] bool running() const { return m_running; }

    // The location service `here` reads; the system's when none is given.
    void setPositionSource(std::shared_ptr<PositionSource> source);
    // Forgets every distance and waiting place (tests; a new launch).
    void reset();
    // Tests give occurrences their kinds by id; an empty table takes them all back.
    void setKindsForTests(const QHash<QString, Kind> &kinds) { m_kinds = kinds; }

signals:
    // A resolved place changed a kind: views that asked draw again.
    void kindsChanged();

private:
    TravelMode();
    void enqueue(const QString &place);
    void pump();

    QHash<QString, double> m_resolved;
    QStringList m_queue;
    bool m_running = false;
    bool m_pumpQueued = false;
    quint64 m_generation = 0;
    QNetworkAccessManager *m_manager;
    std::shared_ptr<PositionSource> m_position;
    QHash<QString, Kind> m_kinds;
};

} // namespace tessel::calendar
