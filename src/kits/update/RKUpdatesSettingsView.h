#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessel {

class RKUpdateModel;
class RKUpdateSwitch;

// The update kit's rows for a settings page, for the application named `appName`: the heading
// "Software Update", the master switch, the four single switches indented below it (each enabled only
// while the switches it needs are on), a ready row while an update is staged, the check row with the
// running version, and a line with the last check or the latest status sentence. Bound to
// `RKUpdateModel::shared()`, which outlives it. Main thread.
class RKUpdatesSettingsView : public QWidget
{
    Q_OBJECT
public:
    explicit RKUpdatesSettingsView(const QString &appName, QWidget *parent = nullptr);
    [[nodiscard]] QString appName() const { return m_appName; }

    [[nodiscard]] RKUpdateSwitch *masterSwitch() const { return m_master; }
    [[nodiscard]] RKUpdateSwitch *checkSwitch() const { return m_check; }
    [[nodiscard]] RKUpdateSwitch *downloadSwitch() const { return m_download; }
    [[nodiscard]] RKUpdateSwitch *installSwitch() const { return m_install; }
    [[nodiscard]] RKUpdateSwitch *silentSwitch() const { return m_silent; }
    [[nodiscard]] QWidget *readyRow() const { return m_readyRow; }
    [[nodiscard]] QLabel *readyText() const { return m_readyText; }
    [[nodiscard]] QPushButton *installButton() const { return m_installButton; }
    [[nodiscard]] QPushButton *checkButton() const { return m_checkButton; }
    [[nodiscard]] QLabel *statusLine() const { return m_statusLine; }
    [[nodiscard]] QLabel *versionLine() const { return m_version; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void applyInk();

    QString m_appName;
    RKUpdateModel &m_model;
    RKUpdateSwitch *m_master = nullptr;
    RKUpdateSwitch *m_check = nullptr;
    RKUpdateSwitch *m_download = nullptr;
    RKUpdateSwitch *m_install = nullptr;
    RKUpdateSwitch *m_silent = nullptr;
    QWidget *m_readyRow = nullptr;
    QLabel *m_readyText = nullptr;
    QPushButton *m_installButton = nullptr;
    QPushButton *m_checkButton = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_statusLine = nullptr;
};

} // namespace tessel
