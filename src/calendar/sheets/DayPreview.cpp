/*
 * Turns a planned span and the day's other events into a heading, a list of rows and a verdict,
 * then paints them as a card. The constructor and setPlan() store the inputs and call rebuild(),
 * which derives all three through the static functions; painting and sizing read only those stored
 * results. clashes() holds the one overlap rule, so the marks on the rows and the verdict rest on
 * the same test. heightForWidth() and paintEvent() each add up the same vertical layout, so a
 * change to one needs the same change in the other.
 */
#include "calendar/sheets/DayPreview.h"

#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/sheets/SheetLook.h"
#include "platform/Platform.h"

#include <QPainter>
#include <QTimeZone>

#include <algorithm>

namespace tessel::calendar {

namespace {
constexpr int previewSpacing = 8;
constexpr int previewTextInset = 4;
constexpr int previewCardInset = 16;
constexpr int previewBarWidth = 4;
constexpr int previewBarHeight = 30;
constexpr int previewBarGap = 12;
constexpr int previewTitleGap = 1;
const QString previewAllDay = QStringLiteral("All day");
// Joins the parts of a caption, as in "All day · new time".
const QString previewDot = QStringLiteral(" · ");

QFont previewHeadingFont()
{
    QFont font = SheetLook::system(12, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    return font;
}

QString previewSpan(const QDateTime &start, const QDateTime &end)
{
    return Format::span(start, end, QTimeZone::systemTimeZone());
}
} // namespace

DayPreview::DayPreview(const Occurrence &occurrence, const Plan &plan,
                       const std::optional<QList<Occurrence>> &others, const std::optional<QString> &tag,
                       QWidget *parent)
    : QWidget(parent), m_occurrence(occurrence), m_plan(plan), m_others(others), m_tag(tag)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    rebuild();
}

QList<Occurrence> DayPreview::clashes(const QList<Occurrence> &list, const Plan &plan)
{
    QList<Occurrence> out;
    for (const Occurrence &o : list) {
        if (o.isAllDay || o.declined || o.canceled) continue;
        // Both comparisons are strict, so events that only touch don't clash: with a plan of 11:00
        // to 12:00, one ending at 11:00 is left out and one ending at 11:01 is kept.
        if (o.start < plan.second && o.end > plan.first) out.append(o);
    }
    return out;
}

QString DayPreview::heading(const Plan &plan)
{
    // The day is taken in the system's time zone, the zone previewSpan() passes for the captions,
    // so heading and times agree. A plan that runs past midnight is named after the day it starts
    // on.
    const QDate day = plan.first.toTimeZone(QTimeZone::systemTimeZone()).date();
    return (Format::weekday(day) + QLatin1Char(' ') + Format::monthDay(day)).toUpper();
}

QList<DayPreview::Row> DayPreview::rows(const Occurrence &occurrence, const Plan &plan,
                                        const std::optional<QList<Occurrence>> &others,
                                        const std::optional<QString> &tag)
{
    QList<Row> out;
    // Events still loading and an empty list give the same rows here; only verdict() tells the two
    // apart.
    const QList<Occurrence> list = others.value_or(QList<Occurrence>{});
    for (const Occurrence &o : list) {
        if (!o.isAllDay) continue;
        out.append(Row{Row::Kind::other, o.title, previewAllDay, o.colorHex, false, false});
    }
    // An all-day plan has no place among timed rows, so the card ends after the all-day ones. The
    // colour 0 is never painted, since paintEvent() gives planned rows the accent.
    if (occurrence.isAllDay) {
        out.append(Row{Row::Kind::planned, occurrence.title,
                       tag ? previewAllDay + previewDot + *tag : previewAllDay, 0, false, false});
        return out;
    }
    struct Timed
    {
        QDateTime start;
        Row row;
    };
    QList<Timed> timed;
    const QString planned = previewSpan(plan.first, plan.second);
    timed.append(Timed{plan.first, Row{Row::Kind::planned, occurrence.title,
                                       tag ? planned + previewDot + *tag : planned, 0, false, false}});
    const QList<Occurrence> clashing = clashes(list, plan);
    for (const Occurrence &o : list) {
        if (o.isAllDay || o.id == occurrence.id) continue;
        // The window is the plan widened by nearSeconds on both sides, ends excluded: for 14:00 to
        // 15:00 it runs from 11:00 to 18:00, so an event ending at exactly 11:00 gets no row.
        if (!(o.end > plan.first.addSecs(-nearSeconds) && o.start < plan.second.addSecs(nearSeconds)))
            continue;
        // Id and start are compared together, so entries that share an id but start at different
        // times are told apart. Declined and canceled events can still get a row, but never this
        // mark, because clashes() drops them.
        const bool overlaps = std::any_of(clashing.cbegin(), clashing.cend(), [&](const Occurrence &c) {
            return c.id == o.id && c.start == o.start;
        });
        const QString span = previewSpan(o.start, o.end);
        timed.append(Timed{o.start, Row{Row::Kind::other, o.title,
                                        overlaps ? span + previewDot + QStringLiteral("overlaps") : span,
                                        o.colorHex, overlaps, false}});
    }
    // The planned row was appended first and the sort is stable, so it stays above an event that
    // starts at the same moment.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const Timed &a, const Timed &b) { return a.start < b.start; });
    for (int i = 0; i < timed.size(); ++i) {
        Row row = timed[i].row;
        // Set only after sorting, since it depends on the final position: the first timed row gets
        // no line above it.
        row.ruleAbove = i > 0;
        out.append(row);
    }
    return out;
}

DayPreview::Verdict DayPreview::verdict(const Plan &plan, const std::optional<QList<Occurrence>> &others)
{
    // No list means the events are still loading, which must not read as a free day; an empty list
    // falls through to the last return.
    if (!others) return {QStringLiteral("Checking that day…"), Verdict::Tone::muted};
    const QList<Occurrence> clashing = clashes(*others, plan);
    if (!clashing.isEmpty()) {
        QStringList titles;
        for (const Occurrence &o : clashing)
            titles.append(o.title);
        return {QStringLiteral("Overlaps ") + titles.join(QStringLiteral(", ")) + QLatin1Char('.'),
                Verdict::Tone::overlap};
    }
    if (!others->isEmpty()) return {QStringLiteral("Clear of your other events."), Verdict::Tone::muted};
    return {QStringLiteral("Nothing else on this day."), Verdict::Tone::muted};
}

// The occurrence from the constructor stays, so its title, id and all-day flag keep shaping the
// rows. Passing no list for `others` brings back the "Checking that day…" verdict.
void DayPreview::setPlan(const Plan &plan, const std::optional<QList<Occurrence>> &others,
                         const std::optional<QString> &tag)
{
    m_plan = plan;
    m_others = others;
    m_tag = tag;
    rebuild();
}

void DayPreview::rebuild()
{
    m_heading = heading(m_plan);
    m_rows = rows(m_occurrence, m_plan, m_others, m_tag);
    m_verdict = verdict(m_plan, m_others);
    // Must follow the three assignments above: the spoken name is joined from them, and the height
    // announced by updateGeometry() depends on the row count and the verdict's text.
    QStringList spoken{m_heading};
    for (const Row &row : std::as_const(m_rows))
        spoken.append(row.title + QStringLiteral(", ") + row.caption);
    spoken.append(m_verdict.text);
    setAccessibleName(spoken.join(QStringLiteral(". ")));
    updateGeometry();
    update();
}

int DayPreview::verdictHeight(int width) const
{
    // Measured in the heavier weight used for an overlap, whatever the tone, so the reserved
    // height depends on text and width alone. The room is kept at 1 or more for very narrow
    // widths.
    const QFontMetrics metrics(Theme::font(Theme::TextStyle::footnote, QFont::DemiBold));
    const int room = std::max(1, width - 2 * previewTextInset);
    return metrics.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, m_verdict.text).height();
}

