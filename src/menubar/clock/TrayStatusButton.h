#pragma once

#include "menubar/clock/StatusButton.h"

#include <QPointer>

class QSystemTrayIcon;

namespace tessel::menubar {

// The tray icon as the clock's button: the face becomes the icon's pixmap, the tool tip its tool tip.
// Tray icons have no accessibility channel of their own, so the accessibility text is kept here as a
// property for whoever can show it. Lives as a child of the tray icon, and goes with it.
class TrayStatusButton : public StatusButton
{
    Q_OBJECT
    Q_PROPERTY(QString accessibleText READ accessibleText NOTIFY accessibleTextChanged)
public:
    explicit TrayStatusButton(QSystemTrayIcon *tray);

    void setImage(const QImage &image) override;
    void setToolTip(const QString &text) override;
    void setAccessibleText(const QString &text) override;
    [[nodiscard]] QString accessibleText() const { return m_accessibleText; }

signals:
    void accessibleTextChanged();

private:
    QPointer<QSystemTrayIcon> m_tray;
    QString m_accessibleText;
};

} // namespace tessel::menubar
