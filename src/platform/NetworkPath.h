#pragma once

#include <QObject>

namespace tessel {

// Whether the computer has a usable network path, as the system's reachability reports it.
// `satisfied` is true while no reachability backend is available. Main thread; the signal fires
// only on a real change. Tests hand their own subclass in.
class NetworkPath : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual bool satisfied() const;
    // Follows QNetworkInformation; one per caller, parented by it.
    [[nodiscard]] static NetworkPath *system(QObject *parent);

signals:
    void satisfiedChanged(bool satisfied);

protected:
    void setSatisfied(bool satisfied);

private:
    bool m_satisfied = true;
};

} // namespace tessel
