/*
 * Lays out one invitation from top to bottom: the close button, a scrolling column of texts, and a
 * bar for the answer or the link when there is one. Every way of closing ends in dismiss(), which
 * only emits a signal, so the sheet stays until its presenter acts on it. An answer goes to the
 * store first and the dismissal follows. The date text is a static function that the rows call as
 * well, so both show an invitation's date alike.
 */
#include "calendar/invites/InviteSheet.h"

#include "calendar/invites/CapsuleButton.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/invites/RSVPBar.h"
#include "calendar/invites/SymbolMark.h"
#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
QLabel *inviteSheetLabel(const QString &text, const QFont &font, const DynamicColor &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Keeps titles and places literal, where Qt's automatic format could take them for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    InvitePaint::tint(label, role);
    return label;
}

// The link's bar: the answer bar's frame around one button.
class InviteSheetLinkBar : public QWidget
{
public:
    // The frame is painted by hand, so the bar has to be repainted when the appearance changes.
    explicit InviteSheetLinkBar(QWidget *parent) : QWidget(parent) { InvitePaint::followAppearance(this); }

protected:
    void paintEvent(QPaintEvent *) override { RSVPBar::paintFrame(this); }
};
} // namespace

InviteSheet::InviteSheet(const Invite &invite, InviteStore *store, QWidget *parent)
    : QWidget(parent), m_invite(invite)
{
    using InvitePaint::Style;
    InvitePaint::followAppearance(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(12, 10, 12, 4);
    m_close = new QPushButton(QString::fromLatin1(closeTitle), this);
    m_close->setFlat(true);
    m_close->setFont(InvitePaint::font(Style::body));
    InvitePaint::tint(m_close, Theme::accent());
    connect(m_close, &QPushButton::clicked, this, &InviteSheet::dismiss);
    top->addWidget(m_close);
    top->addStretch(1);
    outer->addLayout(top);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width, so long texts wrap. With the horizontal bar switched
    // off there would be no scroll bar to reach a wider page.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    InvitePaint::ground(scroll);
    // The scroll area, its viewport and the page are three widgets, each with its own background,
    // so each is given the ground.
    InvitePaint::ground(scroll->viewport());
    auto *page = new QWidget(scroll);
    InvitePaint::ground(page);
    // A plain child widget does not fill its background by itself.
    page->setAutoFillBackground(true);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(20, 20, 20, 20);
    auto *columnHolder = new QWidget(page);
    columnHolder->setMaximumWidth(maxColumnWidth);
    auto *column = new QVBoxLayout(columnHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The column takes the width up to its maximum and the stretches get the rest. On a page 700
    // wide the margins leave 660, the column takes 560 and 100 remain around it.
    centre->addStretch(0);
    centre->addWidget(columnHolder, 1);
    centre->addStretch(0);

    QLabel *captionLabel =
        inviteSheetLabel(QString::fromLatin1(caption), InvitePaint::tracked(), Theme::accent(), columnHolder);
    column->addWidget(captionLabel);
    QLabel *title = inviteSheetLabel(invite.title, InvitePaint::display(30), Theme::ink(), columnHolder);
    column->addWidget(title);
    m_lines.append(title);
    QLabel *date =
        inviteSheetLabel(when(invite), InvitePaint::font(Style::subheadline), Theme::ink2(), columnHolder);
    column->addWidget(date);
    m_lines.append(date);
    // Captures by reference, which holds only because it is called within this constructor. The
    // text label joins m_lines, the symbol does not.
    auto addSymbolLine = [&](const QString &symbol, const QString &text) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new SymbolMark(symbol, 13, Theme::ink2(), columnHolder), 0, Qt::AlignTop);
        QLabel *label =
            inviteSheetLabel(text, InvitePaint::font(Style::subheadline), Theme::ink2(), columnHolder);
        line->addWidget(label, 1);
        column->addLayout(line);
        m_lines.append(label);
    };
    // "Repeats" comes before the place here, while the row has them the other way round; lines()
    // follows the order on screen in both.
    if (invite.series) addSymbolLine(QStringLiteral("repeat"), QStringLiteral("Repeats"));
    if (!invite.place.isEmpty()) addSymbolLine(QStringLiteral("mappin.and.ellipse"), invite.place);
    // Takes up spare height so that a short invitation stays at the top.
    column->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    // The sheet does not own the store. If the store is gone when an answer is chosen, the answer
    // is dropped and the sheet still closes.
    QPointer<InviteStore> target(store);
    if (invite.reply) {
        m_bar = new RSVPBar(
            [this, target](RSVP answer) {
                // Uses the member copy, as the constructor's argument may no longer exist. The
                // dismissal comes last because the presenter may take the sheet down in response.
                if (target) target->answer(m_invite, answer);
                dismiss();
            },
            this);
        // The bar sits outside the scroll area, so it stays in view however long the title is.
        outer->addWidget(m_bar);
    } else if (invite.link) {
        auto *bar = new InviteSheetLinkBar(this);
        auto *barLayout = new QHBoxLayout(bar);
        RSVPBar::frame(bar);
        CapsuleButton::Look look;
        look.fill = Theme::accent();
        look.ink = Theme::onAccent();
        look.minHeight = linkHeight;
        // The same words as InviteRow::linkTitle, written out a second time; change both together.
        m_link = new CapsuleButton(QStringLiteral("Answer in its calendar"),
                                   QStringLiteral("arrow.up.forward"), look, bar);
        const QUrl address = *invite.link;
        connect(m_link, &QAbstractButton::clicked, this, [address] { QDesktopServices::openUrl(address); });
        barLayout->addWidget(m_link);
        outer->addWidget(bar);
    }

    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto *shortcut = new QShortcut(keys, this);
        // The keys work while the focus is in the sheet or one of its children, and leave the rest
        // of the window's shortcuts alone.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &InviteSheet::dismiss);
    }
}

QString InviteSheet::when(const Invite &invite)
{
    // The date is taken after the conversion: a start at 23:30 UTC on 2 May shows as 3 May for a
    // person two hours ahead of UTC.
    const QDateTime local = invite.start.toLocalTime();
    if (invite.allDay) return Format::fullDate(local.date()) + QStringLiteral(", all day");
    return Format::fullDate(local.date()) + QStringLiteral(", ") + Format::clock(invite.start);
}

QStringList InviteSheet::lines() const
{
    QStringList texts;
    for (const QLabel *label : m_lines)
        texts.append(label->text());
    return texts;
}

void InviteSheet::dismiss()
{
    emit dismissRequested();
}

void InviteSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is looked up at each paint, so the repaint that followAppearance() brings about
    // is enough to change it.
    painter.fillRect(rect(), InvitePaint::color(Theme::ground()));
}

} // namespace tessel::calendar
