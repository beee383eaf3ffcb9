#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessel {

// The update kit's rows for a settings page, for the application named `appName`. A least stand-in
// until the update model and its rows are built: only the check row (a button that starts a check
// the person asked for, and the running version). Main thread.
class RKUpdatesSettingsView : public QWidget
{
    Q_OBJECT
public:
    explicit RKUpdatesSettingsView(const QString &appName, QWidget *parent = nullptr);
    [[nodiscard]] QString appName() const { return m_appName; }
    [[nodiscard]] QPushButton *checkButton() const { return m_check; }

private:
    QString m_appName;
    QPushButton *m_check = nullptr;
};

} // namespace tessel
