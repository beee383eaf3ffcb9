/*
 * Builds the header's child widgets once, in the constructor, and keeps just the colour and the
 * compact flag for painting. The labels and chip are children in a vertical layout, so Qt draws
 * them above the wash and bar that paintEvent lays down. Parts that do not apply are never created
 * rather than hidden: a compact header has no time label and an answer without a chip adds no chip
 * widget, so whenLabel() and chip() can return null.
 */
#include "calendar/detail/CardHeader.h"

#include "calendar/detail/CardPlate.h"
#include "calendar/detail/CardStatusChip.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/look/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {

// The calendar's colour dot.
class CardHeaderDot : public QWidget
{
public:
    CardHeaderDot(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color)
    {
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

} // namespace

CardHeader::CardHeader(const Content &content, bool compact, QWidget *parent)
    : QWidget(parent), m_color(content.color), m_compact(compact)
{
    auto *column = new QVBoxLayout(this);
    // The bar is painted and not a layout item, so its width is added to the left margin to keep
    // text off it: 12 + 5 = 17 when compact, 14 + 5 = 19 on the full card.
    if (compact)
        column->setContentsMargins(12 + barWidth, 12, 12, 12);
    else
        column->setContentsMargins(14 + barWidth, 14, 14, 14);
    column->setSpacing(compact ? 6 : 8);

    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(new CardHeaderDot(content.color, this), 0, Qt::AlignVCenter);
    QString calendarLine = content.calendar;
    // The compact header folds the account into the calendar label after a middle dot, so
    // calendarLabel() then holds both; the full card gives the account a label of its own in a
    // regular weight.
    if (compact && content.account) calendarLine += QStringLiteral(" \u00B7 ") + *content.account;
    m_calendar = CardPlate::label(
        calendarLine,
        Theme::font(compact ? Theme::TextStyle::subheadline : Theme::TextStyle::footnote, QFont::DemiBold),
        Theme::ink2(), this);
    m_calendar->setObjectName(QStringLiteral("calendar"));
    top->addWidget(m_calendar);
    if (!compact && content.account) {
        QLabel *account =
            CardPlate::label(*content.account, Theme::font(Theme::TextStyle::footnote), Theme::ink2(), this);
        account->setObjectName(QStringLiteral("account"));
        top->addWidget(account);
    }
    // The stretch soaks up the spare width, which keeps the dot and labels packed together at the
    // start of the row.
    top->addStretch(1);
    column->addLayout(top);

    m_title = CardPlate::label(content.title,
                               compact ? Theme::display(18, Theme::TextStyle::title3)
                                       : Theme::display(24, Theme::TextStyle::title),
                               Theme::ink(), this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_title);

    if (!compact) {
        m_when = CardPlate::label(content.when, Theme::font(Theme::TextStyle::subheadline, QFont::Medium),
                                  Theme::ink(), this);
        m_when->setObjectName(QStringLiteral("when"));
        m_when->setWordWrap(true);
        column->addWidget(m_when);
        if (content.zoneNote) {
            QLabel *zone = CardPlate::label(*content.zoneNote, Theme::font(Theme::TextStyle::footnote),
                                            Theme::ink2(), this);
            zone->setObjectName(QStringLiteral("zoneNote"));
            zone->setWordWrap(true);
            column->addWidget(zone);
        }
    }
    if (content.chip.chip()) {
        m_chip = new CardStatusChip(content.chip, this);
        column->addSpacing(2);
        column->addWidget(m_chip, 0, Qt::AlignLeft);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    InvitePaint::followAppearance(this);
}

void CardHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_compact ? 12 : Theme::radius;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // The clip covers both fills below, so the square-cornered bar also follows the rounded frame.
    painter.setClipPath(shape);
    // Works on a copy because m_color is needed again at its own alpha for the bar, which goes on
    // last, over the wash.
    QColor wash = m_color;
    wash.setAlphaF(0.16);
    painter.fillRect(rect(), wash);
    painter.fillRect(QRect(0, 0, barWidth, height()), m_color);
}

} // namespace tessel::calendar
