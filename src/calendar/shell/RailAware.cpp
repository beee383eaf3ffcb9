/*
 * Runs one of two builders, picked by the header's fixed flag, and lets its widget fill this one;
 * an empty builder leaves no content.
 */
#include "calendar/shell/RailAware.h"

#include <QVBoxLayout>

namespace tessel::calendar {

RailAware::RailAware(const Builder &normal, const Builder &railed, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const Builder &shown = m_railActive ? railed : normal;
    m_content = shown ? shown() : nullptr;
    if (m_content) layout->addWidget(m_content);
}

} // namespace tessel::calendar
