/*
 * Lays out the mark beside a column of lines whose content depends on a state chosen once, in the
 * constructor, from the setup. An applied address offers only undo, a found one shows the address
 * with its choices, and otherwise the mark stands alone. The buttons do nothing themselves but
 * call the setup's callbacks. Nothing here rebuilds the lines afterwards.
 */
#include "calendar/assistant/TiverisAddressRow.h"

#include "calendar/assistant/TiverisButton.h"
#include "calendar/assistant/TiverisLabel.h"
#include "calendar/assistant/TiverisMark.h"
#include "calendar/look/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
constexpr int tiverisRowMark = 22;

} // namespace

TiverisAddressRow::TiverisAddressRow(Setup setup, QWidget *parent)
    : QWidget(parent), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("TiverisAddressRow"));
    setAccessibleName(QStringLiteral("Tiveris"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    auto *markColumn = new QVBoxLayout;
    // The stretch below holds the mark at the top, 2 down, when the address beside it wraps to
    // several lines.
    markColumn->setContentsMargins(0, 2, 0, 0);
    markColumn->addWidget(new TiverisMark(tiverisRowMark, this));
    markColumn->addStretch(1);
    row->addLayout(markColumn);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(6);
    row->addLayout(lines, 1);

    // An applied original wins over a suggestion when the setup has both. The tests read `m_setup`
    // because `setup` has been moved from.
    if (m_setup.appliedOriginal)
        m_state = State::applied;
    else if (m_setup.suggestion)
        m_state = State::found;
    const QFont headingFont = Theme::font(Theme::TextStyle::footnote, QFont::DemiBold);
    if (m_state == State::applied) {
        m_heading = new TiverisLabel(QStringLiteral("Added by Tiveris"), headingFont, Theme::accent(), this);
        lines->addWidget(m_heading);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addWidget(button(QStringLiteral("Undo"), false, m_setup.onUndo));
        buttons->addStretch(1);
        lines->addLayout(buttons);
    } else if (m_state == State::found) {
        m_heading =
            new TiverisLabel(QStringLiteral("Tiveris found the address"), headingFont, Theme::accent(), this);
        lines->addWidget(m_heading);
        // Dereferencing the suggestion relies on the choice above, which sets the found state only
        // when there is one.
        m_address = new TiverisLabel(m_setup.suggestion->full(), Theme::font(Theme::TextStyle::body),
                                     Theme::ink(), this);
        m_address->setObjectName(QStringLiteral("TiverisAddress"));
        m_address->setWordWrap(true);
        m_address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // A policy set after the wrapping would drop its height for a width, and the row would take the
        // label's narrow guess (three lines) instead of the lines it wraps to.
        QSizePolicy wrapping(QSizePolicy::Preferred, QSizePolicy::Preferred);
        wrapping.setHeightForWidth(true);
        m_address->setSizePolicy(wrapping);
        lines->addWidget(m_address);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        // The stretch after this button keeps the refusal at the leading side and pushes the
        // others to the trailing side.
        buttons->addWidget(button(QStringLiteral("Not this"), false, m_setup.onDismiss));
        buttons->addStretch(1);
        buttons->addWidget(button(QStringLiteral("Copy"), false, m_setup.onCopy));
        // Exactly one primary button is made: using the address needs the right to write, and
        // without it the address can still be opened in Maps or copied.
        if (m_setup.canWrite)
            buttons->addWidget(button(QStringLiteral("Use this address"), true, m_setup.onUse));
        else
            buttons->addWidget(button(QStringLiteral("Open in Maps"), true, m_setup.onMaps));
        lines->addLayout(buttons);
    } else {
        lines->addStretch(1);
    }
}

// Takes the callback by value, so the setup keeps its own copy while this one moves into the click
// handler. An empty callback gives a button that does nothing. The row is the button's parent and
// deletes it; `m_buttons` lists the buttons in the order they were made, such as "Not this",
// "Copy", then the primary one.
TiverisButton *TiverisAddressRow::button(const QString &title, bool primary, std::function<void()> action)
{
    auto *made = new TiverisButton(title, primary, QString(), this);
    connect(made, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    m_buttons.append(made);
    return made;
}

// Passes the question on to the layout, whose total includes the row's margins, so the height
// follows the number of lines the address wraps to at that width.
int TiverisAddressRow::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : QWidget::heightForWidth(width);
}

} // namespace tessel::calendar
