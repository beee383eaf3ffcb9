/*
 * Lays out the ready-to-install card from top to bottom and passes its button clicks to the two
 * callbacks given at construction. What depends on the pending update is read once while building,
 * so a card already open does not follow later changes. The silent-install box writes its setting
 * directly to the updater, apart from the buttons. Text colours are applied at the end of
 * construction and again whenever the palette or style changes.
 */
#include "kits/update/RKUpdateCardView.h"

#include "kits/update/RKUpdateExperience.h"
#include "kits/update/RKUpdateInk.h"
#include "kits/update/RKUpdatePrimaryButtonStyle.h"
#include "kits/update/RKUpdateState.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel {

namespace {
// Starts from the widget's own font, so the family stays the system's and just size and weight
// differ.
QFont rkCardFont(const QFont &base, qreal points, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}
} // namespace

RKUpdateCardView::RKUpdateCardView(const QString &appName, const QString &version, const QColor &accent,
                                   const QIcon &icon, std::function<void()> onLater,
                                   std::function<void()> onUpdateNow, QWidget *parent)
    : QWidget(parent), m_accent(accent), m_onLater(std::move(onLater)), m_onUpdateNow(std::move(onUpdateNow))
{
    // The fixed width is what makes the height predictable: `sizeHint` asks the layout how tall
    // the wrapped text gets at exactly this width.
    setFixedWidth(cardWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(32, 28, 32, 24);
    stack->setSpacing(14);

    if (!icon.isNull()) {
        auto *image = new QLabel(this);
        image->setPixmap(icon.pixmap(64, 64));
        image->setFixedSize(64, 64);
        // Scales the picture to the 64 px label when the icon delivers another size.
        image->setScaledContents(true);
        stack->addWidget(image, 0, Qt::AlignHCenter);
    }

    m_title = new QLabel(QStringLiteral("%1 %2 is ready").arg(appName, version), this);
    m_title->setFont(rkCardFont(font(), 20, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    // Keeps names and versions literal, so a "<" in them is not read as markup.
    m_title->setTextFormat(Qt::PlainText);
    stack->addWidget(m_title);

    m_notes = new QLabel(RKUpdate::pendingUpdateNotes().value_or(
                             QStringLiteral("Downloaded and verified in the background. One quick relaunch "
                                            "finishes it.")),
                         this);
    m_notes->setFont(rkCardFont(font(), 12.5));
    m_notes->setAlignment(Qt::AlignHCenter);
    m_notes->setWordWrap(true);
    m_notes->setTextFormat(Qt::PlainText);
    stack->addWidget(m_notes);

    // The address that came with the pending update wins over the application's general one. With
    // neither, no link is made and `link()` returns null.
    const std::optional<QUrl> address = RKUpdate::pendingUpdateNotesURL() ? RKUpdate::pendingUpdateNotesURL()
                                                                          : RKUpdateExperience::notesURL();
    if (address) {
        // This label is rich text, so the address is percent-encoded and then HTML-escaped; a
        // quote or "&" in it would otherwise break the anchor.
        m_link = new QLabel(QStringLiteral("<a href=\"%1\">See what's new</a>")
                                .arg(address->toString(QUrl::FullyEncoded).toHtmlEscaped()),
                            this);
        m_link->setFont(rkCardFont(font(), 12));
        m_link->setTextFormat(Qt::RichText);
        m_link->setOpenExternalLinks(true);
        m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        stack->addWidget(m_link, 0, Qt::AlignHCenter);
    }

    m_silent = new QCheckBox(QStringLiteral("From now on, update silently even while I'm working"), this);
    m_silent->setFont(rkCardFont(font(), 11.5));
    // 64 is the left and right margin of 32 each, which leaves 316 px for the box and its text.
    // The font must be set before this, as the text is measured with it.
    fitBoxText(m_silent, cardWidth - 64);
    // Set before the connection below, so showing the current value does not write it back.
    m_silent->setChecked(RKUpdate::silentWhenActive());
    // Every change is written at once, whichever button follows.
    connect(m_silent, &QCheckBox::toggled, this, [](bool on) { RKUpdate::setSilentWhenActive(on); });
    stack->addWidget(m_silent, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->setContentsMargins(0, 2, 0, 0);
    buttons->addStretch(1);
    // A critical update offers no way to postpone from the card's buttons, and `laterButton()`
    // then returns null.
    if (!RKUpdate::pendingUpdateIsCritical()) {
        m_later = new QPushButton(QStringLiteral("Later"), this);
        // Keeps Enter on Update Now: an auto-default button would take over as the default once it
        // has the focus.
        m_later->setAutoDefault(false);
        m_later->setFont(rkCardFont(font(), 13));
        m_later->setMinimumSize(88, 32);
        connect(m_later, &QPushButton::clicked, this, [this] {
            if (m_onLater) m_onLater();
        });
        buttons->addWidget(m_later);
    }
    m_updateNow = new QPushButton(QStringLiteral("Update Now"), this);
    RKUpdatePrimaryButtonStyle::apply(m_updateNow, accent);
    m_updateNow->setDefault(true);
    m_updateNow->setAutoDefault(true);
    connect(m_updateNow, &QPushButton::clicked, this, [this] {
        if (m_onUpdateNow) m_onUpdateNow();
    });
    buttons->addWidget(m_updateNow);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    applyInk();
}

QSize RKUpdateCardView::sizeHint() const
{
    // Wrapped labels need more height the narrower they are, so the height is computed for the
    // card's width.
    return {cardWidth, layout()->totalHeightForWidth(cardWidth)};
}

void RKUpdateCardView::fitBoxText(QCheckBox *box, int width)
{
    // Joins an earlier line break back into a space, so the text can be measured as one line.
    const QString text = box->text().simplified();
    const QFontMetrics metrics(box->font());
    // The box itself and its gap take about two text heights.
    const int room = width - 2 * metrics.height();
    if (metrics.horizontalAdvance(text) <= room) return;
    qsizetype cut = text.size();
    // Walks back from the last space until the part before it fits. If just "one two" of "one two
    // three" fits, `cut` is 7 and the text becomes "one two", a break, "three".
    while ((cut = text.lastIndexOf(QLatin1Char(' '), cut - 1)) > 0)
        if (metrics.horizontalAdvance(text.left(cut)) <= room) break;
    // When not even the first word fits, `cut` ends at -1 and the text stays unbroken.
    if (cut > 0) box->setText(text.left(cut) + QLatin1Char('\n') + text.mid(cut + 1));
}

void RKUpdateCardView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The inks are set on the labels themselves, so a switch between light and dark needs them
    // applied anew.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyInk();
}

void RKUpdateCardView::applyInk()
{
    RKUpdateInk::applySecondary(m_notes);
    RKUpdateInk::applySecondary(m_silent);
    // The link is the one inked widget that may not exist.
    if (m_link) RKUpdateInk::applyLink(m_link);
}

} // namespace tessel
