/*
 * Builds a widget from a callback that is told how much trailing width to keep free, and lays the
 * result edge to edge.
 */
#include "calendar/shell/InnerCameraReserve.h"

#include <QVBoxLayout>

#include <cmath>

namespace tessel::calendar {

InnerCameraReserve::InnerCameraReserve(const Content &content, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_content = content ? content(reserve) : nullptr;
    if (m_content) layout->addWidget(m_content);
}

InnerCameraReserve *tesselClearOfInnerCamera(QWidget *view)
{
    return new InnerCameraReserve([view](qreal width) {
        // Made without a parent: the reserve's layout adopts it, and `view` in turn moves under
        // it.
        auto *padded = new QWidget;
        auto *layout = new QVBoxLayout(padded);
        layout->setContentsMargins(0, 0, int(std::lround(width)), 0);
        layout->setSpacing(0);
        layout->addWidget(view);
        return padded;
    });
}

} // namespace tessel::calendar
