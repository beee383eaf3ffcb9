/*
 * Stacks a heading, a body widget and a blurb, and paints the rounded ground itself behind the
 * body. Rows go into the body's own column through `addRow`, and `rows` reads them back from that
 * layout, so no second list has to be kept in step. The focus ring of a label row is also painted
 * here, which means a row must have its card repainted when its focus changes.
 */
#include "calendar/settings/SettingsCard.h"

#include "calendar/look/Theme.h"
#include "calendar/settings/SettingsRowLabel.h"
#include "calendar/settings/SettingsText.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessel::calendar {

SettingsCard::SettingsCard(const QString &title, const QString &blurb, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    QFont titleFont = Theme::font(Theme::TextStyle::footnote, QFont::DemiBold);
    titleFont.setPixelSize(12);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    m_title = new SettingsText(title.toUpper(), titleFont, &Theme::accent, this);
    m_title->setObjectName(QStringLiteral("settingsCardTitle"));
    m_title->setContentsMargins(4, 0, 4, 0);
    // The upper-casing is for the eye; the accessible name keeps the title as given.
    m_title->setAccessibleName(title);
    m_title->setAccessibleDescription(QStringLiteral("Heading"));
    column->addWidget(m_title);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("settingsCardBody"));
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(16, 4, 16, 4);
    m_rows->setSpacing(0);
    column->addWidget(m_body);

    m_blurb = new SettingsText(blurb, Theme::font(Theme::TextStyle::footnote), &Theme::muted, this);
    m_blurb->setObjectName(QStringLiteral("settingsCardBlurb"));
    m_blurb->setWordWrap(true);
    m_blurb->setContentsMargins(4, 0, 4, 0);
    column->addWidget(m_blurb);
}

void SettingsCard::addRow(QWidget *row)
{
    // The body owns the row from here on. The order of the calls is the order on the card and in
    // `rows`.
    row->setParent(m_body);
    m_rows->addWidget(row);
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    // The card's ground under the rows: the card colour in the rounded shape, a hairline inside.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The body's geometry is already in the card's coordinates, so the title and the blurb stay
    // outside the shape.
    shape.addRoundedRect(QRectF(m_body->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius,
                         Theme::radius);
    painter.fillPath(shape, Theme::card().resolve(palette()));
    painter.setPen(QPen(Theme::line().resolve(palette()), 1));
    painter.drawPath(shape);
    // The keyboard's place: a ring in the accent around a focused label row, reaching into the
    // card's side padding so it never touches the row's text.
    for (const QWidget *row : rows()) {
        if (!row->hasFocus() || !qobject_cast<const SettingsRowLabel *>(row)) continue;
        // A row's geometry is relative to the body, so the body's position is added. The sides
        // reach 10 into the 16 of padding, leaving 6 to the card's edge; a 48 high row gets a ring
        // 40 high.
        const QRectF ring = QRectF(row->geometry()).translated(m_body->pos()).adjusted(-10, 4, 10, -4);
        painter.setPen(QPen(Theme::accent().resolve(palette()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, 10, 10);
    }
}

QList<QWidget *> SettingsCard::rows() const
{
    QList<QWidget *> widgets;
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget *w = m_rows->itemAt(i)->widget()) widgets.append(w);
    return widgets;
}

} // namespace tessel::calendar
