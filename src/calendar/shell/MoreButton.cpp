/*
 * Makes a text button whose face and spoken label both derive from a count. `setCount` is the one
 * place that keeps the count, the face and the label in step, and the constructor goes through it
 * too.
 */
#include "calendar/shell/MoreButton.h"

#include "calendar/look/Theme.h"
#include "calendar/shell/ChromePaint.h"

#include <QKeyEvent>

namespace tessel::calendar {

namespace {
ChromeButton::Face moreFace(qsizetype count)
{
    ChromeButton::Face face;
    face.text = MoreButton::text(count);
    face.font = ChromePaint::font(11.5, QFont::DemiBold);
    face.ink = Theme::accentInk();
    face.leading = true;
    face.padding = 4;
    face.minimum = QSize(44, MoreButton::lineHeight);
    return face;
}
} // namespace

// The base class needs a face before `setCount` can run, so the face is built here first.
MoreButton::MoreButton(qsizetype count, QWidget *parent) : ChromeButton(moreFace(count), parent)
{
    setObjectName(QStringLiteral("MoreButton"));
    setCount(count);
}

QString MoreButton::text(qsizetype count)
{
    return QStringLiteral("+") + QString::number(count) + QStringLiteral(" more");
}

void MoreButton::setCount(qsizetype count)
{
    m_count = count;
    setFace(moreFace(count));
    // Only the label has a singular: 1 gives "Show 1 more event", while the visible text stays "+1
    // more".
    setLabel(QStringLiteral("Show ") + QString::number(count) +
             (count == 1 ? QStringLiteral(" more event") : QStringLiteral(" more events")));
}

void MoreButton::keyPressEvent(QKeyEvent *event)
{
    // Return as well as Space: the line reads as a link to the rest of the list.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // `click()` emits the same `clicked` signal as the mouse, and returning here keeps the key
        // from the base class.
        click();
        return;
    }
    ChromeButton::keyPressEvent(event);
}

} // namespace tessel::calendar
