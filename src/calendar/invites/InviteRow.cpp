/*
 * Builds the whole card once, in the constructor, from a copy of the invitation. The upper part is
 * a single button with the texts and symbols as its children, which let the mouse through so that
 * a click anywhere there reaches the button and runs the given callback. The lower part is a
 * sibling of that button, so its clicks do not open the sheet. The store is only handed on to the
 * answer buttons. The text labels are also collected in reading order, from which the row can
 * report what it shows.
 */
#include "calendar/invites/InviteRow.h"

#include "calendar/invites/CapsuleButton.h"
#include "calendar/invites/FittedLine.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/invites/InviteSheet.h"
#include "calendar/invites/RSVPButtons.h"
#include "calendar/invites/SymbolMark.h"
#include "calendar/look/Theme.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
// The upper part of a row: one button over its whole rectangle, its texts drawn by child labels.
class InviteRowOpen : public QAbstractButton
{
public:
    explicit InviteRowOpen(QWidget *parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    [[nodiscard]] QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    // The title and the date wrap, so the height depends on the width. These two methods pass the
    // layout's answer on; -1 is Qt's value for no preferred height.
    [[nodiscard]] bool hasHeightForWidth() const override
    {
        return layout() && layout()->hasHeightForWidth();
    }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        return layout() ? layout()->totalHeightForWidth(width) : -1;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Without focus nothing is painted here, since the child labels draw themselves.
        if (!hasFocus()) return;
        QPainter painter(this);
        // On a button of 300 by 80 the box starts at 1, 7 and measures 298 by 72. The larger inset
        // at the top lies within the layout's 12-pixel margin, so the ring stays close to the
        // texts.
        InvitePaint::drawFocusRing(painter, QRectF(rect()).adjusted(1, 7, -1, -1), 10);
    }
};

QLabel *inviteRowLabel(const QString &text, const QFont &font, const DynamicColor &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Titles come from the invitation, and Qt would otherwise guess the format: a title with tags
    // in it must show them as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // Without this the label would be the widget under the pointer instead of the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    InvitePaint::tint(label, role);
    return label;
}
} // namespace

InviteRow::InviteRow(const Invite &invite, InviteStore *store, std::function<void()> onOpen, QWidget *parent)
    : Card(parent), m_invite(invite)
{
    using InvitePaint::Style;
    auto *open = new InviteRowOpen(this);
    // The button has no text of its own, so assistive tools would find it nameless.
    open->setAccessibleName(invite.title);
    open->setAccessibleDescription(QString::fromLatin1(openHint));
    // An empty callback is allowed and makes the click do nothing.
    connect(open, &QAbstractButton::clicked, this, [onOpen] {
        if (onOpen) onOpen();
    });
    auto *head = new QHBoxLayout(open);
    // No margin at the bottom: the lower part brings its own 12 pixels.
    head->setContentsMargins(0, 12, 0, 0);
    head->setSpacing(12);
    auto *envelope = new SymbolMark(QStringLiteral("envelope.open"), 20, Theme::accent(), open);
    envelope->setFixedSize(24, 22);
    envelope->setContentsMargins(0, 2, 0, 0);
    envelope->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(envelope, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel *title =
        inviteRowLabel(invite.title, InvitePaint::font(Style::body, QFont::DemiBold), Theme::ink(), open);
    title->setWordWrap(true);
    texts->addWidget(title);
    m_lines.append(title);
    QLabel *when =
        inviteRowLabel(InviteSheet::when(invite), InvitePaint::font(Style::subheadline), Theme::ink2(), open);
    when->setWordWrap(true);
    texts->addWidget(when);
    m_lines.append(when);
    // Without a place neither the pin nor the line is made. The collected lines are then title,
    // date and perhaps "Repeats", so a line's index does not tell its kind.
    if (!invite.place.isEmpty()) {
        auto *placeRow = new QHBoxLayout;
        placeRow->setSpacing(4);
        auto *pin = new SymbolMark(QStringLiteral("mappin"), 12, Theme::muted(), open);
        pin->setAttribute(Qt::WA_TransparentForMouseEvents);
        placeRow->addWidget(pin);
        const QFont footnote = InvitePaint::font(Style::footnote);
        // One line, cut at its end when the place is longer than the row.
        auto *place = new FittedLine(invite.place, Qt::ElideRight, 1.0, open);
        place->setFont(footnote);
        place->setAttribute(Qt::WA_TransparentForMouseEvents);
        InvitePaint::tint(place, Theme::muted());
        placeRow->addWidget(place, 1);
        texts->addLayout(placeRow);
        m_lines.append(place);
    }
    if (invite.series) {
        QLabel *repeats =
            inviteRowLabel(QStringLiteral("Repeats"), InvitePaint::font(Style::caption, QFont::DemiBold),
                           Theme::accent(), open);
        texts->addWidget(repeats);
        m_lines.append(repeats);
    }
    head->addLayout(texts, 1);
    head->addSpacing(4);
    auto *chevron = new SymbolMark(QStringLiteral("chevron.right"), 11, Theme::muted(), open);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(chevron, 0, Qt::AlignTop);
    chevron->setContentsMargins(0, 4, 0, 0);
    add(open);
    m_open = open;

    auto *below = new QWidget(this);
    auto *belowLayout = new QVBoxLayout(below);
    belowLayout->setContentsMargins(0, 12, 0, 12);
    // An invitation that can be answered here gets the buttons even when it has a link too. At
    // most one of m_answers and m_link is set; callers of their getters must expect null.
    if (invite.reply) {
        m_answers = new RSVPButtons(invite, store, true, below);
        belowLayout->addWidget(m_answers);
    } else if (invite.link) {
        CapsuleButton::Look look;
        look.fill = Theme::accentSoft();
        look.ink = Theme::accentInk();
        look.minHeight = linkHeight;
        m_link = new CapsuleButton(QString::fromLatin1(linkTitle), QStringLiteral("arrow.up.forward"), look,
                                   below);
        // Copied for the click handler, because the constructor's reference may be gone by the
        // time of a click.
        const QUrl address = *invite.link;
        connect(m_link, &QAbstractButton::clicked, this, [address] { QDesktopServices::openUrl(address); });
        belowLayout->addWidget(m_link);
    } else {
        // The margins set above would need 24 pixels, more than the fixed 12 of the gap.
        belowLayout->setContentsMargins(0, 0, 0, 0);
        below->setFixedHeight(12);
    }
    add(below);
}

QStringList InviteRow::lines() const
{
    QStringList texts;
    for (const QLabel *label : m_lines)
        texts.append(label->text());
    return texts;
}

} // namespace tessel::calendar
