/*
 * Draws facts as two columns, labels right-aligned and values wrapped, and lets the user select
 * and copy text within one value. setFacts, a resize or a font change rebuilds m_layout, which
 * painting and hit testing then read without measuring again. Row i of the layout belongs to fact
 * i, so the two must be replaced together. The selection is a row plus an anchor and a cursor
 * offset into its value; the mouse sets them, and painting and the keyboard commands use them.
 */
#include "calendar/detail/EventFactsTable.h"

#include "calendar/look/Theme.h"
#include "platform/Appearance.h"
#include "platform/Platform.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace tessel::calendar {

EventFactsTable::EventFactsTable(QList<EventFacts::Fact> facts, QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The height depends on how the values wrap, so parent layouts have to ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Copy and Select All arrive as key events, which need the focus a click gives.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    // A repaint is enough, because colours are resolved while painting and none are kept in the
    // layout.
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    setFacts(facts);
}

EventFactsTable::~EventFactsTable() = default;

void EventFactsTable::setFacts(const QList<EventFacts::Fact> &facts)
{
    m_facts = facts;
    // The old offsets belong to the old text, so the selection is dropped.
    m_selectionRow = -1;
    QStringList spoken;
    for (const EventFacts::Fact &fact : m_facts)
        spoken.append(fact.label + QStringLiteral(", ") + fact.value);
    setAccessibleName(spoken.join(QStringLiteral(". ")));
    // Comes before updateGeometry because heightForWidth answers from m_layout at the current
    // width and would otherwise give the old facts' height.
    relayout();
    updateGeometry();
}

QFont EventFactsTable::tableFont() const
{
    return Theme::font(Theme::TextStyle::subheadline);
}

// Builds a layout for any width without touching the widget, so that heightForWidth can try widths
// that are not the current one.
EventFactsTable::Layout EventFactsTable::layoutFor(qreal width) const
{
    Layout out;
    out.width = width;
    const QFont font = tableFont();
    const QFontMetricsF metrics(font);
    for (const EventFacts::Fact &fact : m_facts)
        out.labelWidth = std::max(out.labelWidth, metrics.horizontalAdvance(fact.label));
    out.labelWidth = std::ceil(out.labelWidth);
    // Stays at least 1 when the widget is narrower than the label column, so lines still get a
    // positive width.
    const qreal valueWidth = std::max<qreal>(1, width - out.labelWidth - columnGap);
    qreal y = padY;
    for (qsizetype i = 0; i < m_facts.size(); ++i) {
        Row row;
        row.top = y;
        row.value = std::make_unique<QTextLayout>(m_facts.at(i).value, font);
        QTextOption option;
        // Breaks inside a word when it has to, so a long host name wraps instead of running out of
        // the column.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        row.value->setTextOption(option);
        row.value->beginLayout();
        qreal lineY = 0;
        for (QTextLine line = row.value->createLine(); line.isValid(); line = row.value->createLine()) {
            // The width decides how much text the line takes, so it must be set before the height
            // is read and the next line is created.
            line.setLineWidth(valueWidth);
            line.setPosition(QPointF(0, lineY));
            lineY += line.height();
        }
        row.value->endLayout();
        // A row is at least one label line tall, whatever its value measures.
        row.height = std::max(metrics.height(), lineY);
        y += row.height + (i + 1 < m_facts.size() ? rowGap : 0);
        out.rows.push_back(std::move(row));
    }
    out.height = m_facts.isEmpty() ? 2 * padY : y + padY;
    return out;
}

void EventFactsTable::relayout()
{
    m_layout = layoutFor(width());
    update();
}

int EventFactsTable::heightForWidth(int width) const
{
    // The current width is answered from the kept layout; another width costs a full temporary
    // one.
    if (qreal(width) == m_layout.width) return int(std::ceil(m_layout.height));
    return int(std::ceil(layoutFor(width).height));
}

QSize EventFactsTable::sizeHint() const
{
    const QFontMetricsF metrics(tableFont());
    qreal label = 0;
    qreal value = 0;
    for (const EventFacts::Fact &fact : m_facts) {
        label = std::max(label, metrics.horizontalAdvance(fact.label));
        value = std::max(value, metrics.horizontalAdvance(fact.value));
    }
    // Asks for the widest value on one line up to 320, so a value 500 wide counts as 320 and
    // wraps.
    const int width = int(std::ceil(label + columnGap + std::min<qreal>(value, 320)));
    return {width, heightForWidth(width)};
}

QSize EventFactsTable::minimumSizeHint() const
{
    return {120, heightForWidth(120)};
}

void EventFactsTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void EventFactsTable::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        // New font metrics change both the wrapping and the height, so the rows are rebuilt before
        // the parent layout is told.
        relayout();
        updateGeometry();
    }
}

