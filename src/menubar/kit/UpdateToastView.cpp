/*
 * Lays out the note's row once, in the constructor, and fixes the view at the resulting size.
 * After that it reacts: the pointer entering or leaving goes to the hover callback, a click on the
 * close button to the close callback, and a palette change applies the inks again. It neither
 * times nor closes itself; that is left to whoever supplies the callbacks.
 */
#include "menubar/kit/UpdateToastView.h"

#include "kits/update/RKUpdateInk.h"
#include "kits/update/RKUpdateToastSlot.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace tessel::menubar {

// The callbacks are called without a test, so pass a callable or leave the defaults, which do
// nothing; an empty std::function would throw when called.
UpdateToastView::UpdateToastView(const QString &appName, const QString &version,
                                 const std::optional<QUrl> &notesURL, std::function<void(bool)> onHover,
                                 std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_appName(appName), m_onHover(std::move(onHover)), m_onClose(std::move(onClose))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto *check = new QLabel(QStringLiteral("\u2714"), this);
    QPalette green = check->palette();
    green.setColor(QPalette::WindowText, QColor(0x34, 0xC7, 0x59));
    check->setPalette(green);
    row->addWidget(check);
    m_message = new QLabel(QStringLiteral("Updated to v") + version, this);
    QFont medium = m_message->font();
    medium.setPointSizeF(12);
    medium.setWeight(QFont::Medium);
    m_message->setFont(medium);
    m_message->setTextFormat(Qt::PlainText);
    row->addWidget(m_message);
    // m_dot and m_link are made together, or both stay null.
    if (notesURL) {
        m_dot = new QLabel(QStringLiteral("\u00B7"), this);
        RKUpdateInk::applySecondary(m_dot);
        row->addWidget(m_dot);
        m_link = new QLabel(QStringLiteral("<a href=\"%1\">See what's new</a>")
                                .arg(notesURL->toString(QUrl::FullyEncoded).toHtmlEscaped()),
                            this);
        QFont plain = m_link->font();
        plain.setPointSizeF(12);
        m_link->setFont(plain);
        m_link->setOpenExternalLinks(true);
        RKUpdateInk::applyLink(m_link);
        row->addWidget(m_link);
    }
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("\u2715"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setAutoRaise(true);
    QFont mark = m_close->font();
    mark.setPointSizeF(9);
    mark.setWeight(QFont::DemiBold);
    m_close->setFont(mark);
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    RKUpdateInk::applySecondary(m_close);
    // Added to the row's spacing of 10, this sets the button 12 from the text.
    row->addSpacing(2);
    row->addWidget(m_close);
    connect(m_close, &QToolButton::clicked, this, [this] { m_onClose(); });
    // Must follow the last addition to the row, as the size is measured from what the layout holds
    // now.
    setFixedSize(sizeHint());
}

// The plate ends up behind the labels and the button, because Qt paints child widgets after their
// parent.
void UpdateToastView::paintEvent(QPaintEvent *)
{
    RKUpdateToastSlot::paintPlate(this);
}

void UpdateToastView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    if (m_dot) RKUpdateInk::applySecondary(m_dot);
    if (m_link) RKUpdateInk::applyLink(m_link);
    RKUpdateInk::applySecondary(m_close);
}

void UpdateToastView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_onHover(true);
}

void UpdateToastView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_onHover(false);
}

} // namespace tessel::menubar
