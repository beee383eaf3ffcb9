#pragma once

#include <QMutex>
#include <QNetworkInformation>
#include <QObject>
#include <QString>

namespace tessel {

// The current network type for diagnostics bundles ("wifi", "ethernet", "cellular", "other",
// "offline", with " expensive" on a metered link), kept up to date from QNetworkInformation once
// `start()` has run on the main thread. "unknown" before the first report and where no network
// backend is available. `type()` may be read from any thread.
class DiagNet : public QObject
{
    Q_OBJECT
public:
    static DiagNet &shared();

    void start();
    [[nodiscard]] QString type() const;

    // The type word for a reachability, a transport medium and the metered flag.
    [[nodiscard]] static QString typeFor(QNetworkInformation::Reachability reachability,
                                         QNetworkInformation::TransportMedium medium, bool metered);

private:
    DiagNet() = default;
    void update();

    mutable QMutex m_lock;
    QString m_type = QStringLiteral("unknown");
    bool m_started = false;
};

} // namespace tessel
