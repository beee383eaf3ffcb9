/*
 * Copies its own text to the clipboard once a left press has been held in place long enough. The
 * press records its start point and starts a timer; a release or too long a move stops it, and the
 * timer's event makes the copy. A timer id of zero means no hold is under way, which is why stop()
 * resets it after killing the timer.
 */
#include "calendar/sheets/SettingsVersionLine.h"

#include "calendar/look/Theme.h"
#include "platform/Platform.h"

#include <QLineF>
#include <QMouseEvent>
#include <QTimerEvent>

namespace tessel::calendar {

SettingsVersionLine::SettingsVersionLine(const QString &text, QWidget *parent)
    : SettingsText(text, Theme::font(Theme::TextStyle::caption), &Theme::muted, parent)
{
    setObjectName(QStringLiteral("versionLine"));
    setAlignment(Qt::AlignCenter);
    setContentsMargins(0, 8, 0, 0);
    setAccessibleName(text);
    setAccessibleDescription(QStringLiteral("Touch and hold to copy"));
}

void SettingsVersionLine::mousePressEvent(QMouseEvent *event)
{
    SettingsText::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    stop();
    m_start = event->globalPosition();
    m_drifted = false;
    // A precise timer: the hold is measured on a steady clock.
    m_timer = startTimer(holdMs, Qt::PreciseTimer);
}

void SettingsVersionLine::mouseMoveEvent(QMouseEvent *event)
{
    SettingsText::mouseMoveEvent(event);
    // The distance is a straight line from the press: 6 across and 8 down is exactly 10, which
    // still holds.
    if (m_timer && QLineF(m_start, event->globalPosition()).length() > maxDrift) {
        m_drifted = true;
        stop();
    }
}

void SettingsVersionLine::mouseReleaseEvent(QMouseEvent *event)
{
    SettingsText::mouseReleaseEvent(event);
    // Let go before the half second: no copy.
    stop();
}

void SettingsVersionLine::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer) {
        SettingsText::timerEvent(event);
        return;
    }
    // A timer started with startTimer repeats until killed, so stopping it here makes one hold
    // give one copy.
    stop();
    if (m_drifted) return;
    Platform::copy(text());
    emit copied();
}

void SettingsVersionLine::stop()
{
    if (m_timer) killTimer(m_timer);
    m_timer = 0;
}

} // namespace tessel::calendar
