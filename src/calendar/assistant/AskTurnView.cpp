/*
 * Builds one exchange as two stacked blocks, the question's bubble and the reply's card, all in
 * the constructor. `actionTitle` alone decides whether the card gets a button: an empty title
 * means none. A click goes back to the owner through the callback, with the view's own copy of the
 * turn.
 */
#include "calendar/assistant/AskTurnView.h"

#include "calendar/assistant/AskClient.h"
#include "calendar/assistant/AskSurface.h"
#include "calendar/assistant/FlowLayout.h"
#include "calendar/assistant/TiverisButton.h"
#include "calendar/assistant/TiverisLabel.h"
#include "calendar/assistant/TiverisMark.h"
#include "calendar/look/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tessel::calendar {

namespace {
QLabel *askTurnLabel(const QString &text, const QFont &font, const DynamicColor &color, QWidget *parent)
{
    auto *label = new TiverisLabel(text, font, color, parent);
    label->setWordWrap(true);
    return label;
}

// The asked words keep to one line while the row has room for it and wrap only at the row's width (a
// wrapped label's own hint breaks a short question in two).
class AskBubbleLabel : public TiverisLabel
{
public:
    using TiverisLabel::TiverisLabel;

    // Asks for the width of the longest line as typed, so the layout wraps only when it has less
    // than that to give. Lines measuring 120 and 90 ask for 121 plus margins; the extra 1 is
    // slack, so that a line that just fits does not break. The height is then taken for that same
    // width.
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        int line = 0;
        for (const QString &part : text().split(QLatin1Char('\n')))
            line = std::max(line, metrics.horizontalAdvance(part));
        const QMargins around = contentsMargins();
        const int width = line + around.left() + around.right() + 2 * margin() + 1;
        return {width, heightForWidth(width)};
    }
};
} // namespace

QString AskTurnView::actionTitle(const AskTurn &turn)
{
    if (turn.kind == AskTurn::Kind::create) return QStringLiteral("Review and Add");
    // A view that `home` does not know gets no title, so the turn shows its reply without a button
    // that could lead nowhere.
    if (turn.kind == AskTurn::Kind::nav && AskClient::home(turn.view)) return QStringLiteral("Open");
    return {};
}

AskTurnView::AskTurnView(const AskTurn &turn, std::function<void(const AskTurn &)> onAction, QWidget *parent)
    : QWidget(parent), m_turn(turn)
{
    setObjectName(QStringLiteral("AskTurn"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The user's words at the trailing edge.
    auto *bubbleRow = new QHBoxLayout;
    bubbleRow->setContentsMargins(0, 0, 0, 0);
    // The fixed space remains when the stretch beside it has shrunk to nothing, so a long question
    // wraps before it reaches the leading edge.
    bubbleRow->addSpacing(48);
    bubbleRow->addStretch(1);
    auto *bubble = new AskSurface(Theme::accent(), 18, this);
    auto *bubbleLayout = new QHBoxLayout(bubble);
    bubbleLayout->setContentsMargins(14, 10, 14, 10);
    m_bubble = new AskBubbleLabel(turn.asked, Theme::font(Theme::TextStyle::body), Theme::onAccent(), bubble);
    m_bubble->setWordWrap(true);
    m_bubble->setObjectName(QStringLiteral("AskBubble"));
    // Says in words what the bubble's side and colour tell the eye, for screen readers.
    m_bubble->setAccessibleName(QStringLiteral("You asked: ") + turn.asked);
    bubbleLayout->addWidget(m_bubble);
    bubbleRow->addWidget(bubble, 0, Qt::AlignRight);
    column->addLayout(bubbleRow);

    // The assistant's card.
    auto *card = new AskSurface(Theme::card(), 18, this);
    card->setObjectName(QStringLiteral("AskCard"));
    card->setBorder(Theme::line());
    card->setAccessibleName(QStringLiteral("Tiveris"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(14, 14, 14, 14);
    cardColumn->setSpacing(10);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(new TiverisMark(20, card));
    auto *name =
        askTurnLabel(QStringLiteral("Tiveris"), Theme::font(Theme::TextStyle::caption, QFont::DemiBold),
                     Theme::accentInk(), card);
    nameRow->addWidget(name);
    nameRow->addStretch(1);
    cardColumn->addLayout(nameRow);
    m_reply = askTurnLabel(turn.say, Theme::font(Theme::TextStyle::body), Theme::ink(), card);
    m_reply->setObjectName(QStringLiteral("AskReply"));
    m_reply->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    cardColumn->addWidget(m_reply);
    const QString title = actionTitle(turn);
    if (!title.isEmpty()) {
        // Made without a parent because the card already has a layout; `addLayout` below makes it
        // a child of the column.
        auto *actions = new FlowLayout(nullptr, 8);
        m_action = new TiverisButton(title, false,
                                     turn.kind == AskTurn::Kind::create ? QStringLiteral("plus")
                                                                        : QStringLiteral("arrow.forward"),
                                     card);
        // The handler reads `m_turn` and not the constructor's `turn`, a reference that may be
        // gone by the time of the click. With `this` as context, the connection ends with the
        // view.
        connect(m_action, &QAbstractButton::clicked, this, [this, onAction = std::move(onAction)] {
            if (onAction) onAction(m_turn);
        });
        actions->addWidget(m_action);
        cardColumn->addLayout(actions);
    }
    column->addWidget(card);
}

} // namespace tessel::calendar
