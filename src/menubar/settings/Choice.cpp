#include "menubar/settings/Choice.h"

#include "menubar/kit/FocusRing.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Theme.h"
#include "menubar/kit/TintedSymbol.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace tessel::menubar {

namespace {
constexpr int choicePadX = 12;
constexpr int choicePadY = 6;
constexpr int choiceItemGap = 6;
constexpr qreal choiceButtonDot = 8;
// The chevrons' square; the glyph inside is about as tall as 9-point text.
constexpr qreal choiceChevronSize = 14;
constexpr int choicePopoverGap = 4;
constexpr const char *choiceChevronSymbol = ":/icons/settings/chevron.up.chevron.down.svg";

// The popover window under a picker: a `Qt::Popup` with a hairline border around the list. Escape
// and a click outside close it (Qt's own popup behaviour); a click on its picker closes it without
// reaching the picker, so that click does not open it again.
class ChoicePopoverWindow : public QWidget
{
public:
    ChoicePopoverWindow(Choice *owner, std::function<void()> closed)
        : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), m_owner(owner), m_closed(std::move(closed))
    {
        setObjectName(QStringLiteral("choicePopover"));
        setAttribute(Qt::WA_DeleteOnClose);
        // The picker's palette (its window's scheme) and font design reach the popover too.
        setAttribute(Qt::WA_WindowPropagation);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter painter(this);
        painter.fillRect(rect(), Theme::card());
        painter.setPen(QPen(Theme::line(), 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (m_owner && !rect().contains(event->position().toPoint())) {
            const QRect owner(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size());
            if (owner.contains(event->globalPosition().toPoint())) setAttribute(Qt::WA_NoMouseReplay);
        }
        QWidget::mousePressEvent(event);
    }
    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        if (m_closed) std::exchange(m_closed, {})();
    }

private:
    QPointer<Choice> m_owner;
    std::function<void()> m_closed;
};

// Whether the popover opens above its picker: only when there is no room below and there is above.
bool choicePopoverAbove(const QRect &button, const QSize &size, const QRect &screen)
{
    return button.bottom() + 1 + choicePopoverGap + size.height() > screen.bottom() + 1 &&
           button.top() - choicePopoverGap - size.height() >= screen.top();
}

// Where the popover goes: centred under the picker (or over it), moved wholly onto the picker's
// screen.
QRect choicePopoverFrame(const QRect &button, const QSize &size, const QRect &screen, bool above)
{
    QRect frame(QPoint(button.center().x() - size.width() / 2, button.bottom() + 1 + choicePopoverGap), size);
    if (above) frame.moveBottom(button.top() - 1 - choicePopoverGap);
    frame.moveLeft(
        std::clamp(frame.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    frame.moveTop(
        std::clamp(frame.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return frame;
}
} // namespace

Choice::Choice(const QList<ChoiceOption> &options, const QVariant &selected, ChoicePick pick, QWidget *parent)
    : Choice(options, selected, ChoiceDot{}, std::move(pick), parent)
{
}

Choice::Choice(const QList<ChoiceOption> &options, const QVariant &selected, const ChoiceDot &dot,
               ChoicePick pick, QWidget *parent)
    : QAbstractButton(parent), m_options(options), m_selected(selected), m_dot(dot), m_pick(std::move(pick))
{
    setFont(KitLabel::font(12.5, QFont::Medium));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(label());
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
}

Choice::~Choice()
{
    // Closed while this picker is whole, so its closing never reaches a half-destroyed owner.
    delete m_popover.data();
}

QString Choice::label() const
{
    for (const ChoiceOption &option : m_options)
        if (option.value == m_selected) return option.label;
    return QStringLiteral("Choose");
}

std::optional<QColor> Choice::dotColor() const
{
    if (!m_dot) return std::nullopt;
    const auto text = m_dot(m_selected);
    if (!text) return std::nullopt;
    return Theme::hex(*text, Theme::accent());
}

QSize Choice::sizeHint() const
{
    return {buttonWidth, QFontMetrics(font()).height() + 2 * choicePadY};
}

void Choice::setOpen(bool open)
{
    if (open == isOpen()) return;
    if (!open) {
        m_popover->close();
        return;
    }
    auto *popover = new ChoicePopoverWindow(this, [this] { popoverClosed(); });
    auto *column = new QVBoxLayout(popover);
    column->setContentsMargins(1, 1, 1, 1);
    m_list = new ChoiceList(
        m_options, m_selected, m_dot,
        [this](const QVariant &value) {
            const QPointer<Choice> self(this);
            m_pick(value);
            if (self) setOpen(false);
        },
        popover);
    column->addWidget(m_list);
    m_popover = popover;
    // Exactly its content's size (a window's adjusted size would give a short list a taller floor).
    popover->layout()->activate();
    const QSize fitted = popover->sizeHint();
    const QRect button(mapToGlobal(QPoint(0, 0)), size());
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(button.topLeft(), fitted);
    // It keeps the side it opened on while a search shortens the list.
    const bool above = choicePopoverAbove(button, fitted, area);
    popover->setGeometry(choicePopoverFrame(button, fitted, area, above));
    connect(m_list, &ChoiceList::rowsChanged, popover, [this, popover, area, above] {
        popover->layout()->activate();
        const QRect button(mapToGlobal(QPoint(0, 0)), size());
        popover->setGeometry(choicePopoverFrame(button, popover->sizeHint(), area, above));
    });
    popover->show();
    m_list->focusTarget()->setFocus(Qt::PopupFocusReason);
    emit openChanged(true);
}

void Choice::popoverClosed()
{
    m_popover = nullptr;
    m_list = nullptr;
    update();
    emit openChanged(false);
}

void Choice::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(capsule, Theme::accentSoft());
    qreal x = choicePadX;
    const qreal middle = area.center().y();
    if (const auto dot = dotColor()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*dot);
        painter.drawEllipse(QRectF(x, middle - choiceButtonDot / 2, choiceButtonDot, choiceButtonDot));
        x += choiceButtonDot + choiceItemGap;
    }
    const qreal chevronLeft = area.right() - choicePadX - choiceChevronSize;
    const QRectF text(x, 0, chevronLeft - choiceItemGap - x, area.height());
    painter.setFont(font());
    painter.setPen(Theme::ink());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(font()).elidedText(label(), Qt::ElideRight, int(text.width())));
    TintedSymbol::draw(
        painter, QString::fromLatin1(choiceChevronSymbol),
        QRectF(chevronLeft, middle - choiceChevronSize / 2, choiceChevronSize, choiceChevronSize),
        choiceChevronSize, Theme::muted());
    FocusRing::paint(painter, *this, area, area.height() / 2);
}

} // namespace tessel::menubar
