/*
 * Paints a label's text itself instead of leaving it to QLabel, asking the stored role function
 * for the colour at each paint.
 */
#include "calendar/settings/SettingsText.h"

#include <QPainter>

namespace tessel::calendar {

SettingsText::SettingsText(const QString &text, const QFont &font, std::function<DynamicColor()> role,
                           QWidget *parent)
    : QLabel(text, parent), m_role(std::move(role))
{
    setTextFormat(Qt::PlainText);
    setFont(font);
}

void SettingsText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(roleColor());
    // Alignment and wrapping share one flags argument in drawText, so the label's own settings
    // still apply.
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    painter.drawText(contentsRect(), flags, shownText());
}

QString SettingsText::shownText() const
{
    // Wrapped text is returned whole, because eliding would shorten it to a single line's width.
    if (wordWrap()) return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

} // namespace tessel::calendar
