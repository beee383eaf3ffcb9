/*
 * Lays out and paints a one-line day title beside a weather chip. On each resize or weather change
 * the room left by the chip is worked out, the first candidate line that fits is chosen and its
 * index is kept for painting. Text and chip share one baseline, which also fixes the height. The
 * measuring code and the painting code count the same gaps, so a change to one needs the same
 * change in the other.
 */
#include "calendar/home/DayHeader.h"

#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/weather/DayWeatherChip.h"
#include "calendar/weather/WeatherStore.h"
#include "platform/Clock.h"
#include "platform/LocaleDates.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
QFont dayHeaderWeekdayFont(qreal size)
{
    return Theme::display(size, Theme::TextStyle::title2);
}
QFont dayHeaderDateFont()
{
    return Theme::font(Theme::TextStyle::subheadline);
}
QFont dayHeaderWordFont()
{
    QFont font = Theme::font(Theme::TextStyle::caption, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}
} // namespace

DayHeader::DayHeader(const AgendaDay &day, WeatherAction onWeather, QWidget *parent)
    : QWidget(parent), m_day(day), m_relative(Format::relative(day.day, Clock::now())),
      m_chip(new DayWeatherChip(day.day, std::move(onWeather), this))
{
    setObjectName(QStringLiteral("DayHeader"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height comes from heightForWidth(), so the policy has to announce it for layouts to ask.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    AccessibleRole::set(this, QAccessible::Heading);
    const QDate date = day.day.date();
    QStringList label{Format::weekday(date), Format::monthDay(date)};
    if (m_relative) label << *m_relative;
    setAccessibleName(label.join(QStringLiteral(", ")));
    // The chip rereads the store first (it connected first); then the title makes room for it or
    // takes back the room it left.
    connect(&WeatherStore::shared(), &WeatherStore::changed, this, [this] {
        updateGeometry();
        // New weather can change the chip's width while the header keeps its size, in which case
        // Qt sends no resize event. The handler ignores its argument, so null is fine here.
        resizeEvent(nullptr);
        update();
    });
}

QList<DayHeader::Candidate> DayHeader::candidates() const
{
    const QDate date = m_day.day.date();
    const QString shortDate =
        LocaleDates::formatSkeleton(m_day.day, QStringLiteral("MMMd"), QTimeZone::systemTimeZone());
    // Order matters: candidateFor() takes the first that fits, so the fullest line comes first and
    // the barest last.
    return {Candidate{24, Format::monthDay(date)}, Candidate{24, shortDate}, Candidate{21, shortDate},
            Candidate{21, std::nullopt}};
}

QString DayHeader::relativeWord() const
{
    return m_relative ? m_relative->toUpper() : QString();
}

DynamicColor DayHeader::wordRole() const
{
    return m_day.isToday ? Theme::todayInk() : Theme::accent();
}

qreal DayHeader::idealWidth(const Candidate &candidate) const
{
    qreal width = QFontMetricsF(dayHeaderWeekdayFont(candidate.weekdaySize))
                      .horizontalAdvance(Format::weekday(m_day.day.date()));
    if (candidate.date)
        width += spacing + QFontMetricsF(dayHeaderDateFont()).horizontalAdvance(*candidate.date);
    // The gap before the word is counted even when there is no word. With a date and a word the
    // gaps add up to 8 + 8 + 8 + 8 = 32 points on top of the three texts.
    width += spacing + spacerMin;
    if (m_relative) width += spacing + QFontMetricsF(dayHeaderWordFont()).horizontalAdvance(relativeWord());
    return width;
}

qreal DayHeader::titleRoom(int width) const
{
    // A default QSize has a width of -1, so without weather the test below adds neither chip nor
    // gap. At a width of 360, a chip of 60 leaves 360 - 40 - 68 = 252; no chip leaves 320.
    const QSize chip = m_chip->weather().has_value() ? m_chip->sizeHint() : QSize();
    return width - 2 * padX - (chip.width() > 0 ? chip.width() + spacing : 0);
}

int DayHeader::candidateFor(qreal width) const
{
    const QList<Candidate> all = candidates();
    for (int i = 0; i < all.size(); ++i) {
        if (idealWidth(all[i]) <= width) return i;
    }
    // Nothing fits, so the barest line is used anyway; the result is thus a valid index at any
    // width.
    return int(all.size()) - 1;
}

int DayHeader::baseline() const
{
    // Measured at size 24 even when a candidate with size 21 is shown, so switching candidates
    // does not shift the baseline or change the height.
    const QFontMetricsF big(dayHeaderWeekdayFont(24));
    const int chipBaseline = m_chip->weather().has_value() ? m_chip->baseline() : 0;
    return padTop + int(std::ceil(std::max<qreal>(big.ascent(), chipBaseline)));
}

int DayHeader::heightForWidth(int) const
{
    const QFontMetricsF big(dayHeaderWeekdayFont(24));
    qreal descent = big.descent();
    // A chip that reaches further below the baseline than the text makes the header taller.
    if (m_chip->weather().has_value())
        descent = std::max<qreal>(descent, m_chip->sizeHint().height() - m_chip->baseline());
    return baseline() + int(std::ceil(descent)) + padBottom;
}

QSize DayHeader::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void DayHeader::resizeEvent(QResizeEvent *)
{
    // Painting reads this index instead of choosing again, so it must be refreshed whenever the
    // width or the chip's room changes.
    m_shown = candidateFor(titleRoom(width()));
    if (m_chip->weather().has_value()) {
        const QSize chip = m_chip->sizeHint();
        // Subtracting the chip's own baseline puts its text on the same line as the title.
        m_chip->setGeometry(width() - padX - chip.width(), baseline() - m_chip->baseline(), chip.width(),
                            chip.height());
    }
}

void DayHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const Candidate candidate = candidates().at(m_shown);
    const qreal base = baseline();
    qreal x = padX;
    const QFont weekdayFont = dayHeaderWeekdayFont(candidate.weekdaySize);
    const QString weekday = Format::weekday(m_day.day.date());
    painter.setFont(weekdayFont);
    painter.setPen(Theme::ink().resolve(pal));
    painter.drawText(QPointF(x, base), weekday);
    // From here on x already includes the gap after the last text drawn.
    x += QFontMetricsF(weekdayFont).horizontalAdvance(weekday) + spacing;
    if (candidate.date) {
        painter.setFont(dayHeaderDateFont());
        painter.setPen(Theme::ink2().resolve(pal));
        painter.drawText(QPointF(x, base), *candidate.date);
        x += QFontMetricsF(dayHeaderDateFont()).horizontalAdvance(*candidate.date) + spacing;
    }
    if (!m_relative) return;
    const QFont wordFont = dayHeaderWordFont();
    const QString word = relativeWord();
    // The right end of the title's room, left of any chip. Because x ends in one gap, the earliest
    // start of x + 16 keeps the 24 points between text and word that idealWidth() counted.
    const qreal right = padX + titleRoom(width());
    // At the trailing end; where even the shortest line is too wide, after the spacer, cut at the edge.
    const qreal wordX =
        std::max(right - QFontMetricsF(wordFont).horizontalAdvance(word), x + spacerMin + spacing);
    painter.setFont(wordFont);
    painter.setPen(wordRole().resolve(pal));
    painter.drawText(QPointF(wordX, base), word);
}

} // namespace tessel::calendar
