#include "calendar/understanding/DuplicatesLabel.h"

#include <QEvent>

namespace tessel::calendar {

DuplicatesLabel::DuplicatesLabel(QWidget *parent) : QLabel(parent) {}

int DuplicatesLabel::heightForWidth(int width) const
{
    if (m_measured != text() || m_measuredWrap != wordWrap()) {
        m_measured = text();
        m_measuredWrap = wordWrap();
        m_heights.clear();
    }
    for (const auto &[known, height] : std::as_const(m_heights)) {
        if (known == width) return height;
    }
    const int height = QLabel::heightForWidth(width);
    if (m_heights.size() == widthsKept) m_heights.removeLast();
    m_heights.prepend({width, height});
    return height;
}

void DuplicatesLabel::changeEvent(QEvent *event)
{
    // What else sizes the text (the font, the style, the margins) comes as a change.
    if (event->type() != QEvent::PaletteChange) m_heights.clear();
    QLabel::changeEvent(event);
}

} // namespace tessel::calendar
