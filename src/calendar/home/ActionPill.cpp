/*
 * Builds three icon buttons in a row, each calling its own callback on a click, and paints the
 * capsule behind them and the dividers between them. The constructor fixes the size from the row's
 * hint, margins included, and `capsule` takes those margins off again, so layout and painting
 * share `shadowRoom`.
 */
#include "calendar/home/ActionPill.h"

#include "calendar/home/PillButton.h"
#include "calendar/look/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tessel::calendar {

ActionPill::ActionPill(std::function<void()> onAsk, std::function<void()> onSearch,
                       std::function<void()> onAdd, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ActionPill"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(shadowRoom, shadowRoom, shadowRoom, shadowRoom);
    row->setSpacing(0);
    const struct
    {
        const char *symbol;
        const char *label;
        std::function<void()> action;
    } items[] = {{"sparkles", "Ask AI", std::move(onAsk)},
                 {"magnifyingglass", "Search", std::move(onSearch)},
                 {"plus", "Add an event", std::move(onAdd)}};
    for (const auto &item : items) {
        // The dividers are painted between the buttons: one point each.
        if (!m_buttons.isEmpty()) row->addSpacing(1);
        auto *button =
            new PillButton(QString::fromLatin1(item.symbol), QString::fromLatin1(item.label), this);
        // The button's handler needs its own copy, as `items` ends with the constructor. An empty
        // callback is skipped, since calling one would throw.
        const std::function<void()> action = item.action;
        connect(button, &QAbstractButton::clicked, this, [action] {
            if (action) action();
        });
        row->addWidget(button);
        m_buttons.append(button);
    }
    setFixedSize(row->sizeHint());
}

// 0 is Ask AI, 1 Search, 2 Add an event; any other index gives null.
PillButton *ActionPill::button(int index) const
{
    return m_buttons.value(index);
}

QRect ActionPill::capsule() const
{
    return rect().adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
}

void ActionPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(capsule()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = shape.height() / 2;
    // A soft shadow 4 points below: black at 12 %, spread over about 10 points.
    for (int i = 10; i >= 1; i -= 1) {
        // Each layer has alpha int(3.06) = 3 of 255. All ten overlap under the capsule for about
        // 11 %, and just one reaches the rim, 6 points out. With the shift of 4 that is 10 points
        // below, inside the 14 of `shadowRoom`.
        QColor shade(0, 0, 0, int(255 * 0.12 / 10.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        const QRectF blur = shape.translated(0, 4).adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6);
        painter.drawRoundedRect(blur, radius + i * 0.6, radius + i * 0.6);
    }
    // The regular material: the card colour, slightly translucent, over the ground.
    QColor fill = Theme::card().resolve(palette());
    fill.setAlphaF(0.94);
    painter.setBrush(fill);
    painter.setPen(QPen(Theme::line().resolve(palette()), 1));
    painter.drawRoundedRect(shape, radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::line().resolve(palette()));
    for (int i = 1; i < m_buttons.size(); ++i) {
        // The row left a gap of 1 point before this button, and the divider fills it.
        const int x = m_buttons.at(i)->x() - 1;
        painter.drawRect(QRectF(x, capsule().center().y() - dividerHeight / 2.0 + 0.5, 1, dividerHeight));
    }
}

} // namespace tessel::calendar
