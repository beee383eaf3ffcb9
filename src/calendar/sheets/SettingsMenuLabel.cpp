/*
 * Draws a title in accent ink with an up-and-down chevron to its right, and a ring round both
 * while the parent widget has the focus. The size hint and the painting use the same gap, padding
 * and chevron size, so the hinted width is just what the painting needs; a change to one has to be
 * made in the other. A new title asks for a new layout as well as a repaint.
 */
#include "calendar/sheets/SettingsMenuLabel.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace tessel::calendar {

namespace {
constexpr int menuLabelGap = 4;
constexpr int menuLabelPad = 8; // room for the focus ring

int menuLabelMarkSize()
{
    return int(Theme::size(Theme::TextStyle::caption));
}
} // namespace

SettingsMenuLabel::SettingsMenuLabel(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    setObjectName(QStringLiteral("settingsMenuLabel"));
    setFont(Theme::font(Theme::TextStyle::body));
    // Presses go through to the parent, so the label can lie on a menu without taking its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsMenuLabel::setTitle(const QString &title)
{
    if (title == m_title) return;
    m_title = title;
    updateGeometry();
    update();
}

QSize SettingsMenuLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // With a title 50 wide and a chevron of 12 this gives 50 + 4 + 12 + 16 = 82; paintEvent then
    // leaves the title 82 - 8 - 24 = 50.
    const int width =
        metrics.horizontalAdvance(m_title) + menuLabelGap + menuLabelMarkSize() + 2 * menuLabelPad;
    return {width, std::max(minimumHeight, metrics.height())};
}

void SettingsMenuLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Theme::accentInk().resolve(palette());
    const int mark = menuLabelMarkSize();
    // The menu holding the label has the keyboard's focus: a ring in the accent.
    if (parentWidget() && parentWidget()->hasFocus()) {
        painter.setPen(QPen(Theme::accent().resolve(palette()), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 6, -1, -6), 8, 8);
    }
    const QRect text = rect().adjusted(menuLabelPad, 0, -(mark + menuLabelGap + menuLabelPad), 0);
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, m_title);
    SymbolImage::draw(painter, QStringLiteral("chevron.up.chevron.down"),
                      QRectF(width() - menuLabelPad - mark, (height() - mark) / 2.0, mark, mark), mark, ink);
}

} // namespace tessel::calendar
