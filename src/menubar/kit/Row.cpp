/*
 * Lays out a row as a column: a padded line holding the texts and the optional control, then a
 * hairline unless the row is the last. The widgets are put in place once, in the constructor, and
 * parented to the row.
 */
#include "menubar/kit/Row.h"

#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tessel::menubar {

KitDivider::KitDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void KitDivider::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter painter(this);
    painter.fillRect(rect(), Theme::line());
}

Row::Row(const QString &label, const std::optional<QString> &detail, bool last, QWidget *trailing,
         QWidget *parent)
    : QWidget(parent), m_trailing(trailing)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 10, 0, 10);
    line->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_label = new KitLabel(label, 13.5, QFont::Normal, &Theme::ink, this);
    m_label->setObjectName(QStringLiteral("rowLabel"));
    m_label->setWrapping(true);
    texts->addWidget(m_label);
    // An absent detail makes no label and `detailWidget` stays null; an empty text still makes
    // one.
    if (detail) {
        m_detail = new KitLabel(*detail, 11.5, QFont::Normal, &Theme::ink2, this);
        m_detail->setObjectName(QStringLiteral("rowDetail"));
        m_detail->setWrapping(true);
        texts->addWidget(m_detail);
    }
    line->addLayout(texts, 1);
    // Comes on top of the line's spacing of 12, so 24 separate the texts from the control.
    line->addSpacing(12);
    if (trailing) {
        // The row takes ownership here, so the control is deleted with it.
        trailing->setParent(this);
        // A switch or picker is named by its row for assistive technology.
        if (trailing->accessibleName().isEmpty()) trailing->setAccessibleName(label);
        line->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    column->addLayout(line);
    if (!last) {
        // Added to the outer column, which has no margins, so the line spans the full width.
        m_divider = new KitDivider(this);
        column->addWidget(m_divider);
    }
}

} // namespace tessel::menubar
