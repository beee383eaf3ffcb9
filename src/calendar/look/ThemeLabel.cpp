/*
 * Keeps a plain-text label's own palette in step with its colour role. The constructor and
 * setRole() call apply() directly, and changeEvent() calls it once QLabel has handled a palette or
 * parent change.
 */
#include "calendar/look/ThemeLabel.h"

#include <QEvent>

namespace tessel::calendar {

ThemeLabel::ThemeLabel(const QString &text, const QFont &font, const DynamicColor &role, QWidget *parent)
    : QLabel(parent), m_role(role)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setForegroundRole(QPalette::WindowText);
    apply();
}

void ThemeLabel::setRole(const DynamicColor &role)
{
    m_role = role;
    apply();
}

void ThemeLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) apply();
}

void ThemeLabel::apply()
{
    const QColor wanted = m_role.resolve(palette());
    // This return ends the recursion: setPalette() raises PaletteChange, which leads back here
    // through changeEvent().
    if (palette().color(QPalette::WindowText) == wanted && palette().color(QPalette::Text) == wanted) return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, wanted);
    p.setColor(QPalette::Text, wanted);
    setPalette(p);
}

} // namespace tessel::calendar
