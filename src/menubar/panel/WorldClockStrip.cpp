/*
 * Draws a heading over a grid of tiles, each of which paints two lines of text it was handed. The
 * constructor makes the tiles empty, stores the list of clocks and lets refresh fill them, so the
 * first fill and later updates take the same path. Tiles and clocks are matched by position, which
 * is why refresh turns down a list that differs from the stored one.
 */
#include "menubar/panel/WorldClockStrip.h"

#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelPaint.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessel::menubar {

namespace {
// One tile: the city with its day tag over the time there.
class WorldClockTile : public QWidget
{
public:
    WorldClockTile(QString top, QString time, QWidget *parent)
        : QWidget(parent), m_top(std::move(top)), m_time(std::move(time))
    {
        // With its width hint ignored, a tile takes the width its column gets, so long texts
        // cannot make the columns unequal.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumWidth(10);
    }
    QSize sizeHint() const override
    {
        // paintEvent places its lines by these same numbers, so both must change together: line
        // heights of 14 and 17 would give 6 + 14 + 1 + 17 + 6 = 44.
        return {100, int(6 + PanelPaint::lineHeight(topFont()) + 1 + PanelPaint::lineHeight(timeFont()) + 6)};
    }
    void setTexts(const QString &top, const QString &time)
    {
        // A refresh that changes neither text causes no repaint.
        if (top == m_top && time == m_time) return;
        m_top = top;
        m_time = time;
        update();
    }
    static QFont topFont() { return PanelPaint::font(11); }
    static QFont timeFont() { return PanelPaint::font(13, QFont::DemiBold); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        PanelPaint::roundRect(p, QRectF(rect()), 9, Theme::card(), Theme::line(), 1);
        // Leaves 9 free on both sides: a tile 100 wide has 82 for its text.
        const qreal w = width() - 18;
        const qreal th = PanelPaint::lineHeight(topFont());
        PanelPaint::line(p, QRectF(9, 6, w, th), m_top, topFont(), Theme::ink2());
        PanelPaint::line(p, QRectF(9, 6 + th + 1, w, PanelPaint::lineHeight(timeFont())), m_time, timeFont(),
                         Theme::ink());
    }

private:
    QString m_top;
    QString m_time;
};
} // namespace

WorldClockStrip::WorldClockStrip(const QList<WorldClock> &clocks, const QDateTime &now, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *heading = new QLabel(tr("WORLD CLOCKS"), this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(PanelPaint::font(10.5, QFont::Bold, 0.6));
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, Theme::accentInk());
    heading->setPalette(palette);
    heading->setContentsMargins(2, 0, 2, 0);
    column->addWidget(heading);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    for (int i = 0; i < clocks.size(); ++i) {
        auto *tile = new WorldClockTile(QString(), QString(), this);
        // Filled row by row: with three columns, index 4 lands in row 1, column 1.
        grid->addWidget(tile, i / columns, i % columns);
        m_tiles.append(tile);
    }
    column->addLayout(grid);
    // Must come before refresh, which would otherwise find another list in m_clocks, return false
    // and leave the tiles blank.
    m_clocks = clocks;
    refresh(clocks, now);
}

bool WorldClockStrip::refresh(const QList<WorldClock> &clocks, const QDateTime &now)
{
    // No tile is added or moved here, so a list of another length or order needs a new strip.
    if (clocks != m_clocks) return false;
    for (int i = 0; i < clocks.size() && i < m_tiles.size(); ++i) {
        const WorldClock &clock = clocks.at(i);
        const QString time = clock.timeText(now);
        const QString offset = clock.offsetText(now);
        // The cast holds because the constructor puts only WorldClockTile objects into m_tiles.
        auto *tile = static_cast<WorldClockTile *>(m_tiles.at(i));
        tile->setTexts(clock.city + clock.dayTag(now), time);
        tile->setToolTip(offset);
        tile->setAccessibleName(clock.city + QStringLiteral(", ") + time + QStringLiteral(", ") + offset);
    }
    return true;
}

} // namespace tessel::menubar
