#pragma once

#include "platform/DynamicColor.h"

#include <QFont>
#include <QLabel>

namespace tessel::calendar {

// A line of plain text in one of the weather views' text styles and a theme colour role, which follows
// the palette it sits in (light or dark, and theme switches at the next palette change). Main thread.
class WeatherLabel : public QLabel
{
    Q_OBJECT
public:
    // The design's text styles, in logical pixels.
    enum class Style { title3, headline, body, subheadline, footnote, caption, caption2 };

    WeatherLabel(const QString &text, Style style, QFont::Weight weight, const DynamicColor &role,
                 QWidget *parent = nullptr);

    [[nodiscard]] static QFont styleFont(Style style, QFont::Weight weight = QFont::Normal);
    [[nodiscard]] DynamicColor role() const { return m_role; }
    void setRole(const DynamicColor &role);

protected:
    void changeEvent(QEvent *event) override;

private:
    void tint();
    DynamicColor m_role;
};

} // namespace tessel::calendar
