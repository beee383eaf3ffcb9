/*
 * Paints one day's header title in a wide or a compact form and seats a weather widget in the wide
 * one. The look is given at construction and render picks the form from it, measuring the texts
 * anew on each paint. The weather widget exists only in the wide form with a forecast, and is
 * placed whenever the cell is resized. idealHeight adds up the same font, padding and number frame
 * that paintWide draws with, so a change to one has to be made in the other.
 */
#include "calendar/grids/DayHeaderCell.h"

#include "calendar/grids/GridText.h"
#include "calendar/grids/HeaderWeather.h"
#include "calendar/look/Format.h"
#include "calendar/look/TesselType.h"
#include "calendar/look/Theme.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
constexpr double cellPadX = 8;
constexpr double cellPadY = 6;
constexpr double cellWeekdayPixels = 11;
constexpr double cellNumberPixels = 24;
constexpr double cellNumberFrame = 34;
constexpr double cellCompactLead = 6;
constexpr double cellCompactSpacing = 6;

QFont cellWeekdayFont()
{
    QFont f = GridText::sized(cellWeekdayPixels, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

QFont cellCompactNumberFont()
{
    return TesselType::apply(TesselType::Design::rounded,
                             GridText::font(Theme::TextStyle::title3, QFont::DemiBold));
}
} // namespace

DayHeaderCell::DayHeaderCell(const Look &look, std::function<void(const QDate &)> onWeather, QWidget *parent)
    : PaintedCell(parent), m_look(look)
{
    setAccessibleName(Format::fullDate(look.day));
    // In the other cases m_weather stays null, which resizeEvent checks for, and the callback is
    // not kept.
    if (!look.compact && look.weather)
        m_weather = new HeaderWeather(look.day, *look.weather, std::move(onWeather), this);
}

QString DayHeaderCell::weekday(const QDate &day)
{
    // QDate and QLocale both count the days from 1 for Monday to 7 for Sunday, so the number
    // passes straight through.
    return QLocale().dayName(day.dayOfWeek(), QLocale::ShortFormat).toUpper();
}

int DayHeaderCell::idealHeight(bool compact)
{
    if (compact) return compactMinimumHeight;
    const double weekdayLine = QFontMetricsF(cellWeekdayFont()).height();
    // The fixed parts add up to 47, so a weekday line of 13 asks for 60; the minimum of 54 decides
    // only when the line is lower than 7.
    return std::max(wideMinimumHeight,
                    int(std::ceil(cellPadY + weekdayLine + 1 + cellNumberFrame + cellPadY)));
}

void DayHeaderCell::resizeEvent(QResizeEvent *event)
{
    PaintedCell::resizeEvent(event);
    if (!m_weather) return;
    const QSize s = m_weather->sizeHint();
    // Seated from the right edge at its hinted size: in a cell 150 wide, a hint of 40 starts at
    // 150 - 8 - 40 = 102.
    m_weather->setGeometry(int(width() - cellPadX - s.width()), int(cellPadY), s.width(), s.height());
}

void DayHeaderCell::render(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_look.compact)
        paintCompact(painter);
    else
        paintWide(painter);
}

