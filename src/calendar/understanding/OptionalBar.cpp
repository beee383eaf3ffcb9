/*
 * Sets two buttons side by side and passes their presses to the actions given at construction.
 * Focus given to the bar goes on to the add button, and Return that reaches the bar presses it as
 * well, so both routes end in the same click handler. The bar paints its own translucent ground
 * and top line and repaints with its buttons when the appearance changes.
 */
#include "calendar/understanding/OptionalBar.h"

#include "calendar/look/Theme.h"
#include "calendar/understanding/OptionalBarButton.h"
#include "platform/Appearance.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace tessel::calendar {

namespace {
// The "regular material": the ground, a little see-through, as the card's other bars.
constexpr double optionalBarMaterialOpacity = 0.92;
} // namespace

OptionalBar::OptionalBar(std::function<void()> onPass, std::function<void()> onAdd, QWidget *parent)
    : QWidget(parent),
      m_pass(new OptionalBarButton(QString::fromLatin1(passTitle), QStringLiteral("xmark"), false, this)),
      m_add(new OptionalBarButton(QString::fromLatin1(addTitle), QStringLiteral("calendar.badge.plus"), true,
                                  this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 6);
    row->setSpacing(8);
    // Equal stretch on both buttons shares out the spare width evenly.
    row->addWidget(m_pass, 1, Qt::AlignVCenter);
    row->addWidget(m_add, 1, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString::fromLatin1(accessibleTitle));
    m_pass->setAccessibleDescription(QString::fromLatin1(passHint));
    m_add->setAccessibleDescription(QString::fromLatin1(addHint));
    connect(m_pass, &QAbstractButton::clicked, this, [onPass = std::move(onPass)] {
        // An empty action is allowed; the press then does nothing.
        if (onPass) onPass();
    });
    connect(m_add, &QAbstractButton::clicked, this, [onAdd = std::move(onAdd)] {
        if (onAdd) onAdd();
    });
    setFocusProxy(m_add);
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        update();
        m_pass->update();
        m_add->update();
    });
}

void OptionalBar::keyPressEvent(QKeyEvent *event)
{
    // Add is the default button: Return takes it unless the pass button has the focus.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_pass->hasFocus()) {
        // `click` emits `clicked`, so the action runs through the connection made in the
        // constructor, and not at all while the button is disabled.
        m_add->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OptionalBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::ground().withAlpha(optionalBarMaterialOpacity).resolve(palette()));
    // Drawn after the ground, which would otherwise cover it.
    painter.fillRect(QRect(0, 0, width(), 1), Theme::line().resolve(palette()));
}

} // namespace tessel::calendar
