#include "calendar/shell/Notice.h"

#include <QTimer>

namespace tessel::calendar {

Notice &Notice::shared()
{
    static Notice *notice = new Notice;
    return *notice;
}

Notice::Notice() : m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Notice::hide);
}

void Notice::show(const QString &text, std::function<void()> undo)
{
    m_text = text;
    m_undo = std::move(undo);
    m_timer->start(m_undo ? undoShownMs : plainShownMs);
    emit changed();
}

void Notice::runUndo()
{
    auto undo = m_undo;
    hide();
    if (undo) undo();
}

void Notice::hide()
{
    m_timer->stop();
    if (!m_text && !m_undo) return;
    m_text.reset();
    m_undo = nullptr;
    emit changed();
}

} // namespace tessel::calendar
