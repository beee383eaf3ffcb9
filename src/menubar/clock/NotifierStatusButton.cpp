/*
 * Passes the clock's face, label and tool tip on to a StatusNotifierItem; once the guarded pointer
 * is null, each call does nothing.
 */
#include "menubar/clock/NotifierStatusButton.h"

#include "platform/StatusNotifierItem.h"

namespace tessel::menubar {

NotifierStatusButton::NotifierStatusButton(StatusNotifierItem *item) : StatusButton(item), m_item(item) {}

void NotifierStatusButton::setImage(const QImage &image)
{
    if (m_item) m_item->setIcons({image});
}

void NotifierStatusButton::setSquareImages(const QList<QImage> &images)
{
    if (m_item) m_item->setIcons(images);
}

void NotifierStatusButton::setToolTip(const QString &text)
{
    if (!m_item) return;
    // Only the first line break splits: "A\nB\nC" gives the title "A" and the description "B\nC".
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    m_item->setToolTip(end < 0 ? text : text.left(end), end < 0 ? QString() : text.mid(end + 1));
}

void NotifierStatusButton::setLabel(const QString &text, const QString &guide)
{
    if (m_item) m_item->setLabel(text, guide);
}

} // namespace tessel::menubar
