#pragma once

#include "calendar/look/TesselTheme.h"

#include <QWidget>

namespace tessel::calendar {

// A small preview of one colour theme, as the settings list the themes: the ground with a card on
// it holding two ink lines and an accent pill, the now mark, the four busyness shades, and the
// theme's name. It paints the theme it was given, light or dark by its palette, whatever theme is
// active. Main thread.
class ThemeSwatch : public QWidget
{
    Q_OBJECT
public:
    explicit ThemeSwatch(const TesselTheme &theme, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {150, 118}; }
    [[nodiscard]] const TesselTheme &theme() const { return m_theme; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TesselTheme m_theme;
};

} // namespace tessel::calendar
