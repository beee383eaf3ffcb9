#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace tessel {

// The place of one corner toast: a frameless window that never takes the keyboard, 24 px inside the
// bottom-right corner of the primary screen's available area, gone by itself after a countdown
// (4 s) that the pointer resting on it stops and leaving it starts afresh. One toast at a time.
// Main thread.
class RKUpdateToastSlot
{
public:
    static constexpr int dismissAfterMs = 4000;
    static constexpr int inset = 24;

    explicit RKUpdateToastSlot(const QString &objectName) : m_objectName(objectName) {}

    [[nodiscard]] bool occupied() const { return m_panel != nullptr; }
    // Puts `content` into a new corner window, shows it and starts the countdown.
    void present(QWidget *content);
    // The pointer entered (stops the countdown) or left (starts it afresh).
    void hover(bool inside);
    void dismiss();
    [[nodiscard]] QWidget *panel() const { return m_panel; }
    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] bool countdownRunning() const { return m_timer && m_timer->isActive(); }
    // 0 or less puts the 4 s back.
    void setDismissAfter(int milliseconds) { m_afterMs = milliseconds > 0 ? milliseconds : dismissAfterMs; }

    // The toasts' plate: a rounded, solid raised colour with a hairline edge, light or dark by palette.
    static void paintPlate(QWidget *view);

private:
    void scheduleDismiss();

    QString m_objectName;
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_content;
    QPointer<QTimer> m_timer;
    int m_afterMs = dismissAfterMs;
};

} // namespace tessel
