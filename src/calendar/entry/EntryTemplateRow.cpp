/*
 * Paints one saved template as a rounded card with a colour dot, title, optional place and time,
 * and offers deletion from a context menu. `arrangement` decides from the width what fits, and
 * `titleLines` turns that into one or more lines. Both `heightForWidth` and `paintEvent` rely on
 * these two, so measuring and painting agree; a change to the spacing in one place must be matched
 * in the others.
 */
#include "calendar/entry/EntryTemplateRow.h"

#include "calendar/look/TextLines.h"
#include "calendar/look/Theme.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace tessel::calendar {

EntryTemplateRow::EntryTemplateRow(const QString &title, const QString &place, const QString &time,
                                   ColorSource color, QWidget *parent)
    : QAbstractButton(parent), m_title(title), m_place(place), m_time(time), m_color(std::move(color))
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(QString::fromLatin1(help));
    // Without a place its piece is dropped, so that no doubled comma is read out.
    setAccessibleName(place.isEmpty() ? title + QStringLiteral(", ") + time
                                      : title + QStringLiteral(", ") + place + QStringLiteral(", ") + time);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Layouts ask for `heightForWidth` only when the policy says so; without this a wrapped title
    // would not make the row taller.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QFont EntryTemplateRow::titleFont() const
{
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    return f;
}

QFont EntryTemplateRow::smallFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    return f;
}

EntryTemplateRow::Arrangement EntryTemplateRow::arrangement(int width) const
{
    const qreal title = QFontMetricsF(titleFont()).horizontalAdvance(m_title);
    const qreal time = QFontMetricsF(smallFont()).horizontalAdvance(m_time);
    const qreal place = m_place.isEmpty() ? 0 : gap + QFontMetricsF(smallFont()).horizontalAdvance(m_place);
    // What is left for title and place once the dot, the paddings, the gaps and the time are taken
    // off; the time is never given up. With a room of 150, a title of 100 and a place of 80
    // including its gap, the sum of 180 is too wide, so the place goes and the title stays on one
    // line.
    const qreal room = width - 2 * padX - dot - gap - minSpace - time;
    if (title + place <= room) return Arrangement::full;
    if (title <= room) return Arrangement::noPlace;
    return Arrangement::wrapped;
}

QStringList EntryTemplateRow::titleLines(int width) const
{
    const qreal time = QFontMetricsF(smallFont()).horizontalAdvance(m_time);
    switch (arrangement(width)) {
    case Arrangement::full:
    case Arrangement::noPlace:
        return {m_title};
    case Arrangement::wrapped:
        break;
    }
    // The floor of 20 keeps the wrapping width positive when the row is narrower than its fixed
    // parts.
    const qreal room = qMax<qreal>(20, width - 2 * padX - dot - 2 * gap - time);
    return TextLines::wrap(m_title, titleFont(), room, 2);
}

int EntryTemplateRow::heightForWidth(int width) const
{
    const int lines = int(titleLines(width).size());
    // Rounded up so that a fractional line height never cuts the last line; the 16 is the space
    // above and below the text together.
    const int text = int(std::ceil(lines * QFontMetricsF(titleFont()).lineSpacing())) + 16;
    return qMax(minHeight, text);
}

QSize EntryTemplateRow::sizeHint() const
{
    // Before layout the width may be tiny, which would wrap the title and ask for too much height,
    // so at least 240 is assumed.
    const int w = qMax(width(), 240);
    return {w, heightForWidth(w)};
}

QSize EntryTemplateRow::minimumSizeHint() const
{
    return {120, minHeight};
}

void EntryTemplateRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(card, Theme::card().resolve(pal));
    if (isDown() || underMouse()) painter.fillPath(card, Theme::accent().withAlpha(0.08).resolve(pal));
    if (hasFocus()) {
        painter.setPen(QPen(Theme::accent().resolve(pal), 1.5));
        // Must come before the brush is set for the dot: the painter still has no brush here, so
        // only the outline is drawn and the card is not filled over.
        painter.drawPath(card);
    }

    const qreal midY = height() / 2.0;
    qreal x = padX;
    painter.setPen(Qt::NoPen);
    // The colour source is called at each paint, so a changed colour shows at the next repaint
    // without rebuilding the row.
    painter.setBrush(m_color().resolve(pal));
    painter.drawEllipse(QRectF(x, midY - dot / 2.0, dot, dot));
    x += dot + gap;

    const QFont small = smallFont();
    const QFontMetricsF smallMetrics(small);
    const qreal timeW = smallMetrics.horizontalAdvance(m_time);
    const qreal right = width() - padX;
    painter.setFont(small);
    painter.setPen(Theme::muted().resolve(pal));
    painter.drawText(QRectF(right - timeW, 0, timeW + 1, height()), Qt::AlignVCenter | Qt::AlignRight,
                     m_time);

    const QFont titleF = titleFont();
    const QFontMetricsF titleMetrics(titleF);
    const QStringList lines = titleLines(width());
    const Arrangement how = arrangement(width());
    painter.setFont(titleF);
    painter.setPen(Theme::ink().resolve(pal));
    const qreal lineH = titleMetrics.lineSpacing();
    // Centres the block of lines: in a height of 40 with two lines of 16, the first starts at 4
    // and the second at 20.
    qreal y = midY - lines.size() * lineH / 2.0;
    for (const QString &line : lines) {
        painter.drawText(QRectF(x, y, right - timeW - gap - x, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        y += lineH;
    }
    // Only the full arrangement has measured room for the place; in the others it would run into
    // the time.
    if (how == Arrangement::full && !m_place.isEmpty()) {
        const qreal placeX = x + titleMetrics.horizontalAdvance(m_title) + gap;
        painter.setFont(small);
        painter.setPen(Theme::muted().resolve(pal));
        painter.drawText(QRectF(placeX, 0, right - timeW - minSpace - placeX, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_place);
    }
}

void EntryTemplateRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *remove = menu.addAction(QString::fromLatin1(deleteTitle));
    QPointer<EntryTemplateRow> self(this);
    // Closing the menu without a choice returns null and so emits nothing. The row only reports
    // the wish; deleting the template is up to whoever is connected.
    if (menu.exec(event->globalPos()) == remove && self) emit deleteRequested();
}

} // namespace tessel::calendar
