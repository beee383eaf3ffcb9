#pragma once

#include <QObject>

class QDBusServiceWatcher;

namespace tessel::menubar {

// Follows Brimwell on the session bus for the clock hand-off: its bus name coming and going, and its
// own ownerChanged announcements (ours and any other sender's are not heard). One shared instance on
// the main thread, made by the first watch and kept for the process.
class BrimwellWatch : public QObject
{
    Q_OBJECT
public:
    static BrimwellWatch &shared();

signals:
    void brimwellChanged();

private slots:
    void onOwnerChanged(const QString &sender);

private:
    BrimwellWatch();
    QDBusServiceWatcher *m_names = nullptr;
};

} // namespace tessel::menubar
