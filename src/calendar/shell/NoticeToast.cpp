#include "calendar/shell/NoticeToast.h"

#include "calendar/look/Theme.h"
#include "calendar/shell/Notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace tessel::calendar {

NoticeToast::NoticeToast(Notice *notice, QWidget *parent) : QWidget(parent), m_notice(notice)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(38, 10, 38, 10);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    m_undo = new QPushButton(QStringLiteral("Undo"), this);
    m_undo->setFlat(true);
    m_undo->setAccessibleDescription(QString::fromLatin1(undoHint));
    connect(m_undo, &QPushButton::clicked, notice, &Notice::runUndo);
    row->addWidget(m_undo);
    connect(notice, &Notice::changed, this, &NoticeToast::follow);
    follow();
}

QString NoticeToast::text() const
{
    return m_text->text();
}

void NoticeToast::follow()
{
    const auto text = m_notice->text();
    m_text->setText(text.value_or(QString()));
    m_undo->setVisible(m_notice->hasUndo());
    QPalette p = m_text->palette();
    p.setColor(QPalette::WindowText, Theme::ground().resolve());
    m_text->setPalette(p);
    m_undo->setPalette(p);
    setVisible(text.has_value());
}

void NoticeToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::ink().resolve());
    const QRectF box = QRectF(rect()).adjusted(20, 0, -20, -12);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

} // namespace tessel::calendar
