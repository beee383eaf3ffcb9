#include "calendar/shell/TesselCalendarWindow.h"

#include "platform/CallLog.h"

#include <QPainter>

namespace tessel::calendar {

TesselCalendarWindow::TesselCalendarWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TesselCalendarWindow"));
    CallLog::note(QStringLiteral("TesselCalendarWindow.init"));
}

void TesselCalendarWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = palette().color(QPalette::WindowText);
    ink.setAlphaF(0.45);
    painter.setPen(ink);
    QFont font = painter.font();
    font.setPointSizeF(15);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Calendar"));
}

} // namespace tessel::calendar
