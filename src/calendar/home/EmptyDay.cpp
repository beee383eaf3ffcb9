/*
 * Shows a card for a day without events: an icon, two lines of text and a button that runs the
 * caller's action. The texts are settled in the constructor, while sizes are measured from the
 * theme's fonts when needed. The resize step places the button first, and painting then reads the
 * button's position to find how much room the text has.
 */
#include "calendar/home/EmptyDay.h"

#include "calendar/home/HomeButton.h"
#include "calendar/look/Format.h"
#include "calendar/look/SymbolImage.h"
#include "calendar/look/TextLines.h"
#include "calendar/look/Theme.h"
#include "platform/Clock.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
QFont emptyDayTitleFont()
{
    return Theme::font(Theme::TextStyle::body, QFont::DemiBold);
}
QFont emptyDaySubtitleFont()
{
    return Theme::font(Theme::TextStyle::footnote);
}
qreal emptyDayIconSize()
{
    // The icon is a square as high as one line of the title3 style, so it grows with the text.
    return std::ceil(QFontMetricsF(Theme::font(Theme::TextStyle::title3)).height());
}
// Used for both the card's height and the centring of the text, which keeps the two in step.
qreal emptyDayTextHeight()
{
    return std::ceil(QFontMetricsF(emptyDayTitleFont()).height()) + EmptyDay::textSpacing +
           std::ceil(QFontMetricsF(emptyDaySubtitleFont()).height());
}
} // namespace

EmptyDay::EmptyDay(const QDateTime &day, std::function<void()> onAdd, QWidget *parent)
    : QWidget(parent), m_day(day)
{
    setObjectName(QStringLiteral("EmptyDay"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Decided once, at construction; a card that stays up past midnight keeps its title.
    const bool today = day.toLocalTime().date() == Clock::now().toLocalTime().date();
    m_title =
        today ? QStringLiteral("Today is open") : Format::weekday(day.date()) + QStringLiteral(" is open");
    HomeButton::Look look;
    look.fill = Theme::accentSoft();
    look.ink = Theme::accentInk();
    look.font = Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
    look.symbol = QStringLiteral("plus");
    m_add = new HomeButton(QStringLiteral("Add"), look, this);
    m_add->setAccessibleName(QStringLiteral("Add an event on ") + Format::fullDate(day.date()));
    connect(m_add, &QAbstractButton::clicked, this, [onAdd] {
        // The caller may pass an empty function, and calling that would throw.
        if (onAdd) onAdd();
    });
    setAccessibleName(m_title + QStringLiteral(", ") + subtitle());
}

QRect EmptyDay::card() const
{
    return rect().adjusted(outerPadX, outerPadY, -outerPadX, -outerPadY);
}

int EmptyDay::heightForWidth(int) const
{
    // The tallest of icon, text and button sets the height: 24, 38 and 32 give 38 plus the
    // paddings. Width plays no part because the texts are elided, not wrapped.
    const qreal content =
        std::max({emptyDayIconSize(), emptyDayTextHeight(), qreal(m_add->sizeHint().height())});
    return int(std::ceil(content)) + 2 * padY + 2 * outerPadY;
}

QSize EmptyDay::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void EmptyDay::resizeEvent(QResizeEvent *)
{
    const QRect box = card();
    const QSize add = m_add->sizeHint();
    // QRect::right() is one less than the real edge and center() rounds down, hence both additions
    // of 1. A card of height 60 at top 0 has its centre at 29, so a button 30 high starts at 30 -
    // 15 = 15.
    m_add->setGeometry(box.right() + 1 - padX - add.width(), box.center().y() + 1 - add.height() / 2,
                       add.width(), add.height());
}

void EmptyDay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // Half a point inwards, so that the one-point border is drawn whole and sharp.
    const QRectF box = QRectF(card()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Theme::line().resolve(pal), 1));
    painter.setBrush(Theme::card().resolve(pal));
    painter.drawRoundedRect(box, Theme::radius, Theme::radius);

    const qreal icon = emptyDayIconSize();
    const qreal mid = box.center().y();
    qreal x = card().left() + padX;
    SymbolImage::draw(painter, QStringLiteral("sun.horizon"), QRectF(x, mid - icon / 2, icon, icon), icon,
                      Theme::accent().resolve(pal));
    x += icon + spacing;
    // Ends before the button with the spacer and its gaps kept free; on a very narrow card it
    // stops at 0 rather than going negative.
    const qreal textRoom = std::max<qreal>(0, m_add->geometry().left() - spacing - spacerMin - spacing - x);
    const qreal titleH = std::ceil(QFontMetricsF(emptyDayTitleFont()).height());
    // Title and subtitle are centred as one block, so neither line alone sits on the middle.
    const qreal top = mid - emptyDayTextHeight() / 2;
    painter.setFont(emptyDayTitleFont());
    painter.setPen(Theme::ink().resolve(pal));
    // The box is one point wider than the room used for eliding, so rounding does not clip the
    // last letter.
    painter.drawText(QRectF(x, top, textRoom + 1, titleH), Qt::AlignLeft | Qt::AlignVCenter,
                     TextLines::elided(m_title, emptyDayTitleFont(), textRoom));
    painter.setFont(emptyDaySubtitleFont());
    painter.setPen(Theme::ink2().resolve(pal));
    painter.drawText(QRectF(x, top + titleH + textSpacing, textRoom + 1,
                            std::ceil(QFontMetricsF(emptyDaySubtitleFont()).height())),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     TextLines::elided(subtitle(), emptyDaySubtitleFont(), textRoom));
}

} // namespace tessel::calendar
