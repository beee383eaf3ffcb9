/*
 * Paints the header from right to left: the weather text and symbol take their widths first, and
 * the title gets what remains. The title and weather fonts come from shared functions, so
 * textHeight measures the same fonts that are drawn.
 */
#include "menubar/panel/PanelDayHeader.h"

#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelPaint.h"
#include "menubar/panel/PanelSymbols.h"

#include <QPainter>

#include <cmath>

namespace tessel::menubar {

namespace {
QFont panelDayHeaderTitleFont()
{
    return PanelPaint::font(10.5, QFont::Bold, 0.6);
}
QFont panelDayHeaderWeatherFont()
{
    return PanelPaint::font(11.5);
}
} // namespace

PanelDayHeader::PanelDayHeader(QString title, std::optional<calendar::TesselCalendarPrefs::Weather> weather,
                               int hintHeight, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_weather(std::move(weather)), m_hintHeight(hintHeight)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelDayHeader::set(const QString &title,
                         const std::optional<calendar::TesselCalendarPrefs::Weather> &weather)
{
    // The size hint depends on neither value, so a change needs a repaint but no new layout.
    if (title == m_title && weather == m_weather) return;
    m_title = title;
    m_weather = weather;
    update();
}

int PanelDayHeader::textHeight()
{
    return int(std::ceil(std::max(PanelPaint::lineHeight(panelDayHeaderTitleFont()),
                                  PanelPaint::lineHeight(panelDayHeaderWeatherFont()))));
}

void PanelDayHeader::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    qreal right = width() - 2;
    if (m_weather) {
        const QFont f = panelDayHeaderWeatherFont();
        // The extra pixel keeps rounding from eliding the text. At a width of 352 with w at 60,
        // the text spans 290 to 350, the symbol 271 to 284 and the title 2 to 265.
        const qreal w = PanelPaint::textWidth(m_weather->text, f) + 1;
        PanelPaint::line(p, QRectF(right - w, 0, w, height()), m_weather->text, f, Theme::ink2());
        right -= w + 6;
        PanelSymbols::drawInColour(p, m_weather->symbol, QRectF(right - 13, 0, 13, height()), 12);
        right -= 13 + 6;
    }
    // In a very narrow header the title's width stops at 0 instead of turning negative.
    PanelPaint::line(p, QRectF(2, 0, std::max<qreal>(0, right - 2), height()), m_title,
                     panelDayHeaderTitleFont(), Theme::accentInk());
}

} // namespace tessel::menubar
