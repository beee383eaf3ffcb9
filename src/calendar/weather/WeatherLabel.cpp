#include "calendar/weather/WeatherLabel.h"

#include "calendar/look/Theme.h"

#include <QEvent>

namespace tessel::calendar {

WeatherLabel::WeatherLabel(const QString &text, Style style, QFont::Weight weight, const DynamicColor &role,
                           QWidget *parent)
    : QLabel(parent), m_role(role)
{
    // Inside a button a label would take the button's text role.
    setForegroundRole(QPalette::WindowText);
    setTextFormat(Qt::PlainText);
    setText(text);
    QLabel::setFont(styleFont(style, weight));
    tint();
}

QFont WeatherLabel::styleFont(Style style, QFont::Weight weight)
{
    QFont result;
    switch (style) {
    case Style::title3:
        result = Theme::font(Theme::TextStyle::body);
        result.setPixelSize(17);
        break;
    case Style::headline:
        result = Theme::font(Theme::TextStyle::headline);
        break;
    case Style::body:
        result = Theme::font(Theme::TextStyle::body);
        break;
    case Style::subheadline:
        result = Theme::font(Theme::TextStyle::subheadline);
        break;
    case Style::footnote:
        result = Theme::font(Theme::TextStyle::footnote);
        break;
    case Style::caption:
        result = Theme::font(Theme::TextStyle::caption);
        break;
    case Style::caption2:
        result = Theme::font(Theme::TextStyle::caption);
        result.setPixelSize(10);
        break;
    }
    if (style != Style::headline || weight != QFont::Normal) result.setWeight(weight);
    return result;
}

void WeatherLabel::setRole(const DynamicColor &role)
{
    m_role = role;
    tint();
}

void WeatherLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) tint();
}

void WeatherLabel::tint()
{
    // The colour is resolved against the window colour the label inherits; its own text colour is the
    // only role it sets, so that comparison keeps working.
    const QColor colour = m_role.resolve(palette());
    if (palette().color(QPalette::WindowText) == colour) return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

} // namespace tessel::calendar
