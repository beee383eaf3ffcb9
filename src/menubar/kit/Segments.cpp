/*
 * Draws a row of choices in a capsule track and reports picks without changing its own selection.
 * Mouse and arrow keys both end in `click`, which calls the callback; the highlight moves only
 * when the owner answers with `setSelected`. Painting, hit testing and the size hint all use the
 * same segment widths, so what is drawn is what takes the click.
 */
#include "menubar/kit/Segments.h"

#include "menubar/kit/FocusRing.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessel::menubar {

namespace {
constexpr int segmentsPad = 3;
constexpr int segmentsGap = 2;
constexpr int segmentHPad = 10;
constexpr int segmentVPad = 5;
} // namespace

Segments::Segments(const QList<Option> &options, const QVariant &selected,
                   std::function<void(const QVariant &)> pick, QWidget *parent)
    : QWidget(parent), m_options(options), m_selected(selected), m_pick(std::move(pick))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the control, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void Segments::setSelected(const QVariant &selected)
{
    if (m_selected == selected) return;
    m_selected = selected;
    updateGeometry();
    update();
}

QList<int> Segments::selectedIndexes() const
{
    // Options with equal values are all listed, and a selection that matches none gives an empty
    // list.
    QList<int> out;
    for (int i = 0; i < m_options.size(); ++i)
        if (m_options.at(i).value == m_selected) out.append(i);
    return out;
}

QFont Segments::segmentFont(bool selected) const
{
    return KitLabel::fontFor(*this, 12, selected ? QFont::DemiBold : QFont::Normal);
}

int Segments::segmentWidth(int index) const
{
    // Measured semibold so the row does not shift when the selection moves.
    return QFontMetrics(segmentFont(true)).horizontalAdvance(m_options.at(index).title) + 2 * segmentHPad;
}

// Walks the widths before `index`, which must be a valid option: with widths 50 and 60 the first
// starts at 3 and the second at 3 + 50 + 2 = 55.
QRect Segments::segmentRect(int index) const
{
    int x = segmentsPad;
    for (int i = 0; i < index; ++i)
        x += segmentWidth(i) + segmentsGap;
    const int h = QFontMetrics(segmentFont(true)).height() + 2 * segmentVPad;
    return QRect(x, segmentsPad, segmentWidth(index), h);
}

QSize Segments::sizeHint() const
{
    int w = 2 * segmentsPad;
    // The gap is counted only between segments: widths 50 and 60 give 3 + 50 + 2 + 60 + 3 = 118.
    for (int i = 0; i < m_options.size(); ++i)
        w += segmentWidth(i) + (i > 0 ? segmentsGap : 0);
    const int h = QFontMetrics(segmentFont(true)).height() + 2 * segmentVPad + 2 * segmentsPad;
    return {w, h};
}

void Segments::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    const QRectF all(rect());
    track.addRoundedRect(all, all.height() / 2, all.height() / 2);
    painter.fillPath(track, Theme::accentSoft());
    for (int i = 0; i < m_options.size(); ++i) {
        const bool on = m_options.at(i).value == m_selected;
        const QRectF r = segmentRect(i);
        if (on) {
            QPainterPath capsule;
            capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
            painter.fillPath(capsule, Theme::accent());
        }
        painter.setFont(segmentFont(on));
        painter.setPen(on ? Theme::onAccent() : Theme::ink2());
        painter.drawText(r, Qt::AlignCenter, m_options.at(i).title);
    }
    FocusRing::paint(painter, *this, all, all.height() / 2);
}

void Segments::click(int index)
{
    if (index >= 0 && index < m_options.size() && m_pick) m_pick(m_options.at(index).value);
}

void Segments::keyPressEvent(QKeyEvent *event)
{
    // Stays -1 when nothing matches, so either arrow then picks the first option.
    int current = -1;
    for (int i = 0; i < m_options.size(); ++i)
        if (m_options.at(i).value == m_selected) current = i;
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || m_options.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // At either end the clamp picks the same option again: with three options, Right on index 2
    // gives 3, held to 2.
    click(std::clamp(current + step, 0, int(m_options.size()) - 1));
}

void Segments::mouseReleaseEvent(QMouseEvent *event)
{
    // A release over the padding or a gap between segments picks nothing.
    for (int i = 0; i < m_options.size(); ++i)
        if (segmentRect(i).contains(event->position().toPoint())) {
            click(i);
            return;
        }
}

} // namespace tessel::menubar