void DayHeaderCell::paintWide(QPainter &painter) const
{
    const QPalette &p = palette();
    painter.fillRect(rect(), m_look.tint.resolve(p));
    painter.fillRect(QRectF(0, 0, 1, height()), Theme::line().resolve(p));
    const QFont weekdayFont = cellWeekdayFont();
    const double weekdayLine = QFontMetricsF(weekdayFont).height();
    // A marked day's frame starts 4 further left, at 4 instead of 8, while the weekday above keeps
    // its place.
    const double lead = cellPadX + (m_look.today || m_look.focused ? -4 : 0);
    QColor weekdayColor = Theme::muted().resolve(p);
    // Today is tested first here and below, so a day that is both today and focused gets the
    // filled mark and no ring.
    if (m_look.today)
        weekdayColor = Theme::todayInk().resolve(p);
    else if (m_look.focused)
        weekdayColor = Theme::accentInk().resolve(p);
    painter.setPen(weekdayColor);
    painter.setFont(weekdayFont);
    painter.drawText(QRectF(cellPadX, cellPadY, width() - 2 * cellPadX, weekdayLine),
                     Qt::AlignLeft | Qt::AlignVCenter, weekday(m_look.day));
    const QString number = QString::number(m_look.day.day());
    const QFont numberFont = GridText::sized(cellNumberPixels, QFont::DemiBold);
    // At the minimum the frame is 34 by 34 and its corner radius of 17 makes a circle; digits 30
    // wide stretch it to 36, a short capsule.
    const double numberWidth = std::max(cellNumberFrame, GridText::fixedDigitsWidth(number, numberFont) + 6);
    const QRectF frame(lead, cellPadY + weekdayLine + 1, numberWidth, cellNumberFrame);
    QColor numberColor = Theme::ink().resolve(p);
    if (m_look.today) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::today().resolve(p));
        painter.drawRoundedRect(frame, cellNumberFrame / 2, cellNumberFrame / 2);
        numberColor = Qt::white;
    } else if (m_look.focused) {
        painter.setPen(QPen(Theme::accent().resolve(p), 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path, so insetting the path by 1 keeps the ring's
        // outer edge on the frame; the radius shrinks by the same 1.
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), cellNumberFrame / 2 - 1,
                                cellNumberFrame / 2 - 1);
        numberColor = Theme::accentInk().resolve(p);
    }
    // Needed after the today branch, which turned the pen off to fill the circle.
    painter.setPen(numberColor);
    GridText::drawFixedDigits(painter, number, frame, Qt::AlignHCenter, numberFont);
}

void DayHeaderCell::paintCompact(QPainter &painter) const
{
    const QPalette &p = palette();
    const QString day = weekday(m_look.day);
    const QString number = QString::number(m_look.day.day());
    QFont dayFont = GridText::font(Theme::TextStyle::caption, QFont::Bold);
    QFont numberFont = cellCompactNumberFont();
    // Only today's number has a capsule, so only then are 8 points on each side counted in the
    // fit.
    const double capsulePad = m_look.today ? 8 : 0;
    const double room = width() - cellCompactLead - 2;
    // The cell keeps to one line, shrinking both texts to 70 % before they are cut.
    double scale = 1;
    // Scales from 1 down to 0.75 are measured in steps of 0.05. If none fits, the loop ends at
    // about 0.7 and that scale is used unmeasured. Each round scales the original fonts, so
    // rounding does not pile up.
    for (; scale > 0.7; scale -= 0.05) {
        QFont d = dayFont;
        d.setPixelSize(std::max(1, int(std::lround(dayFont.pixelSize() * scale))));
        QFont n = numberFont;
        n.setPixelSize(std::max(1, int(std::lround(numberFont.pixelSize() * scale))));
        const double need = QFontMetricsF(d).horizontalAdvance(day) + cellCompactSpacing +
                            GridText::fixedDigitsWidth(number, n) + 2 * capsulePad;
        if (need <= room) break;
    }
    // The same rounding as in the loop, so the fonts drawn are the ones that were measured.
    dayFont.setPixelSize(std::max(1, int(std::lround(dayFont.pixelSize() * scale))));
    numberFont.setPixelSize(std::max(1, int(std::lround(numberFont.pixelSize() * scale))));
    const double dayWidth = QFontMetricsF(dayFont).horizontalAdvance(day);
    painter.setFont(dayFont);
    painter.setPen(m_look.today ? Theme::todayInk().resolve(p) : Theme::muted().resolve(p));
    painter.drawText(QRectF(cellCompactLead, 0, dayWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     day);
    const double numberWidth = GridText::fixedDigitsWidth(number, numberFont);
    const double numberLine = QFontMetricsF(numberFont).height();
    const double x = cellCompactLead + dayWidth + cellCompactSpacing;
    QRectF box(x, (height() - numberLine) / 2, numberWidth + 2 * capsulePad, numberLine);
    if (m_look.today) {
        // The capsule is 2 taller than the text at top and bottom, a line of 20 giving 24 with a
        // radius of 12; the number is still centred in the unchanged box.
        const QRectF capsule = box.adjusted(0, -2, 0, 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::today().resolve(p));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setPen(Qt::white);
    } else {
        painter.setPen(Theme::ink().resolve(p));
    }
    GridText::drawFixedDigits(painter, number, box, Qt::AlignHCenter, numberFont);
}

} // namespace tessel::calendar
