#pragma once

#include "calendar/settings/SettingsText.h"

#include <QElapsedTimer>
#include <QPointF>

namespace tessel::calendar {

// The version line at the foot of the settings sheet: the text in the caption font and the muted
// colour, centred. Holding the pointer on it for at least half a second, moving no more than 10
// pixels, copies the text to the clipboard; nothing on screen changes. A shorter press, or one that
// drifts further, copies nothing. Main thread.
class SettingsVersionLine : public SettingsText
{
    Q_OBJECT
public:
    static constexpr int holdMs = 500;
    static constexpr qreal maxDrift = 10;

    explicit SettingsVersionLine(const QString &text, QWidget *parent = nullptr);

signals:
    // The text went to the clipboard.
    void copied();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void stop();

    int m_timer = 0;
    QPointF m_start;
    bool m_drifted = false;
};

} // namespace tessel::calendar
