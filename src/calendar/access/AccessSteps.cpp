/*
 * Lays out one row per step, an empty badge widget beside a wrapping label, and paints the badges
 * on the card itself. The layout places the badge widgets, and paintEvent() reads their geometry
 * to know where each circle and number goes. The two lists are filled together in step order, so a
 * badge's index gives its number.
 */
#include "calendar/access/AccessSteps.h"

#include "calendar/look/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessel::calendar {

AccessSteps::AccessSteps(const QStringList &steps, QWidget *parent) : AccessCard(parent), m_steps(steps)
{
    setObjectName(QStringLiteral("AccessSteps"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(rowSpacing);
    for (const QString &step : steps) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *badge = new QWidget(this);
        badge->setFixedSize(badgeSide, badgeSide);
        auto *text = new QLabel(step, this);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        text->setFont(Theme::font(Theme::TextStyle::subheadline));
        // At least as tall as the badge, so a one-line step is centred against it; a longer step
        // grows downward while the badge stays at the top.
        text->setMinimumHeight(badgeSide);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(badge, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        column->addLayout(row);
        m_badges.append(badge);
        m_texts.append(text);
    }
    // Runs last because it colours the labels collected in the loop above.
    applyColors();
}

void AccessSteps::applyColors()
{
    const QColor ink = Theme::ink().resolve(palette());
    for (QLabel *text : std::as_const(m_texts)) {
        QPalette p = text->palette();
        // Leaves a label alone when its colour already matches, which spares a needless palette
        // change.
        if (p.color(QPalette::WindowText) == ink) continue;
        p.setColor(QPalette::WindowText, ink);
        text->setPalette(p);
    }
}

void AccessSteps::paintEvent(QPaintEvent *event)
{
    AccessCard::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QFont number = Theme::font(Theme::TextStyle::subheadline, QFont::Bold);
    painter.setFont(number);
    for (int i = 0; i < m_badges.size(); ++i) {
        const QRect area = m_badges[i]->geometry();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accent().resolve(palette()));
        painter.drawEllipse(area);
        painter.setPen(Theme::onAccent().resolve(palette()));
        painter.drawText(area, Qt::AlignCenter, QString::number(i + 1));
    }
}

} // namespace tessel::calendar