int DayPreview::heightForWidth(int width) const
{
    const int headingHeight = QFontMetrics(previewHeadingFont()).height();
    // Three rows, for example, take the heading, 8, 150, 8 and the wrapped verdict.
    return headingHeight + previewSpacing + int(m_rows.size()) * rowMinHeight + previewSpacing +
           verdictHeight(width);
}

QSize DayPreview::sizeHint() const
{
    return {360, heightForWidth(360)};
}

QSize DayPreview::minimumSizeHint() const
{
    // The height follows the current width, because a narrower card may wrap the verdict onto more
    // lines; 360 stands in while the width is 0.
    return {200, heightForWidth(width() > 0 ? width() : 360)};
}

void DayPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont headingFont = previewHeadingFont();
    const int headingHeight = QFontMetrics(headingFont).height();
    painter.setFont(headingFont);
    painter.setPen(SheetLook::color(Theme::accent(), this));
    painter.drawText(QRect(previewTextInset, 0, width() - 2 * previewTextInset, headingHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, m_heading);

    const QRectF card(0, headingHeight + previewSpacing, width(), m_rows.size() * rowMinHeight);
    SheetLook::paintCard(painter, card, this);
    const QFont title = Theme::font(Theme::TextStyle::body);
    QFont plannedTitle = title;
    plannedTitle.setWeight(QFont::DemiBold);
    const QFont caption = Theme::font(Theme::TextStyle::caption);
    // The semibold metrics set the title height for both weights, so the text block sits at the
    // same offset in each row.
    const QFontMetrics titleMetrics(plannedTitle);
    const QFontMetrics captionMetrics(caption);
    const int textLeft = previewCardInset + previewBarWidth + previewBarGap;
    // At a width of 360 the text starts at 32 and has 312 left; the lower bound keeps a very
    // narrow card from passing a negative width.
    const int textRoom = std::max(0, int(card.width()) - textLeft - previewCardInset);
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        const qreal top = card.top() + i * rowMinHeight;
        if (row.ruleAbove) {
            painter.fillRect(QRectF(card.left() + 1, top, card.width() - 2, 1),
                             SheetLook::color(Theme::line(), this));
        }
        const bool planned = row.kind == Row::Kind::planned;
        const QColor bar = planned ? SheetLook::color(Theme::accent(), this) : Platform::rgb(row.colorHex);
        painter.setPen(Qt::NoPen);
        painter.setBrush(bar);
        // Centres the bar in the row: (50 - 30) / 2 leaves 10 above and below.
        painter.drawRoundedRect(QRectF(previewCardInset, top + (rowMinHeight - previewBarHeight) / 2.0,
                                       previewBarWidth, previewBarHeight),
                                2, 2);
        const int block = titleMetrics.height() + previewTitleGap + captionMetrics.height();
        const qreal textTop = top + (rowMinHeight - block) / 2.0;
        painter.setFont(planned ? plannedTitle : title);
        painter.setPen(SheetLook::color(Theme::ink(), this));
        // Elided with the painter's current font, since the planned title is wider than a regular
        // one of the same text.
        painter.drawText(QRectF(textLeft, textTop, textRoom, titleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(painter.font()).elidedText(row.title, Qt::ElideRight, textRoom));
        painter.setFont(caption);
        // The planned case is tested first, so that row keeps its accent whatever its other flags
        // say.
        const DynamicColor &tone = planned        ? Theme::accentInk()
                                   : row.overlaps ? Theme::now()
                                                  : Theme::muted();
        painter.setPen(SheetLook::color(tone, this));
        painter.drawText(QRectF(textLeft, textTop + titleMetrics.height() + previewTitleGap, textRoom,
                                captionMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         captionMetrics.elidedText(row.caption, Qt::ElideRight, textRoom));
    }

    const bool overlap = m_verdict.tone == Verdict::Tone::overlap;
    painter.setFont(Theme::font(Theme::TextStyle::footnote, overlap ? QFont::DemiBold : QFont::Normal));
    painter.setPen(SheetLook::color(overlap ? Theme::now() : Theme::muted(), this));
    // QRectF::bottom() is top plus height, so this matches the sum in heightForWidth(); a QRect
    // would give one less.
    const int top = int(card.bottom()) + previewSpacing;
    painter.drawText(QRect(previewTextInset, top, width() - 2 * previewTextInset, height() - top),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_verdict.text);
}

} // namespace tessel::calendar
