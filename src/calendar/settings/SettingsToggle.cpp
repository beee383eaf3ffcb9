/*
 * Connects a check box to a callback and adds an outline to the style's own drawing. The base
 * class paints first, and the rim is then laid over the indicator.
 */
#include "calendar/settings/SettingsToggle.h"

#include "calendar/look/Theme.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace tessel::calendar {

SettingsToggle::SettingsToggle(const QString &title, bool isOn, std::function<void(bool)> setOn,
                               QWidget *parent)
    : QCheckBox(title, parent)
{
    setObjectName(QStringLiteral("settingsToggle"));
    setMinimumHeight(minimumRowHeight);
    setFont(Theme::font(Theme::TextStyle::body));
    // Set before the signal is connected, so showing the initial state is not reported as a flip.
    setChecked(isOn);
    connect(this, &QCheckBox::toggled, this, [setOn](bool on) {
        if (setOn) setOn(on);
    });
}

void SettingsToggle::paintEvent(QPaintEvent *event)
{
    QCheckBox::paintEvent(event);
    QStyleOptionButton option;
    // The same option the base class fills for its own drawing, so the style returns the rectangle
    // where the box really is.
    initStyleOption(&option);
    const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::muted().resolve(palette()), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel of inset puts the 1-wide pen on whole pixels inside the box.
    painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}

bool SettingsToggle::hitButton(const QPoint &pos) const
{
    // The button asks this on press, move and release, so a press may wander within the row and
    // still count.
    return rect().contains(pos);
}

} // namespace tessel::calendar
