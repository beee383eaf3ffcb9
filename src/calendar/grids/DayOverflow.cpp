/*
 * Turns the occurrences a column leaves out into a menu whose rows are built on demand. The
 * constructor gives the base menu no sections, only the label; open(), a key press and a mouse
 * press each call fill before the menu can open, and m_filled makes the later calls cost nothing.
 * The label and labelWidth use the same font and leading inset, so the width a column plans with
 * matches what is drawn.
 */
#include "calendar/grids/DayOverflow.h"

#include "calendar/grids/AllDayLayout.h"
#include "calendar/grids/GridText.h"
#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/ChromePaint.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr double overflowLeading = 6;
constexpr double overflowTrailing = 4;

QFont overflowFont()
{
    return GridText::font(Theme::TextStyle::caption2, QFont::DemiBold);
}

bool overflowOpensOn(const QKeyEvent *key)
{
    return key->modifiers() == Qt::NoModifier &&
           (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

// The label: "+n more" in the all-day row's overflow type and colour, ringed while its menu holds
// the keyboard.
class OverflowLabel : public QWidget
{
public:
    explicit OverflowLabel(int count) : m_text(DayOverflow::text(count))
    {
        setFixedHeight(int(AllDayLayout::overflowLabelHeight));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QFont font = overflowFont();
        painter.setFont(font);
        painter.setPen(Theme::accentInk().resolve(palette()));
        const QRectF box = QRectF(rect()).adjusted(overflowLeading, 0, 0, 0);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, box.width()));
        // The focus looked at is the parent's, not the label's own; a label without a parent draws
        // no ring.
        if (parentWidget() && parentWidget()->hasFocus())
            ChromePaint::focusRing(painter, QRectF(rect()), height() / 2.0, this);
    }

private:
    QString m_text;
};
} // namespace

DayOverflow::DayOverflow(const QList<Occurrence> &hidden, const QTimeZone &zone,
                         std::function<void(const Occurrence &)> onOpen, QWidget *parent)
    : TesselMenu({}, new OverflowLabel(int(hidden.size())), AllDayLayout::overflowMenuWidth, std::nullopt,
                 parent),
      m_hidden(hidden), m_zone(zone), m_onOpen(std::move(onOpen))
{
    setAccessibleName(QString::number(hidden.size()) + QStringLiteral(" more events"));
}

QString DayOverflow::text(int count)
{
    return QStringLiteral("+") + QString::number(count) + QStringLiteral(" more");
}

double DayOverflow::labelWidth(int count)
{
    // Text 41.3 wide gives 42 + 6 + 4 = 52. Rounding up keeps the label from eliding its own text
    // at that width.
    return std::ceil(QFontMetricsF(overflowFont()).horizontalAdvance(text(count))) + overflowLeading +
           overflowTrailing;
}

QString DayOverflow::rowTitle(const Occurrence &occurrence, const QTimeZone &zone)
{
    return Format::clock(occurrence.start, zone) + QLatin1Char(' ') + occurrence.title;
}

void DayOverflow::fill()
{
    if (m_filled) return;
    m_filled = true;
    CMItem::Section rows;
    rows.reserve(m_hidden.size());
    for (const Occurrence &o : std::as_const(m_hidden)) {
        // Rows go by the occurrence, not the title: copies of one meeting share their title.
        CMItem row(rowTitle(o, m_zone), o.id);
        row.symbol = QStringLiteral("circle.fill");
        // The action holds its own copies of the callback and the occurrence, so it does not reach
        // back into this menu, which the column deletes at each new layout.
        row.action = [open = m_onOpen, o] {
            if (open) open(o);
        };
        rows.append(row);
    }
    setSections({rows});
}

void DayOverflow::open()
{
    fill();
    setOpen(true);
}

bool DayOverflow::event(QEvent *event)
{
    // A focused overflow takes Return before any window shortcut does, as it takes Space.
    if (event->type() == QEvent::ShortcutOverride && focusPolicy() != Qt::NoFocus &&
        overflowOpensOn(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return TesselMenu::event(event);
}

void DayOverflow::keyPressEvent(QKeyEvent *event)
{
    // Filled on any key, since the base class opens the menu on keys of its own and must find the
    // rows there.
    fill();
    if (focusPolicy() != Qt::NoFocus && overflowOpensOn(event)) {
        setOpen(true);
        event->accept();
        return;
    }
    TesselMenu::keyPressEvent(event);
}

void DayOverflow::mousePressEvent(QMouseEvent *event)
{
    fill();
    TesselMenu::mousePressEvent(event);
}

} // namespace tessel::calendar
