#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessel {

class RKUpdateSwitch;

// The update switches as a panel, for a host that wants them in a window rather than a menu: the
// master switch, the four single switches, "Check for Updates Now" and a status label that shows the
// running version, then each status sentence the updater reports. Dependent switches grey out while
// the switches they need are off. Main thread.
class RKUpdateControls : public QWidget
{
    Q_OBJECT
public:
    explicit RKUpdateControls(const QString &appName, QWidget *parent = nullptr);

    [[nodiscard]] RKUpdateSwitch *master() const { return m_master; }
    [[nodiscard]] RKUpdateSwitch *check() const { return m_check; }
    [[nodiscard]] RKUpdateSwitch *download() const { return m_download; }
    [[nodiscard]] RKUpdateSwitch *install() const { return m_install; }
    [[nodiscard]] RKUpdateSwitch *silent() const { return m_silent; }
    [[nodiscard]] QLabel *status() const { return m_status; }
    [[nodiscard]] QPushButton *checkButton() const { return m_checkButton; }
    [[nodiscard]] QString appName() const { return m_appName; }

    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    void masterToggled();
    void anyToggled();

    RKUpdateSwitch *m_master = nullptr;
    RKUpdateSwitch *m_check = nullptr;
    RKUpdateSwitch *m_download = nullptr;
    RKUpdateSwitch *m_install = nullptr;
    RKUpdateSwitch *m_silent = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_checkButton = nullptr;
    QString m_appName;
};

} // namespace tessel
