/*
 * Builds a titled card as a column of heading, rounded panel and optional note, and paints the
 * panel. The panel keeps functions instead of colours and calls them at each paint, so a repaint
 * picks up the palette of the moment. Content goes into a second column inside the panel, which
 * grows with it.
 */
#include "menubar/kit/Card.h"

#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessel::menubar {

KitPanel::KitPanel(std::function<QColor()> fill, std::function<QColor()> stroke, qreal radius,
                   QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill)), m_stroke(std::move(stroke)), m_radius(radius)
{
}

void KitPanel::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the pen's width so the 1-wide stroke stays inside the widget: at width 100 the
    // path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(area, m_radius, m_radius);
    painter.fillPath(path, m_fill ? m_fill() : Theme::card());
    if (m_stroke) {
        painter.setPen(QPen(m_stroke(), 1.0));
        painter.drawPath(path);
    }
}

Card::Card(const QString &title, const std::optional<QString> &note, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *heading = new KitLabel(title.toUpper(), 11, QFont::DemiBold, &Theme::muted, this);
    // Qualified because KitLabel has a `font` of its own that takes a size and weight and hides
    // the QLabel getter.
    QFont font = heading->QLabel::font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    heading->setFont(font);
    heading->setObjectName(QStringLiteral("cardTitle"));
    column->addWidget(heading);

    m_body = new KitPanel(&Theme::card, &Theme::line, Theme::radius, this);
    m_body->setObjectName(QStringLiteral("cardBody"));
    m_content = new QVBoxLayout(m_body);
    m_content->setContentsMargins(16, 6, 16, 6);
    m_content->setSpacing(0);
    column->addWidget(m_body);

    // Without a note `m_note` stays null, and so does what `noteLabel` returns.
    if (note) {
        m_note = new KitLabel(*note, 12, QFont::Normal, &Theme::ink2, this);
        m_note->setWrapping(true);
        m_note->setObjectName(QStringLiteral("cardNote"));
        column->addWidget(m_note);
    }
}

void Card::addContent(QWidget *widget)
{
    // The layout sits on `m_body`, so adding the widget makes the panel its parent and owner.
    m_content->addWidget(widget);
}

} // namespace tessel::menubar
