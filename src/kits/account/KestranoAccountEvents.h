#pragma once

#include <QObject>

namespace tessel {

// Carries the account-change notice of the account kit. It lives on the main thread; the notice is
// queued there after the kit's lock is released and carries nothing: observers read the accessors.
class KestranoAccountEvents : public QObject
{
    Q_OBJECT
public:
    static KestranoAccountEvents &shared();
signals:
    void accountDidChange();

private:
    KestranoAccountEvents() = default;
};

} // namespace tessel
