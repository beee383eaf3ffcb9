/*
 * Lays out a title that takes the spare width and three symbol buttons, and turns their clicks
 * into the callbacks its creator passed in. The header never moves the month itself: a click is
 * only reported, and new texts arrive when `setMonth` is called.
 */
#include "calendar/shell/MonthHeader.h"

#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/MonthTitle.h"

#include <QHBoxLayout>

namespace tessel::calendar {

namespace {
ChromeButton *headerStep(const QString &symbol, qreal size, const QString &label, QWidget *parent)
{
    ChromeButton::Face face;
    face.symbol = symbol;
    face.symbolSize = size;
    face.ink = Theme::ink2();
    face.minimum = QSize(26, 26);
    auto *button = new ChromeButton(face, parent);
    button->setLabel(label);
    return button;
}
} // namespace

MonthHeader::MonthHeader(Actions actions, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *title = new MonthTitle(this);
    m_title = title;
    // Each callback is captured by copy because `actions` is gone once the constructor returns. An
    // empty one leaves its button without effect.
    connect(title, &QAbstractButton::clicked, this, [onTitle = actions.onTitle] {
        if (onTitle) onTitle();
    });
    row->addWidget(title, 1);
    m_prev = headerStep(QStringLiteral("chevron.left"), 13, QStringLiteral("Previous month"), this);
    m_next = headerStep(QStringLiteral("chevron.right"), 13, QStringLiteral("Next month"), this);
    m_add = headerStep(QStringLiteral("plus"), 14, QStringLiteral("New event"), this);
    m_add->setToolTip(QStringLiteral("New event (Ctrl+N)"));
    connect(m_prev, &QAbstractButton::clicked, this, [onStep = actions.onStep] {
        if (onStep) onStep(-1);
    });
    connect(m_next, &QAbstractButton::clicked, this, [onStep = actions.onStep] {
        if (onStep) onStep(1);
    });
    connect(m_add, &QAbstractButton::clicked, this, [onAdd = actions.onAdd] {
        if (onAdd) onAdd();
    });
    row->addWidget(m_prev);
    row->addWidget(m_next);
    row->addWidget(m_add);
}

void MonthHeader::setMonth(const QDateTime &shown)
{
    // The month is read in the system's time zone: 31 January 23:30 UTC shows as February at
    // UTC+1.
    const QDate date = shown.toLocalTime().date();
    m_month = Format::month(date);
    m_year = Format::year(date);
    // The cast holds only because the constructor stores a `MonthTitle` in `m_title`, which is
    // declared as a plain `QAbstractButton`.
    static_cast<MonthTitle *>(m_title)->setTexts(m_month, m_year);
}

} // namespace tessel::calendar
