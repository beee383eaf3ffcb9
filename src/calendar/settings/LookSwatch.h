#pragma once

#include "calendar/look/TesselTheme.h"

#include <QAbstractButton>

namespace tessel::calendar {

// One theme of the settings sheet's Look card: a 38 by 30 tile of the theme's ground with its line
// as a border and two dots (its accent and its now colour) in the corner, then the theme's name and
// one line of its blurb, and a check mark when it is the chosen theme; on a rounded tile of the
// active theme's soft accent when chosen, else its raised colour. The tile's colours follow the
// window's light or dark palette. A click anywhere on it emits `clicked`. Main thread.
class LookSwatch : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int minimumWidth = 150;
    static constexpr int minimumTileHeight = 48;

    LookSwatch(const TesselTheme &theme, bool selected, QWidget *parent = nullptr);
    [[nodiscard]] const TesselTheme &theme() const { return m_theme; }
    [[nodiscard]] bool selected() const { return m_selected; }
    [[nodiscard]] QSize sizeHint() const override;
    // The grid decides the width from its columns; the tile only asks for its height.
    [[nodiscard]] QSize minimumSizeHint() const override { return {minimumTileHeight, minimumTileHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TesselTheme m_theme;
    bool m_selected;
};

} // namespace tessel::calendar
