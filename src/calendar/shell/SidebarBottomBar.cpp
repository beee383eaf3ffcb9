/*
 * Lays out the Ask AI button, the picker and an empty square in one row, with equal stretches on
 * both sides of the picker to share the spare width. The picker comes from the caller and is taken
 * over as a child; clicks on the button go to the callback given at construction.
 */
#include "calendar/shell/SidebarBottomBar.h"

#include "calendar/look/Theme.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/TourAnchor.h"

#include <QHBoxLayout>

namespace tessel::calendar {

SidebarBottomBar::SidebarBottomBar(std::function<void()> onAsk, QWidget *picker, QWidget *parent)
    : QWidget(parent), m_picker(picker)
{
    setFixedHeight(barHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    ChromeButton::Face face;
    face.symbol = QStringLiteral("sparkles");
    face.symbolSize = 14;
    face.ink = Theme::ink2();
    face.shape = ChromeButton::Shape::circle;
    face.fill = Theme::card();
    face.border = Theme::line();
    face.minimum = QSize(side, side);
    m_ask = new ChromeButton(face, this);
    m_ask->setLabel(QStringLiteral("Ask AI"));
    connect(m_ask, &QAbstractButton::clicked, this, [onAsk] {
        if (onAsk) onAsk();
    });
    row->addWidget(m_ask);
    row->addStretch(1);
    // A null picker becomes an empty widget, so the steps below and picker() have one to work
    // with.
    if (!m_picker) m_picker = new QWidget(this);
    m_picker->setParent(this);
    tourAnchor(m_picker, QStringLiteral("sets"));
    row->addWidget(m_picker);
    row->addStretch(1);
    m_balance = new QWidget(this);
    m_balance->setFixedSize(side, side);
    // The square is only a spacer, so mouse events pass through it to the bar.
    m_balance->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_balance);
}

} // namespace tessel::calendar
