/*
 * Builds a single button out of labels, faces and a chevron, all created in the constructor. The
 * children ignore the mouse, so the whole row clicks as one, and the button itself paints nothing
 * but the focus ring. The open flag is fixed at construction and a click does not change it, so
 * showing the other state takes a new row.
 */
#include "calendar/detail/GuestSummaryRow.h"

#include "calendar/detail/DetailSymbol.h"
#include "calendar/detail/GuestFaces.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/look/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessel::calendar {

GuestSummaryRow::GuestSummaryRow(const std::optional<QString> &title, const QList<CardGuest> &guests,
                                 const QString &summary, bool open, QWidget *parent)
    : QAbstractButton(parent), m_open(open)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(6);
    // Without a title m_title stays null, and so does what titleLabel() returns.
    if (title) {
        m_title = new QLabel(*title, this);
        // Plain text keeps a title that contains markup from being rendered as rich text; the
        // summary is treated alike.
        m_title->setTextFormat(Qt::PlainText);
        m_title->setFont(Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
        InvitePaint::tint(m_title, Theme::ink());
        column->addWidget(m_title);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_faces = new GuestFaces(guests, 26, 5, this);
    row->addWidget(m_faces, 0, Qt::AlignVCenter);
    m_summary = new QLabel(summary, this);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_summary->setFont(Theme::font(Theme::TextStyle::footnote));
    InvitePaint::tint(m_summary, Theme::ink2());
    row->addWidget(m_summary, 1);
    row->addSpacing(4);
    m_chevron = new DetailSymbol(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 13,
                                 Theme::muted(), 16, this);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // The row was made without a parent; adding it here hands it to the column.
    column->addLayout(row);
    // Must come after the last child is created, since it reaches only those that exist by now. A
    // child missed here would take clicks meant for the button.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Title and summary are read out as one name, such as "Invited by Ann. 8 guests".
    QStringList spoken;
    if (title) spoken.append(*title);
    spoken.append(summary);
    setAccessibleName(spoken.join(QStringLiteral(". ")));
    setAccessibleDescription(QString::fromLatin1(open ? openHint : foldedHint));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumHeight(44);
}

QSize GuestSummaryRow::sizeHint() const
{
    // Raises each dimension on its own: a layout of 180 by 50 gives 200 by 50.
    return layout()->sizeHint().expandedTo({200, 44});
}

QSize GuestSummaryRow::minimumSizeHint() const
{
    return layout()->minimumSize().expandedTo({100, 44});
}

// QAbstractButton leaves painting to its subclasses, so an override is required even though the
// children draw the content.
void GuestSummaryRow::paintEvent(QPaintEvent *)
{
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    InvitePaint::drawFocusRing(painter, QRectF(rect()), 8);
}

} // namespace tessel::calendar
