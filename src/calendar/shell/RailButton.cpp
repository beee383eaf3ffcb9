/*
 * Joins a button's click and focus handling to a child icon that does the drawing. The badge count
 * lives in the icon alone, and size and hit testing are asked of it too, so the two can't
 * disagree.
 */
#include "calendar/shell/RailButton.h"

#include "calendar/shell/RailIcon.h"

namespace tessel::calendar {

RailButton::RailButton(const QString &label, const QString &systemImage, int badge,
                       std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_label(label), m_icon(new RailIcon(systemImage, badge, this)),
      m_action(std::move(action))
{
    setObjectName(QStringLiteral("RailButton"));
    setAccessibleName(label);
    setFocusPolicy(Qt::TabFocus);
    // The icon draws; the button takes every press and decides by the circle.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(m_icon->sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action) m_action();
    });
}

int RailButton::badge() const
{
    return m_icon->badge();
}

void RailButton::setBadge(int badge)
{
    m_icon->setBadge(badge);
}

QSize RailButton::sizeHint() const
{
    return m_icon->sizeHint();
}

// The icon sits at the button's origin, so the position needs no mapping between the two.
bool RailButton::hitButton(const QPoint &pos) const
{
    return m_icon->inCircle(pos);
}

// Empty because the child icon paints itself, yet required: QAbstractButton leaves paintEvent()
// pure virtual.
void RailButton::paintEvent(QPaintEvent *) {}

} // namespace tessel::calendar
