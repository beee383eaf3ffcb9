/*
 * Draws and sizes one tab of the settings bar from fixed paddings and the measured title. The size
 * hints and paintEvent use the same constants, so a change to one of them moves both the reserved
 * room and the drawing. The checked state picks the colours and the title's weight, while
 * measuring always assumes the heavier weight.
 */
#include "menubar/settings/SettingsTabButton.h"

#include "menubar/kit/FocusRing.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Theme.h"
#include "menubar/kit/TintedSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace tessel::menubar {

namespace {
// The bundled symbols keep a margin inside their square; drawn in the 22-point frame their glyph is
// as tall as an 18-point symbol.
constexpr qreal tabSymbolPoints = 22;
constexpr int tabSymbolFrame = 22;
constexpr int tabLabelGap = 4;
constexpr qreal tabTitlePoints = 11.5;
constexpr int tabPadX = 4;
constexpr int tabPadY = 7;
constexpr qreal tabCorner = 9;

QString tabSymbolPath(SettingsTab tab)
{
    return QStringLiteral(":/icons/settings/") + SettingsTabs::symbol(tab) + QStringLiteral(".svg");
}
} // namespace

SettingsTabButton::SettingsTabButton(SettingsTab tab, QWidget *parent) : QAbstractButton(parent), m_tab(tab)
{
    setText(SettingsTabs::title(tab));
    setAccessibleName(SettingsTabs::title(tab));
    setToolTip(tooltipFor(tab));
    setCheckable(true);
    // Focus comes by the Tab key and not by a click, so clicking a tab leaves the keyboard focus
    // where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("tab.") + SettingsTabs::title(tab));
}

QString SettingsTabButton::tooltipFor(SettingsTab tab)
{
    // The digit comes from the bar order: events is third, so its tooltip reads "Events (Ctrl+3)".
    return SettingsTabs::title(tab) + QStringLiteral(" (Ctrl+") +
           QString::number(SettingsTabs::position(tab)) + QLatin1Char(')');
}

QFont SettingsTabButton::titleFont(bool selected) const
{
    return KitLabel::fontFor(*this, tabTitlePoints, selected ? QFont::DemiBold : QFont::Normal);
}

int SettingsTabButton::titleWidth() const
{
    // The semibold width, so selecting a tab never changes the bar's layout.
    return QFontMetrics(titleFont(true)).horizontalAdvance(text());
}

QSize SettingsTabButton::sizeHint() const
{
    // Fixed parts add up to 7 + 22 + 4 + 7 = 40, plus the semibold font's line height.
    const int height =
        tabPadY + tabSymbolFrame + tabLabelGap + QFontMetrics(titleFont(true)).height() + tabPadY;
    // A title 50 wide is raised to 72 and gives 80 with both paddings; one 90 wide gives 98.
    return {std::max(minLabelWidth, titleWidth()) + 2 * tabPadX, height};
}

QSize SettingsTabButton::minimumSizeHint() const
{
    // Leaves out the 72 floor, so a crowded layout can squeeze the button down to its title and
    // padding.
    return {titleWidth() + 2 * tabPadX, sizeHint().height()};
}

void SettingsTabButton::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const QRectF area(rect());
    if (selected) {
        QPainterPath ground;
        ground.addRoundedRect(area, tabCorner, tabCorner);
        painter.fillPath(ground, Theme::accentSoft());
    }
    const QColor ink = selected ? Theme::accentInk() : Theme::ink2();
    // The symbol band runs from 7 to 29 below the top, which puts the title's top at 33.
    const QRectF symbol(area.left(), area.top() + tabPadY, area.width(), tabSymbolFrame);
    TintedSymbol::draw(painter, tabSymbolPath(m_tab), symbol, tabSymbolPoints, ink);
    const QFont font = titleFont(selected);
    painter.setFont(font);
    painter.setPen(ink);
    const QRectF title(area.left() + tabPadX, symbol.bottom() + tabLabelGap, area.width() - 2 * tabPadX,
                       QFontMetrics(font).height());
    painter.drawText(title, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text());
    FocusRing::paint(painter, *this, area, tabCorner);
}

} // namespace tessel::menubar
