#include "calendar/understanding/MorningBriefCard.h"

#include "calendar/look/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessel::calendar {

MorningBriefCard::MorningBriefCard(const MorningBrief &brief, std::function<void()> onAsk,
                                   std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), m_brief(brief)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    auto *hello = new QLabel(QStringLiteral("Good morning"), this);
    hello->setFont(Theme::font(Theme::TextStyle::footnote, QFont::Bold));
    header->addWidget(hello, 1);
    auto *dismiss = new QToolButton(this);
    dismiss->setText(QStringLiteral("\u2715"));
    dismiss->setAutoRaise(true);
    dismiss->setAccessibleName(QStringLiteral("Put away today's brief"));
    dismiss->setToolTip(dismiss->accessibleName());
    connect(dismiss, &QToolButton::clicked, this, [onDismiss] {
        if (onDismiss) onDismiss();
    });
    m_dismiss = dismiss;
    header->addWidget(dismiss);
    column->addLayout(header);
    for (const QString &line : brief.lines) {
        auto *label = new QLabel(line, this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(Theme::font(Theme::TextStyle::footnote));
        column->addWidget(label);
    }
    auto *ask = new QToolButton(this);
    ask->setText(QStringLiteral("Talk it over with Tiveris"));
    ask->setAutoRaise(true);
    connect(ask, &QToolButton::clicked, this, [onAsk] {
        if (onAsk) onAsk();
    });
    m_ask = ask;
    column->addWidget(ask, 0, Qt::AlignLeft);
}

void MorningBriefCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(card, Theme::card().resolve(palette()));
    painter.setPen(QPen(Theme::line().resolve(palette()), 1));
    painter.drawPath(card);
}

} // namespace tessel::calendar
