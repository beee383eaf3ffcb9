/*
 * Builds a centred column of symbol, title and wrapping body once, in the constructor, and tints
 * the two texts as its last step. The labels are the only store of the two texts, so the getters
 * read them back from there, while the symbol's name is kept apart. A later palette change asks
 * for a repaint of the mark.
 */
#include "calendar/invites/Quiet.h"

#include "calendar/invites/InvitePaint.h"
#include "calendar/invites/SymbolMark.h"
#include "calendar/look/Theme.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
constexpr int quietSymbolSize = 34;
} // namespace

Quiet::Quiet(const QString &symbol, const QString &title, const QString &body, QWidget *parent)
    : QWidget(parent), m_symbol(symbol)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 40, 12, 40);
    column->setSpacing(10);
    m_mark = new SymbolMark(symbol, quietSymbolSize, Theme::accent(), this);
    column->addWidget(m_mark, 0, Qt::AlignHCenter);
    m_title = new QLabel(title, this);
    // Plain text keeps QLabel from guessing at rich text, so a title holding tags shows them
    // literally.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(InvitePaint::display(26));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_body = new QLabel(body, this);
    m_body->setTextFormat(Qt::PlainText);
    m_body->setFont(InvitePaint::font(InvitePaint::Style::subheadline));
    m_body->setAlignment(Qt::AlignHCenter);
    m_body->setWordWrap(true);
    column->addWidget(m_body);
    setAccessibleName(title + QStringLiteral(". ") + body);
    restyle();
}

QString Quiet::title() const
{
    return m_title->text();
}

QString Quiet::body() const
{
    return m_body->text();
}

void Quiet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) m_mark->update();
}

// Needs both labels and the mark to exist, so the constructor calls it last.
void Quiet::restyle()
{
    InvitePaint::tint(m_title, Theme::ink());
    InvitePaint::tint(m_body, Theme::ink2());
    m_mark->update();
}

} // namespace tessel::calendar
