/*
 * Lays out one tile per theme in rows, with the column count taken from the available width.
 * heightForWidth() and place() share columnsFor() and the first tile's height, so the height a
 * layout grants matches the rows actually placed. Each resize places the tiles again.
 */
#include "menubar/settings/ThemeGrid.h"

#include "calendar/look/TesselTheme.h"
#include "menubar/settings/ThemePick.h"

#include <QResizeEvent>

namespace tessel::menubar {

ThemeGrid::ThemeGrid(const QString &selected, std::function<void(const QString &)> pick, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("themeGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const calendar::TesselTheme &theme : calendar::TesselTheme::all())
        m_picks.append(new ThemePick(theme, theme.id == selected, pick, this));
    place();
}

int ThemeGrid::columnsFor(int width)
{
    // The last column needs no gap after it, hence the added spacing. If the minimum were 200, a
    // width of 624 would give 636 / 212 = 3 columns, and 623 only 2.
    return qMax(1, (width + spacing) / (ThemePick::minimumWidth + spacing));
}

int ThemeGrid::heightForWidth(int width) const
{
    if (m_picks.isEmpty()) return 0;
    const int columns = columnsFor(width);
    // Rounds up: 7 tiles in 3 columns give 9 / 3 = 3 rows.
    const int rows = int((m_picks.size() + columns - 1) / columns);
    const int tile = m_picks.first()->sizeHint().height();
    return rows * tile + (rows - 1) * spacing;
}

QSize ThemeGrid::sizeHint() const
{
    const int width = 3 * ThemePick::minimumWidth + 2 * spacing;
    return {width, heightForWidth(width)};
}

QSize ThemeGrid::minimumSizeHint() const
{
    return {ThemePick::minimumWidth, heightForWidth(ThemePick::minimumWidth)};
}

void ThemeGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ThemeGrid::place()
{
    if (m_picks.isEmpty()) return;
    const int columns = columnsFor(width());
    const int tileWidth = qMax(ThemePick::minimumWidth, (width() - (columns - 1) * spacing) / columns);
    const int tileHeight = m_picks.first()->sizeHint().height();
    // Centred: whatever the even split leaves over goes equally to both sides.
    const int used = columns * tileWidth + (columns - 1) * spacing;
    // Clamped at 0, so a grid narrower than one tile overflows to the right only.
    const int left = qMax(0, (width() - used) / 2);
    for (int i = 0; i < m_picks.size(); ++i) {
        const int column = i % columns;
        const int row = i / columns;
        m_picks[i]->setGeometry(left + column * (tileWidth + spacing), row * (tileHeight + spacing),
                                tileWidth, tileHeight);
    }
}

} // namespace tessel::menubar
