/*
 * Builds one button for each entry of `WideBar::views()` and restyles them when the current view
 * changes. A click only reports the id; the selection moves when the owner calls `setView`.
 */
#include "calendar/shell/ViewPicker.h"

#include "calendar/look/Theme.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/WideBar.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tessel::calendar {

namespace {
// Only the selected segment gets a fill, so the others let the card capsule behind them show
// through.
ChromeButton::Face viewSegmentFace(const QString &label, bool selected)
{
    ChromeButton::Face face;
    face.text = label;
    face.font = ChromePaint::font(13, selected ? QFont::DemiBold : QFont::Normal);
    face.ink = selected ? Theme::accentInk() : Theme::ink2();
    face.shape = ChromeButton::Shape::capsule;
    if (selected) face.fill = Theme::accentSoft();
    face.padding = 13;
    face.minimum = QSize(0, 26);
    return face;
}
} // namespace

ViewPicker::ViewPicker(std::function<void(const QString &)> onPick, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (const WideBar::View &view : WideBar::views()) {
        auto *segment = new ChromeButton(viewSegmentFace(view.label, false), this);
        segment->setToolTip(QStringLiteral("%1 (Ctrl+%2)").arg(view.label, view.key));
        // The id is captured by value, so the handler does not depend on the loop's `view`.
        connect(segment, &QAbstractButton::clicked, this, [onPick, id = view.id] {
            if (onPick) onPick(id);
        });
        row->addWidget(segment);
        m_segments.append(segment);
    }
}

// Segment i belongs to view i, as the constructor added them in that order, so the list must keep
// its order and length. An id that is not in it leaves no segment selected.
void ViewPicker::setView(const QString &current)
{
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        const WideBar::View &view = WideBar::views()[i];
        const bool selected = view.id == current;
        m_segments[i]->setFace(viewSegmentFace(view.label, selected));
        AccessibleRole::setSelected(m_segments[i], selected);
    }
    // The selected label is in a heavier font, so the width needed can change with the selection.
    adjustSize();
}

void ViewPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ChromePaint::capsule(painter, QRectF(rect()), ChromePaint::color(Theme::card(), this),
                         ChromePaint::color(Theme::line(), this));
}

} // namespace tessel::calendar