void EventFactsTable::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = tableFont();
    const QFontMetricsF metrics(font);
    const QColor muted = Theme::muted().resolve(this);
    const QColor ink = Theme::ink().resolve(this);
    const qreal valueX = m_layout.labelWidth + columnGap;
    for (size_t i = 0; i < m_layout.rows.size(); ++i) {
        const Row &row = m_layout.rows[i];
        p.setFont(font);
        p.setPen(muted);
        p.drawText(QRectF(0, row.top, m_layout.labelWidth, metrics.height()), Qt::AlignRight | Qt::AlignTop,
                   m_facts.at(qsizetype(i)).label);
        QList<QTextLayout::FormatRange> selections;
        if (int(i) == m_selectionRow && m_selectionAnchor != m_selectionCursor) {
            QTextLayout::FormatRange range;
            // The cursor may lie before the anchor after a backward drag: anchor 9 and cursor 4
            // give start 4 and length 5.
            range.start = std::min(m_selectionAnchor, m_selectionCursor);
            range.length = std::abs(m_selectionCursor - m_selectionAnchor);
            range.format.setBackground(Theme::accentSoft().resolve(this));
            range.format.setForeground(Theme::accentInk().resolve(this));
            selections.append(range);
        }
        p.setPen(ink);
        row.value->draw(&p, QPointF(valueX, row.top), selections);
    }
}

// Maps a point to a row and a character offset in its value, or to nothing above, below or without
// rows.
std::optional<std::pair<int, int>> EventFactsTable::valuePosition(const QPointF &point) const
{
    const qreal valueX = m_layout.labelWidth + columnGap;
    for (size_t i = 0; i < m_layout.rows.size(); ++i) {
        const Row &row = m_layout.rows[i];
        // Each row also takes half the gap on either side, so no dead strip lies between rows; a
        // point exactly midway goes to the upper one.
        if (point.y() < row.top - rowGap / 2 || point.y() > row.top + row.height + rowGap / 2) continue;
        const QPointF local(point.x() - valueX, point.y() - row.top);
        QTextLine hit = row.value->lineAt(0);
        for (int l = 0; l < row.value->lineCount(); ++l) {
            const QTextLine line = row.value->lineAt(l);
            // Ends with the last line that starts at or above the point, so a point below the text
            // picks the final line.
            if (local.y() >= line.y()) hit = line;
        }
        if (!hit.isValid()) return std::make_pair(int(i), 0);
        // A point over the label column is clamped to the start of the line.
        return std::make_pair(int(i), hit.xToCursor(std::max<qreal>(0, local.x())));
    }
    return std::nullopt;
}

void EventFactsTable::mousePressEvent(QMouseEvent *event)
{
    const auto at = valuePosition(event->position());
    // A press starts an empty selection at the point, or clears the selection when it hits no row.
    m_selectionRow = at ? at->first : -1;
    m_selectionAnchor = m_selectionCursor = at ? at->second : 0;
    update();
}

void EventFactsTable::mouseMoveEvent(QMouseEvent *event)
{
    if (m_selectionRow < 0 || !(event->buttons() & Qt::LeftButton)) return;
    const auto at = valuePosition(event->position());
    // The selection cannot span rows; while the pointer is elsewhere the cursor keeps its last
    // offset in the row.
    if (!at || at->first != m_selectionRow) return;
    m_selectionCursor = at->second;
    update();
}

// Selects the whole value, not a single word.
void EventFactsTable::mouseDoubleClickEvent(QMouseEvent *event)
{
    const auto at = valuePosition(event->position());
    if (!at) return;
    m_selectionRow = at->first;
    m_selectionAnchor = 0;
    m_selectionCursor = int(m_facts.at(m_selectionRow).value.size());
    update();
}

QString EventFactsTable::selectedText() const
{
    if (m_selectionRow < 0 || m_selectionRow >= m_facts.size()) return {};
    const int from = std::min(m_selectionAnchor, m_selectionCursor);
    return m_facts.at(m_selectionRow).value.mid(from, std::abs(m_selectionCursor - m_selectionAnchor));
}

void EventFactsTable::keyPressEvent(QKeyEvent *event)
{
    // With nothing selected the key goes on to QWidget, which leaves it unaccepted so that a
    // parent can handle it.
    if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        Platform::copy(selectedText());
        return;
    }
    // Covers only the value last clicked, and needs such a row.
    if (event->matches(QKeySequence::SelectAll) && m_selectionRow >= 0) {
        m_selectionAnchor = 0;
        m_selectionCursor = int(m_facts.at(m_selectionRow).value.size());
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tessel::calendar
