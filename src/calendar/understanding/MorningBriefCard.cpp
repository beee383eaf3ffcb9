/*
 * Builds a card that folds: a header row with a fold button and a cross, one label per sentence,
 * and an ask button. All the children are made once in the constructor; `applyOpen` then shows or
 * hides them and rewrites the header to suit `m_open`. Clicks on the header go through `setOpen`,
 * while the cross and the ask button just call the actions given by the owner. The card doesn't
 * hide or delete itself, so putting it away is up to that action.
 */
#include "calendar/understanding/MorningBriefCard.h"

#include "calendar/look/Theme.h"
#include "calendar/understanding/MorningBriefButton.h"
#include "platform/Appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
// Pixel sizes are whole numbers in QFont, so 12.5 becomes 13.
QFont briefCardFont(qreal pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = Theme::font(Theme::TextStyle::footnote);
    font.setPixelSize(qRound(pixels));
    font.setWeight(weight);
    return font;
}

// Writes a resolved colour into the label's palette, which doesn't follow the theme by itself; it
// has to run again when the appearance changes.
void briefCardInk(QLabel *label, const DynamicColor &role)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, role.resolve());
    label->setPalette(p);
}
} // namespace

MorningBriefCard::MorningBriefCard(const MorningBrief &brief, std::function<void()> onAsk,
                                   std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), m_brief(brief), m_fold(new MorningBriefButton(this)),
      m_dismiss(new MorningBriefButton(this)), m_ask(new MorningBriefButton(this))
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_fold->setLeading({QStringLiteral("sun.horizon.fill"), 12, Theme::accentInk()});
    m_fold->setTitle(QString::fromLatin1(title), briefCardFont(12.5, QFont::Bold), Theme::ink());
    m_fold->setMinimumHeight(22);
    // The fold button takes all the width the cross leaves, so the whole header apart from the
    // cross toggles the card.
    m_fold->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_fold, &QAbstractButton::clicked, this, [this] { setOpen(!m_open); });
    header->addWidget(m_fold, 1);
    m_dismiss->setLeading({QStringLiteral("xmark"), 9, Theme::muted()});
    m_dismiss->setFixedSize(22, 22);
    m_dismiss->setAccessibleName(QStringLiteral("Put away today's brief"));
    m_dismiss->setToolTip(m_dismiss->accessibleName());
    connect(m_dismiss, &QAbstractButton::clicked, this, [onDismiss = std::move(onDismiss)] {
        // An empty action is allowed and makes the press do nothing.
        if (onDismiss) onDismiss();
    });
    header->addWidget(m_dismiss);
    column->addLayout(header);
    for (const QString &line : brief.lines) {
        auto *label = new QLabel(line, this);
        // The sentences hold event titles. Left to guess, QLabel would render a title that looks
        // like markup as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(briefCardFont(12));
        briefCardInk(label, Theme::ink2());
        column->addWidget(label);
        m_lines.append(label);
    }
    m_ask->setLeading({QStringLiteral("waveform"), 12, Theme::accentInk()});
    m_ask->setTitle(QString::fromLatin1(askTitle), briefCardFont(12, QFont::DemiBold), Theme::accentInk());
    m_ask->setAccessibleName(QString::fromLatin1(askTitle));
    m_ask->setMinimumHeight(26);
    connect(m_ask, &QAbstractButton::clicked, this, [onAsk = std::move(onAsk)] {
        if (onAsk) onAsk();
    });
    column->addWidget(m_ask, 0, Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Just the labels need new colours, as the buttons and the card resolve theirs while painting.
    // `this` as the context ends the connection with the card.
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        for (QLabel *label : std::as_const(m_lines))
            briefCardInk(label, Theme::ink2());
        update();
    });
    // Comes last because it touches the layout, the labels and all three buttons; it puts the card
    // in its folded state.
    applyOpen();
}

QAbstractButton *MorningBriefCard::askButton() const
{
    return m_ask;
}

QAbstractButton *MorningBriefCard::dismissButton() const
{
    return m_dismiss;
}

void MorningBriefCard::setOpen(bool open)
{
    // Skips the relayout when nothing changes, which is why the constructor calls `applyOpen`
    // itself.
    if (m_open == open) return;
    m_open = open;
    applyOpen();
}

void MorningBriefCard::applyOpen()
{
    layout()->setContentsMargins(10, m_open ? 10 : 4, 10, m_open ? 10 : 4);
    // The folded header previews the first sentence; a brief with no lines shows the title alone.
    const QString first = m_brief.lines.isEmpty() ? QString() : m_brief.lines.first();
    m_fold->setDetail(m_open ? QString() : first, briefCardFont(12), Theme::ink2());
    m_fold->setTrailing(
        {m_open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 9, Theme::muted()});
    m_fold->setAccessibleName(m_open ? QStringLiteral("Fold today's brief")
                                     : QStringLiteral("Open today's brief"));
    // Hidden widgets take no space in a Qt layout, so hiding them is what shrinks the card.
    for (QLabel *label : std::as_const(m_lines))
        label->setVisible(m_open);
    m_ask->setVisible(m_open);
    // Tells the parent's layout that the hint has changed, then resizes the card at once for a
    // parent without a layout.
    updateGeometry();
    adjustSize();
}

void MorningBriefCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The 1-pixel pen is centred on the path: inset by half a pixel it covers whole pixels, and
    // 9.5 plus that half gives the outer radius of 10.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    painter.fillPath(card, Theme::card().resolve(palette()));
    painter.setPen(QPen(Theme::line().resolve(palette()), 1));
    painter.drawPath(card);
}

} // namespace tessel::calendar
