/*
 * Turns one occurrence into a clickable row: the constructor settles the when line, the detail and
 * the spoken name, and painting draws them beside a coloured bar. Height depends on width because
 * the title may wrap, so the layout asks heightForWidth(), and paintEvent() wraps through the same
 * titleLines(). The two add up the same paddings, gaps and fonts, so a change to one has to be
 * made in the other or the text no longer fits.
 */
#include "calendar/shell/SearchResultRow.h"

#include "calendar/look/Format.h"
#include "calendar/look/SymbolImage.h"
#include "calendar/look/TextLines.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/shell/ChromePaint.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr int rowPadX = 14;
constexpr int rowPadY = 10;
constexpr int rowBar = 4;
constexpr int rowGap = 12;
constexpr int rowLineGap = 3;
constexpr qreal rowRadius = 10;

QFont rowWhenFont()
{
    return Theme::font(Theme::TextStyle::footnote, QFont::DemiBold);
}
QFont rowTitleFont()
{
    return Theme::font(Theme::TextStyle::body, QFont::DemiBold);
}
QFont rowDetailFont()
{
    return Theme::font(Theme::TextStyle::caption);
}
} // namespace

SearchResultRow::SearchResultRow(const Occurrence &occurrence, const std::optional<QString> &person,
                                 QWidget *parent)
    : QAbstractButton(parent), m_occurrence(occurrence), m_when(whenLine(occurrence))
{
    // A matched person takes the detail line even when there is a location, since the row has only
    // one such line.
    if (person) {
        m_detailSymbol = QStringLiteral("person");
        m_detail = *person;
    } else if (occurrence.location && !occurrence.location->isEmpty()) {
        m_detailSymbol = QStringLiteral("mappin");
        // simplified() turns line breaks and runs of spaces into single spaces, so an address of
        // several lines fits on one.
        m_detail = occurrence.location->simplified();
    }
    AccessibleRole::set(this, QAccessible::Button);
    QStringList spoken{m_when, occurrence.title};
    if (!m_detail.isEmpty()) spoken.append(m_detail);
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    // Tab reaches the row, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString SearchResultRow::whenLine(const Occurrence &occurrence)
{
    if (!occurrence.isAllDay) return Format::span(occurrence.start, occurrence.end);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate first = occurrence.start.toTimeZone(zone).date();
    // The end is exclusive, so one second is taken off: 3 June 00:00 to 6 June 00:00 ends on 5
    // June and gives 2 + 1 = 3 days. An end not after the start counts as the first day alone.
    const QDate last =
        occurrence.end > occurrence.start ? occurrence.end.addSecs(-1).toTimeZone(zone).date() : first;
    const qint64 days = first.isValid() && last.isValid() ? first.daysTo(last) + 1 : 0;
    if (days < 2) return QStringLiteral("All day");
    return QStringLiteral("All day, %1 days").arg(days);
}

void SearchResultRow::setPlace(bool first, bool last)
{
    m_first = first;
    m_last = last;
    update();
}

QStringList SearchResultRow::titleLines(int width) const
{
    // At width 320 the title has 320 - 28 - 4 - 12 = 276; the floor of 1 below keeps a very narrow
    // row from asking for a zero or negative width.
    const int text = width - rowPadX * 2 - rowBar - rowGap;
    return TextLines::wrap(m_occurrence.title, rowTitleFont(), std::max(1, text), 2);
}

QSize SearchResultRow::sizeHint() const
{
    return {320, heightForWidth(320)};
}

int SearchResultRow::heightForWidth(int width) const
{
    const qreal when = QFontMetricsF(rowWhenFont()).height();
    const QFontMetricsF title(rowTitleFont());
    const qsizetype lines = std::max<qsizetype>(1, titleLines(width).size());
    // Each title line but the last adds its full line spacing, the last its height. With a when
    // line of 14, title height 20, line spacing 22 and two lines this is 20 + 14 + 3 + 22 + 20 =
    // 79, and a detail 13 high makes it 95.
    qreal height = rowPadY * 2 + when + rowLineGap + title.lineSpacing() * qreal(lines - 1) + title.height();
    if (!m_detail.isEmpty()) height += rowLineGap + QFontMetricsF(rowDetailFont()).height();
    return std::max(minHeight, int(std::ceil(height)));
}

void SearchResultRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The day's card: this row's part of it, rounded where the card begins and ends.
    QPainterPath card;
    // Winding fill keeps the overlap of the round and square pieces solid; the default odd-even
    // rule would leave it empty.
    card.setFillRule(Qt::WindingFill);
    card.addRoundedRect(box, rowRadius, rowRadius);
    // A half is squared off where the card goes on into a neighbour: a middle row becomes a plain
    // rectangle, a lone row keeps four round corners.
    if (!m_first) card.addRect(box.adjusted(0, 0, 0, -box.height() / 2));
    if (!m_last) card.addRect(box.adjusted(0, box.height() / 2, 0, 0));
    painter.fillPath(card.simplified(), ChromePaint::color(isDown() ? Theme::raised() : Theme::card(), this));
    if (!m_last) {
        painter.fillRect(QRectF(rowPadX + rowBar + rowGap, box.height() - 1, box.width() - rowPadX * 2, 1),
                         ChromePaint::color(Theme::line(), this));
    }
    const qreal content = box.height() - 2 * rowPadY;
    ChromePaint::rounded(painter, QRectF(rowPadX, rowPadY, rowBar, content), 2,
                         Platform::rgb(m_occurrence.colorHex));
    const qreal x = rowPadX + rowBar + rowGap;
    const qreal textWidth = box.width() - x - rowPadX;
    qreal y = rowPadY;
    const QFontMetricsF when(rowWhenFont());
    painter.setFont(rowWhenFont());
    painter.setPen(ChromePaint::color(Theme::ink2(), this));
    painter.drawText(QRectF(x, y, textWidth, when.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     TextLines::elided(m_when, rowWhenFont(), textWidth));
    y += when.height() + rowLineGap;
    const QFontMetricsF title(rowTitleFont());
    painter.setFont(rowTitleFont());
    painter.setPen(ChromePaint::color(Theme::ink(), this));
    for (const QString &line : titleLines(width())) {
        painter.drawText(QRectF(x, y, textWidth, title.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += title.lineSpacing();
    }
    // The loop stepped a full line spacing past the last line; this swaps it for the line's
    // height, as heightForWidth() counts it: 44 - 2 = 42 for two lines of spacing 22 and height
    // 20.
    y += title.height() - title.lineSpacing();
    if (!m_detail.isEmpty()) {
        y += rowLineGap;
        const QFontMetricsF detail(rowDetailFont());
        const QColor muted = ChromePaint::color(Theme::muted(), this);
        const qreal symbol = detail.height() * 0.85;
        SymbolImage::draw(painter, m_detailSymbol, QRectF(x, y, symbol, detail.height()), symbol, muted);
        painter.setFont(rowDetailFont());
        painter.setPen(muted);
        const qreal dx = x + symbol + 4;
        painter.drawText(QRectF(dx, y, textWidth - (dx - x), detail.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         TextLines::elided(m_detail, rowDetailFont(), textWidth - (dx - x)));
    }
    if (hasFocus()) ChromePaint::focusRing(painter, box, rowRadius, this);
}

} // namespace tessel::calendar
