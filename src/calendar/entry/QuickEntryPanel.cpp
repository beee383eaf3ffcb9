#include "calendar/entry/QuickEntryPanel.h"

#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace tessel::calendar {

QuickEntryPanel::QuickEntryPanel(const QDateTime &day, std::function<void()> onClose,
                                 std::function<void()> onAdded, QWidget *parent)
    : QWidget(parent), m_day(day), m_onAdded(std::move(onAdded))
{
    setMinimumHeight(44);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    auto *label = new QLabel(Format::fullDate(day.toLocalTime().date()), this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(Theme::TextStyle::footnote, QFont::DemiBold));
    row->addWidget(label, 1);
    auto *close = new QToolButton(this);
    close->setText(QStringLiteral("\u2715"));
    close->setAutoRaise(true);
    close->setAccessibleName(QStringLiteral("Close"));
    close->setToolTip(close->accessibleName());
    connect(close, &QToolButton::clicked, this, [onClose] {
        if (onClose) onClose();
    });
    m_close = close;
    row->addWidget(close);
}

void QuickEntryPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(card, Theme::card().resolve(palette()));
    painter.setPen(QPen(Theme::line().resolve(palette()), 1));
    painter.drawPath(card);
}

} // namespace tessel::calendar
