#include "calendar/grids/EventBlock.h"

#include "calendar/grids/GridText.h"
#include "calendar/grids/Hatch.h"
#include "calendar/look/EventSkin.h"
#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/rules/UnshownStarts.h"
#include "calendar/shell/TourAnchor.h"
#include "calendar/understanding/OptionalEvents.h"
#include "calendar/understanding/TravelBadge.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr double blockPadY = 3;
constexpr double blockTextSpacing = 1;
constexpr double blockBadgeInset = 3;

struct BlockRun
{
    QString text;
    QFont font;
    QColor color;
};

// Lays `runs` out as one paragraph in `width`, at most `maxLines` lines, from `top` in `box`; the
// last line is cut with an ellipsis when text is left over. Answers the height used.
double blockDrawParagraph(QPainter &painter, const QList<BlockRun> &runs, const QRectF &box, double top,
                          int maxLines)
{
    if (runs.isEmpty() || maxLines <= 0 || top >= box.bottom()) return 0;
    // A paragraph of one run needs no formats: the layout takes the run's font and the painter its
    // colour (formats cost a format collection and their resolving per paragraph, hundreds a page).
    const bool oneRun = runs.size() == 1;
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const BlockRun &run : runs) {
        if (!oneRun) {
            QTextLayout::FormatRange range;
            range.start = int(text.size());
            range.length = int(run.text.size());
            range.format.setFont(run.font);
            range.format.setForeground(run.color);
            formats.append(range);
        }
        text += run.text;
    }
    QTextLayout layout(text, runs.last().font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    if (oneRun)
        painter.setPen(runs.first().color);
    else
        layout.setFormats(formats);
    layout.beginLayout();
    double y = 0;
    int lines = 0;
    int shownEnd = 0;
    while (lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        shownEnd = line.textStart() + line.textLength();
        ++lines;
    }
    layout.endLayout();
    const bool cut = shownEnd < text.size();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const bool last = i == layout.lineCount() - 1;
        if (!(last && cut)) {
            line.draw(&painter, QPointF(box.left(), box.top() + top));
            continue;
        }
        // The last line shows an ellipsis where text was left out, in the font of the text it cuts.
        const QString rest = text.mid(line.textStart());
        const BlockRun *run = &runs.last();
        int at = 0;
        for (const BlockRun &r : runs) {
            if (line.textStart() < at + r.text.size()) {
                run = &r;
                break;
            }
            at += int(r.text.size());
        }
        const QFontMetricsF metrics(run->font);
        painter.setFont(run->font);
        painter.setPen(run->color);
        painter.drawText(QPointF(box.left(), box.top() + top + line.y() + line.ascent()),
                         metrics.elidedText(rest.simplified(), Qt::ElideRight, box.width()));
    }
    return y;
}
} // namespace

EventBlock::EventBlock(const Occurrence &occurrence, const GridLanes::Frame &frame, const Look &look,
                       Hooks hooks, QWidget *parent)
    : PaintedCell(parent), m_occurrence(occurrence), m_frame(frame), m_look(look), m_hooks(std::move(hooks)),
      m_optional(OptionalEvents::isOptional(occurrence))
{
    const bool hasPlace = occurrence.location && !occurrence.location->isEmpty();
    m_layout =
        BlockLayout::choose(frame.height, frame.width, look.fitHours, hasPlace, look.travel.has_value());
    // Both texts tell the same span: it is worked out once (each end's zone conversion costs).
    const QString span = Format::span(occurrence.start, occurrence.end, look.zone);
    QString tip = tooltipWithSpan(occurrence, span);
    QString spoken = spokenWithSpan(occurrence, span);
    if (look.unshown > 0) {
        tip += QLatin1Char('\n') + unshownText();
        spoken += QStringLiteral(", ") + UnshownStarts::spoken(look.unshown);
    }
    setToolTip(tip);
    setAccessibleName(spoken);
    setAttribute(Qt::WA_Hover);
    if (look.travel) {
        m_badge = new TravelBadge(*look.travel, TravelMode::provider(occurrence),
                                  Platform::rgb(occurrence.colorHex), this);
        tourAnchor(m_badge, QStringLiteral("badge"));
    }
}

