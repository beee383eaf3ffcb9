/*
 * Keeps a window row exactly as tall as the toast it holds, recomputed whenever the notice reports
 * a change.
 */
#include "menubar/kit/NoticeRow.h"

#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"

namespace tessel::menubar {

NoticeRow::NoticeRow(calendar::Notice &notice, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NoticeRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(0);
    m_toast = new calendar::NoticeToast(notice, this);
    m_toast->setFocusPolicy(Qt::NoFocus);
    // After the toast has laid itself out for the notice's change.
    connect(&notice, &calendar::Notice::changed, this, &NoticeRow::fit);
    fit();
}

void NoticeRow::fit()
{
    // `isHidden` asks whether the toast itself was hidden, so a window not yet shown still gets
    // its height.
    const int height = m_toast->isHidden() ? 0 : m_toast->height() + calendar::NoticeToast::bottomMargin;
    // `setFixedHeight` also sets the minimum, which therefore holds the last height.
    if (height == minimumHeight()) return;
    setFixedHeight(height);
    if (onResized) onResized();
}

} // namespace tessel::menubar
