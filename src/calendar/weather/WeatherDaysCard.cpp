/*
 * Builds a sideways row of day cells once, in the constructor, from the forecast's list. Each
 * day's start is turned into a calendar date in the system zone, and that date decides both the
 * "Today" name and the picked cell. The finished row goes into the base card's scroller, and a
 * queued call then scrolls to the picked cell. Nothing is updated afterwards, so new data or a new
 * day needs a new card.
 */
#include "calendar/weather/WeatherDaysCard.h"

#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/model/ReferenceDate.h"
#include "calendar/weather/WeatherFormat.h"
#include "calendar/weather/WeatherGlyph.h"
#include "calendar/weather/WeatherLabel.h"
#include "platform/LocaleDates.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
// One day's cell, on the accent's soft colour when it is the sheet's day.
class DaysCardCell : public QWidget
{
public:
    DaysCardCell(bool picked, QWidget *parent) : QWidget(parent), m_picked(picked) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An unpicked cell paints nothing, which leaves the card's own colour visible.
        if (!m_picked) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accentSoft().resolve(palette()));
        painter.drawRoundedRect(rect(), 12, 12);
    }

private:
    bool m_picked;
};

WeatherLabel *daysCardLabel(const QString &text, WeatherLabel::Style style, QFont::Weight weight,
                            const DynamicColor &role, QWidget *parent)
{
    auto *label = new WeatherLabel(text, style, weight, role, parent);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}
} // namespace

WeatherDaysCard::WeatherDaysCard(const QList<WeatherDay> &days, const QDateTime &picked, const QDateTime &now,
                                 QWidget *parent)
    : WeatherCard(Theme::radius, 14, parent)
{
    QVBoxLayout *stack = titled(QStringLiteral("Ten days"));
    auto *strip = new QWidget(this);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    // With the cell width of 60, a cell starts every 66 pixels: ten cells take 10 * 60 + 9 * 6 =
    // 654, and the one at index 7 starts at 462.
    row->setSpacing(6);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Both moments are reduced to dates in the same zone as the cells, so the time of day plays no
    // part in the comparisons.
    const QDate today = now.toTimeZone(zone).date();
    const QDate pickedDay = picked.toTimeZone(zone).date();
    const QLocale locale;
    for (const WeatherDay &day : days) {
        const QDateTime start = ReferenceDate::date(day.day);
        const QDate date = start.toTimeZone(zone).date();
        const bool isPicked = date == pickedDay;
        // `m_cells` is raised at the end of the loop body, so here it is still this cell's index.
        // Should two entries fall on the picked date, both are tinted, but the index and the
        // scroll target stay with the first.
        if (isPicked && m_picked < 0) m_picked = m_cells;
        auto *cell = new DaysCardCell(isPicked, strip);
        if (isPicked && !m_pickedCell) m_pickedCell = cell;
        cell->setFixedWidth(cellWidth);
        cell->setAccessibleName(Format::weekday(date) + QStringLiteral(", ") + WeatherFormat::spoken(day));
        auto *lines = new QVBoxLayout(cell);
        lines->setContentsMargins(0, 8, 0, 8);
        lines->setSpacing(6);
        const QString name =
            date == today ? QStringLiteral("Today") : locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
        lines->addWidget(daysCardLabel(name, WeatherLabel::Style::caption, QFont::Bold,
                                       isPicked ? Theme::accentInk() : Theme::ink(), cell));
        lines->addWidget(daysCardLabel(LocaleDates::formatSkeleton(start, QStringLiteral("MMMd"), zone),
                                       WeatherLabel::Style::caption2, QFont::Normal, Theme::muted(), cell));
        auto *symbol = new WeatherGlyph(day.symbol, 20, WeatherGlyph::Mode::weather, cell);
        symbol->setBox({cellWidth, 28});
        lines->addWidget(symbol);
        lines->addWidget(daysCardLabel(WeatherFormat::temp(day.high), WeatherLabel::Style::subheadline,
                                       QFont::DemiBold, Theme::ink(), cell));
        lines->addWidget(daysCardLabel(WeatherFormat::temp(day.low), WeatherLabel::Style::caption,
                                       QFont::Normal, Theme::muted(), cell));
        row->addWidget(cell);
        ++m_cells;
    }
    m_scroll = sideways(stack, strip);
    // The sheet's own day is in view when the card opens, also when it lies past the first cells.
    QTimer::singleShot(0, m_scroll, [scroll = m_scroll, cell = QPointer<QWidget>(m_pickedCell)] {
        if (cell) scroll->ensureWidgetVisible(cell, 0, 0);
    });
}

} // namespace tessel::calendar