bool EventBlock::tentativeLook() const
{
    return m_occurrence.tentative || m_optional;
}

QString EventBlock::timeText() const
{
    return Format::clock(m_occurrence.start, m_look.zone);
}

QString EventBlock::placeText() const
{
    return m_occurrence.location ? GridLanes::placeLine(*m_occurrence.location) : QString();
}

QString EventBlock::unshownText() const
{
    return m_look.unshown > 0 ? UnshownStarts::note(m_look.unshown) : QString();
}

QString EventBlock::tooltipText(const Occurrence &occurrence, const QTimeZone &zone)
{
    return tooltipWithSpan(occurrence, Format::span(occurrence.start, occurrence.end, zone));
}

QString EventBlock::accessibleText(const Occurrence &occurrence, const QTimeZone &zone)
{
    return spokenWithSpan(occurrence, Format::span(occurrence.start, occurrence.end, zone));
}

QString EventBlock::tooltipWithSpan(const Occurrence &occurrence, const QString &span)
{
    QString tip = occurrence.title + QLatin1Char('\n') + span;
    if (occurrence.location && !occurrence.location->isEmpty())
        tip += QLatin1Char('\n') + *occurrence.location;
    return tip;
}

QString EventBlock::spokenWithSpan(const Occurrence &occurrence, const QString &span)
{
    return occurrence.title + QStringLiteral(", ") + span + QStringLiteral(", ") + occurrence.calendarTitle;
}

void EventBlock::resizeEvent(QResizeEvent *event)
{
    PaintedCell::resizeEvent(event);
    if (m_badge) m_badge->move(int(width() - blockBadgeInset - m_badge->width()), int(blockBadgeInset));
}

