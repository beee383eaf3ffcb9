#pragma once

#include <QObject>
#include <QString>

namespace tessel {

// Listens on the session bus for the request of a background check: the signal "CheckForUpdates" on
// path "/com/kestrano/rkupdate", interface "com.kestrano.rkupdate", carrying the notification name
// "rkupdate.<appKey>.checkForUpdates"; other names are ignored. Made by `RKUpdate::start` on the main
// thread and kept until the process ends (or a test stops the kit).
class RKUpdateNotificationListener : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *path = "/com/kestrano/rkupdate";
    static constexpr const char *interface = "com.kestrano.rkupdate";
    static constexpr const char *member = "CheckForUpdates";

    explicit RKUpdateNotificationListener(QObject *parent = nullptr);
    ~RKUpdateNotificationListener() override;
    [[nodiscard]] bool listening() const { return m_listening; }

public slots:
    void checkForUpdates(const QString &name);

private:
    bool m_listening = false;
};

} // namespace tessel
