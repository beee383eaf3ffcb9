/*
 * Prepares a caption label and paints the text itself, taking the accent colour anew at each paint
 * instead of storing it. The accessible name keeps the text as given, so the capitals are only for
 * the eye.
 */
#include "calendar/invites/SectionLabel.h"

#include "calendar/invites/InvitePaint.h"
#include "calendar/look/Theme.h"

#include <QPainter>

namespace tessel::calendar {

SectionLabel::SectionLabel(const QString &text, QWidget *parent)
    : QLabel(text.toUpper(), parent), m_text(text)
{
    setFont(InvitePaint::tracked());
    setTextFormat(Qt::PlainText);
    setContentsMargins(4, 0, 4, 0);
    setAccessibleName(text);
    setAccessibleDescription(QStringLiteral("Heading"));
    InvitePaint::followAppearance(this);
}

void SectionLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(InvitePaint::color(Theme::accent()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::AlignVCenter, text());
}

} // namespace tessel::calendar
