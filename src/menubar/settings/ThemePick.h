#pragma once

#include "calendar/look/TesselTheme.h"

#include <QAbstractButton>

#include <functional>

namespace tessel::calendar {
class ThemeSwatch;
}

namespace tessel::menubar {

// One theme of the Appearance page's grid: the theme's swatch (its own colours, light or dark by the
// window's palette) over a caption with its blurb and, when it is the chosen theme, a check mark, all
// on a rounded tile that takes the click. The tile is the palette's soft accent with a 2-point accent
// border when selected, else the raised colour at half strength with a hairline. A click (or Space)
// calls `pick` with the theme's id; the owner stores it. Main thread.
class ThemePick : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int minimumWidth = 160;

    ThemePick(const calendar::TesselTheme &theme, bool selected, std::function<void(const QString &)> pick,
              QWidget *parent = nullptr);
    [[nodiscard]] const calendar::TesselTheme &theme() const { return m_theme; }
    [[nodiscard]] bool selected() const { return m_selected; }
    [[nodiscard]] calendar::ThemeSwatch *swatch() const { return m_swatch; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QRectF captionRect() const;

    calendar::TesselTheme m_theme;
    bool m_selected;
    calendar::ThemeSwatch *m_swatch = nullptr;
};

} // namespace tessel::menubar