void EventBlock::render(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &p = palette();
    const quint32 hex = m_occurrence.colorHex;
    const QColor colour = Platform::rgb(hex);
    const QRectF r(0, 0, width(), height());
    QPainterPath outline;
    outline.addRoundedRect(r, radius, radius);
    painter.setClipPath(outline);
    // In a shared cluster the fill stands on the window's ground, not on the blocks beneath.
    if (m_frame.of >= 2) painter.fillPath(outline, Theme::ground().resolve(p));
    painter.fillPath(outline, EventSkin::fill(hex, m_look.eventStyle, tentativeLook()).resolve(p));
    const QColor edge = EventSkin::edge(hex, m_look.eventStyle).resolve(p);
    if (edge.alpha() > 0) {
        painter.setPen(QPen(edge, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    if (m_occurrence.tentative) Hatch{colour}.paint(painter, r);
    if (!m_optional) {
        QPainterPath stripe;
        stripe.addRoundedRect(QRectF(0, 0, 3, height()), 2, 2);
        painter.fillPath(stripe, colour);
    }
    OptionalEvents::optionalLook(painter, r, m_optional, hex, radius);
    const double pad = m_layout.horizontalPadding;
    QRectF box = r.adjusted(pad, blockPadY, -(pad + m_layout.badgePadding), -blockPadY);
    if (box.width() < m_layout.minimumTextWidth) box.setWidth(m_layout.minimumTextWidth);
    renderTexts(painter, box);
}

void EventBlock::renderTexts(QPainter &painter, const QRectF &box) const
{
    const QPalette &p = palette();
    const QColor ink = EventSkin::ink(m_occurrence.colorHex, m_look.eventStyle).resolve(p);
    const QColor ink2 = EventSkin::ink2(m_occurrence.colorHex, m_look.eventStyle).resolve(p);
    QFont caption = GridText::font(Theme::TextStyle::caption);
    QFont caption2 = GridText::font(Theme::TextStyle::caption2);
    QFont title = m_layout.smallTitle ? caption2 : caption;
    title.setStrikeOut(struckThrough());
    const QString place = placeText();
    double y = 0;
    const auto block = [&](const QList<BlockRun> &runs, int lines) {
        const double used = blockDrawParagraph(painter, runs, box, y, lines);
        if (used > 0) y += used + blockTextSpacing;
    };
    // The count of a busy day's starts left out: a line of its own under the title where the block
    // has lines to spare (the title gives up its last), else after the title on the title's lines.
    const bool unshownLine = m_look.unshown > 0 && (m_layout.kind == BlockLayout::Kind::stacked ||
                                                    m_layout.kind == BlockLayout::Kind::titleFirst);
    const int titleLines = std::max(1, m_layout.titleLines - (unshownLine ? 1 : 0));
    QString unshown;
    if (m_look.unshown > 0) {
        // The longest form that fits its room (a line, or what the title leaves of its one line),
        // else the shortest, cut.
        const QFontMetricsF metrics(caption2);
        double room = box.width();
        if (!unshownLine && titleLines == 1) {
            room -= QFontMetricsF(title).horizontalAdvance(m_occurrence.title) +
                    metrics.horizontalAdvance(QStringLiteral("  "));
            if (m_layout.kind == BlockLayout::Kind::oneLine)
                room -= metrics.horizontalAdvance(timeText() + QLatin1Char(' '));
        }
        const QStringList forms = UnshownStarts::notes(m_look.unshown);
        unshown = forms.last();
        for (const QString &form : forms)
            if (metrics.horizontalAdvance(form) <= room) {
                unshown = form;
                break;
            }
    }
    QList<BlockRun> titleRuns{{m_occurrence.title, title, ink}};
    if (!unshown.isEmpty() && !unshownLine)
        titleRuns.append({QStringLiteral("  ") + unshown, caption2, ink2});
    const auto unshownBlock = [&] {
        if (unshownLine) block({{unshown, caption2, ink2}}, 1);
    };
    switch (m_layout.kind) {
    case BlockLayout::Kind::stacked:
        if (m_layout.showTime) block({{timeText(), caption2, ink2}}, 1);
        block(titleRuns, titleLines);
        unshownBlock();
        if (m_layout.showPlace) block({{place, caption2, ink2}}, m_layout.placeLines);
        break;
    case BlockLayout::Kind::titleFirst:
        block(titleRuns, titleLines);
        block({{timeText(), caption2, ink2}}, 1);
        unshownBlock();
        if (m_layout.showPlace) block({{place, caption2, ink2}}, m_layout.placeLines);
        break;
    case BlockLayout::Kind::titleOnly:
        block(titleRuns, titleLines);
        break;
    case BlockLayout::Kind::oneLine: {
        QFont time = caption2;
        time.setStrikeOut(struckThrough());
        titleRuns.prepend({timeText() + QLatin1Char(' '), time, ink2});
        block(titleRuns, titleLines);
        break;
    }
    }
}

void EventBlock::enterEvent(QEnterEvent *)
{
    if (m_hooks.hover) m_hooks.hover(m_occurrence.id, true);
}

void EventBlock::leaveEvent(QEvent *)
{
    if (m_hooks.hover) m_hooks.hover(m_occurrence.id, false);
}

void EventBlock::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A second press soon after a click is a double click, also when the popover the click opened
    // took the press first and handed it back on closing.
    const bool second = m_lastClick.isValid() && m_lastClick.elapsed() < QApplication::doubleClickInterval();
    m_lastClick.invalidate();
    m_pressTookDouble = second;
    if (second) {
        doubleClicked();
    } else {
        m_pressed = true;
    }
    event->accept();
}

void EventBlock::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    if (!rect().contains(event->position().toPoint())) return;
    m_lastClick.start();
    if (m_hooks.click) m_hooks.click(m_occurrence);
}

void EventBlock::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_lastClick.invalidate();
    // The platform sends the second press and then the double click: one of them acts.
    if (!m_pressTookDouble) doubleClicked();
    m_pressTookDouble = false;
    event->accept();
}

void EventBlock::doubleClicked()
{
    // The release that ends a double click is no further click.
    m_pressed = false;
    if (m_hooks.doubleClick) m_hooks.doubleClick(m_occurrence);
}

void EventBlock::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_hooks.menu) m_hooks.menu(m_occurrence, event->globalPos());
    event->accept();
}

} // namespace tessel::calendar
