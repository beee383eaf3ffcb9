/*
 * Lays out the toast's single row and reports what the pointer does through two callbacks,
 * `onHover` and `onClose`, without knowing who shows it. The plate comes from the slot's shared
 * painter, and the ink is applied once at the end of construction and again on each palette
 * change.
 */
#include "kits/update/RKUpdateToastView.h"

#include "kits/update/RKUpdateInk.h"
#include "kits/update/RKUpdateToastSlot.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace tessel {

RKUpdateToastView::RKUpdateToastView(const QString &appName, const QString &version,
                                     const std::optional<QUrl> &notesURL, const QIcon &icon, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    if (!icon.isNull()) {
        auto *image = new QLabel(this);
        image->setPixmap(icon.pixmap(22, 22));
        image->setFixedSize(22, 22);
        image->setScaledContents(true);
        row->addWidget(image);
    }
    // The two-argument form of arg() fills both places in one pass, so a "%2" inside the
    // application's name stays as it is.
    m_message = new QLabel(QStringLiteral("%1 updated to %2").arg(appName, version), this);
    QFont medium = m_message->font();
    medium.setPointSizeF(12);
    medium.setWeight(QFont::Medium);
    m_message->setFont(medium);
    m_message->setTextFormat(Qt::PlainText);
    row->addWidget(m_message);
    if (notesURL) {
        m_dot = new QLabel(QStringLiteral("\u00B7"), this);
        row->addWidget(m_dot);
        // The address goes into an HTML attribute, so it is percent-encoded and then escaped:
        // "?a=1&b=2" is written as "?a=1&amp;b=2" and the label decodes it again.
        m_link = new QLabel(QStringLiteral("<a href=\"%1\">See what's new</a>")
                                .arg(notesURL->toString(QUrl::FullyEncoded).toHtmlEscaped()),
                            this);
        QFont plain = m_link->font();
        plain.setPointSizeF(12);
        m_link->setFont(plain);
        m_link->setTextFormat(Qt::RichText);
        m_link->setOpenExternalLinks(true);
        m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        row->addWidget(m_link);
    }
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("\u2715"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    QFont mark = m_close->font();
    mark.setPointSizeF(9);
    mark.setWeight(QFont::DemiBold);
    m_close->setFont(mark);
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    row->addSpacing(2);
    row->addWidget(m_close);
    // The lambda looks up `onClose` at the click, so a handler assigned after construction is the
    // one called. Connecting the function object itself would keep a copy of the empty default.
    connect(m_close, &QToolButton::clicked, this, [this] { onClose(); });
    applyInk();
    // Comes last because the size hint depends on the widgets and fonts set above.
    setFixedSize(sizeHint());
}

void RKUpdateToastView::paintEvent(QPaintEvent *)
{
    RKUpdateToastSlot::paintPlate(this);
}

void RKUpdateToastView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    onHover(true);
}

void RKUpdateToastView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    onHover(false);
}

void RKUpdateToastView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyInk();
}

void RKUpdateToastView::applyInk()
{
    // The dot and the link exist only when a notes address was given; the close button is made in
    // every case.
    if (m_dot) RKUpdateInk::applySecondary(m_dot);
    if (m_link) RKUpdateInk::applyLink(m_link);
    RKUpdateInk::applySecondary(m_close);
}

} // namespace tessel
