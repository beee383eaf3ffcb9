/*
 * Follows a widget's show and hide events through an event filter and turns them into begin and
 * end calls under one token.
 */
#include "kits/diagnostics/StatsSpan.h"

#include "kits/diagnostics/Stats.h"

#include <QEvent>
#include <QUuid>
#include <QWidget>

namespace tessel {

StatsSpan *StatsSpan::attach(QWidget *widget, const QString &id)
{
    return new StatsSpan(widget, id);
}

StatsSpan::StatsSpan(QWidget *widget, const QString &id)
    : QObject(widget), m_id(id), m_token(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8))
{
    widget->installEventFilter(this);
    // A widget already visible has had its show event, so its span starts here.
    if (widget->isVisible()) Stats::begin(m_id, m_token);
}

bool StatsSpan::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Show)
            Stats::begin(m_id, m_token);
        else if (event->type() == QEvent::Hide)
            Stats::end(m_id, m_token);
    }
    // The base class returns false, so the widget still receives the event.
    return QObject::eventFilter(watched, event);
}

} // namespace tessel
