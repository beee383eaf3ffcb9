/*
 * Builds a fixed-width column of labels, a checkbox and buttons that offers the waiting update.
 * The notes, the link and the presence of Later are read once in the constructor, while refresh()
 * keeps the title and Update Now in step with the stored version when its defaults key changes.
 * Both buttons go through dismiss(), which closes the surrounding window; Update Now then starts
 * the installation.
 */
#include "menubar/kit/UpdateReadyView.h"

#include "kits/update/RKUpdate.h"
#include "kits/update/RKUpdateCardView.h"
#include "kits/update/RKUpdateInk.h"
#include "menubar/kit/Theme.h"
#include "platform/Defaults.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel::menubar {

UpdateReadyView::UpdateReadyView(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(380);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(32, 32, 32, 32);
    stack->setSpacing(18);

    auto *sparkles = new QLabel(QStringLiteral("\u2726"), this);
    QFont big = sparkles->font();
    big.setPointSizeF(40);
    big.setWeight(QFont::Light);
    sparkles->setFont(big);
    stack->addWidget(sparkles, 0, Qt::AlignHCenter);

    m_title = new QLabel(this);
    m_title->setFont(Theme::display(22));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    stack->addWidget(m_title);

    m_notes = new QLabel(RKUpdate::pendingUpdateNotes().value_or(
                             QStringLiteral("Downloaded and verified in the background. One quick relaunch "
                                            "finishes it.")),
                         this);
    QFont small = m_notes->font();
    small.setPointSizeF(12);
    m_notes->setFont(small);
    m_notes->setAlignment(Qt::AlignHCenter);
    m_notes->setWordWrap(true);
    // Markup in the notes shows as typed instead of being interpreted.
    m_notes->setTextFormat(Qt::PlainText);
    stack->addWidget(m_notes);

    // m_link stays null without an address, so later uses must test it. Escaping after encoding
    // keeps the attribute intact when the address holds an ampersand, as in ?a=1&b=2.
    if (const std::optional<QUrl> address = RKUpdate::pendingUpdateNotesURL()) {
        m_link = new QLabel(QStringLiteral("<a href=\"%1\">Learn more</a>")
                                .arg(address->toString(QUrl::FullyEncoded).toHtmlEscaped()),
                            this);
        QFont linkFont = m_link->font();
        linkFont.setPointSizeF(11);
        m_link->setFont(linkFont);
        m_link->setOpenExternalLinks(true);
        stack->addWidget(m_link, 0, Qt::AlignHCenter);
    }

    m_silent = new QCheckBox(QStringLiteral("From now on, update silently even while I'm working"), this);
    QFont boxFont = m_silent->font();
    boxFont.setPointSizeF(11);
    m_silent->setFont(boxFont);
    // The column leaves 316 for the box: 380 less the 32 margin on each side.
    RKUpdateCardView::fitBoxText(m_silent, 380 - 64);
    // Set before toggled is connected, so that showing the stored choice does not write it back.
    m_silent->setChecked(RKUpdate::silentWhenActive());
    connect(m_silent, &QCheckBox::toggled, this, [](bool on) { RKUpdate::setSilentWhenActive(on); });
    stack->addWidget(m_silent, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->addStretch(1);
    if (!RKUpdate::pendingUpdateIsCritical()) {
        m_later = new QPushButton(QStringLiteral("Later"), this);
        // Otherwise, in a dialog, Later would take over the default role, and with it the Enter
        // key, whenever it has the focus.
        m_later->setAutoDefault(false);
        connect(m_later, &QPushButton::clicked, this, &UpdateReadyView::dismiss);
        buttons->addWidget(m_later);
    }
    m_updateNow = new QPushButton(QStringLiteral("Update Now"), this);
    QFont strong = m_updateNow->font();
    strong.setPointSizeF(13);
    strong.setWeight(QFont::DemiBold);
    m_updateNow->setFont(strong);
    m_updateNow->setDefault(true);
    m_updateNow->setAutoDefault(true);
    // The window closes before the installation starts; the second call uses nothing of this view.
    connect(m_updateNow, &QPushButton::clicked, this, [this] {
        dismiss();
        RKUpdate::installPendingNow();
    });
    buttons->addWidget(m_updateNow);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &key) {
        if (key == QLatin1String(pendingKey)) refresh();
    });
    RKUpdateInk::applySecondary(m_notes);
    RKUpdateInk::applySecondary(m_silent);
    refresh();
}

// Wrapped labels need more height the narrower they are, so the height is asked for at exactly
// 380, margins included.
QSize UpdateReadyView::sizeHint() const
{
    return {380, layout()->totalHeightForWidth(380)};
}

// An unset key reads as an empty string, which refresh() takes to mean that nothing waits.
QString UpdateReadyView::pendingUpdate() const
{
    return Defaults::standard().stringOr(QString::fromLatin1(pendingKey), QString());
}

void UpdateReadyView::refresh()
{
    const QString pending = pendingUpdate();
    m_title->setText(pending.isEmpty()
                         ? appName() + QStringLiteral(" is up to date")
                         : appName() + QStringLiteral(" v") + pending + QStringLiteral(" is ready"));
    m_updateNow->setEnabled(!pending.isEmpty());
}

// window() returns the view itself when nothing encloses it, and the view then closes itself.
void UpdateReadyView::dismiss()
{
    if (QWidget *holder = window(); holder && holder != this)
        holder->close();
    else
        close();
}

// The inks are applied again after a palette change, once the base class has handled it.
void UpdateReadyView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        RKUpdateInk::applySecondary(m_notes);
        RKUpdateInk::applySecondary(m_silent);
        if (m_link) RKUpdateInk::applyLink(m_link);
    }
}

} // namespace tessel::menubar
