#include "menubar/panel/PanelNoticeRow.h"

#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"

namespace tessel::menubar {

PanelNoticeRow::PanelNoticeRow(calendar::Notice &notice, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelNoticeRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(0);
    m_toast = new calendar::NoticeToast(notice, this);
    m_toast->setFocusPolicy(Qt::NoFocus);
    // After the toast has laid itself out for the notice's change.
    connect(&notice, &calendar::Notice::changed, this, &PanelNoticeRow::fit);
    fit();
}

void PanelNoticeRow::fit()
{
    const int height = m_toast->isHidden() ? 0 : m_toast->height() + calendar::NoticeToast::bottomMargin;
    if (height == minimumHeight()) return;
    setFixedHeight(height);
    if (onResized) onResized();
}

} // namespace tessel::menubar
