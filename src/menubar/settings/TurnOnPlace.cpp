/*
 * Keeps the turn-on card in its slot of the page's column without shifting the controls under the
 * pointer. Every change goes through follow(), which compares what is wanted with what stands
 * there and swaps widgets through put(). When it has to leave a spacer or postpone the card,
 * watchPointer() puts a filter on the whole application, and eventFilter() calls settle() to run
 * follow() again once the pointer has gone. At most one of card and room is in the column at a
 * time.
 */
#include "menubar/settings/TurnOnPlace.h"

#include "menubar/feed/CalendarFeed.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/TurnOnCard.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

namespace tessel::menubar {

namespace {
// The card's place in the tab's column: after the sign-in card.
constexpr int turnOnPlaceIndex = 1;
} // namespace

TurnOnPlace::TurnOnPlace(QWidget *page, QVBoxLayout *column) : QObject(page), m_page(page), m_column(column)
{
    m_page->installEventFilter(this);
}

void TurnOnPlace::follow()
{
    const bool wanted = CalendarFeed::shared().signIn().signedIn() && !AppState::shared().macOn();
    // Measured before anything is swapped, since placeTop() reads the position of the card or room
    // that stands there now.
    const bool held = m_page->isVisible() && pointerAtOrBelow(QCursor::pos(), placeTop());
    m_waiting = false;
    if (!held && m_room) {
        // Nothing under the pointer moves: the room a card left can close.
        put(nullptr, m_room);
        m_room = nullptr;
    }
    if (wanted && !m_card) {
        if (held && !m_room) {
            m_waiting = true; // it comes once the pointer has moved off
        } else {
            auto *card = new TurnOnCard(AppState::shared(), m_page);
            // While the pointer holds the page still, this is reached only with a room to replace.
            // Otherwise the room was closed above, m_room is null and the card is simply inserted.
            put(card, m_room);
            m_card = card;
            m_room = nullptr;
        }
    } else if (!wanted && m_card) {
        QWidget *room = nullptr;
        if (held) {
            room = new QWidget(m_page);
            room->setObjectName(QStringLiteral("turnOnRoom"));
            // The spacer copies the card's present height, so a card 150 high leaves 150 and the
            // widgets below keep their position.
            room->setFixedHeight(m_card->height());
        }
        put(room, m_card);
        m_card = nullptr;
        m_room = room;
    }
    watchPointer();
}

TurnOnCard *TurnOnPlace::card() const
{
    return m_card;
}

bool TurnOnPlace::pointerAtOrBelow(const QPoint &global, int y) const
{
    const QPoint at = m_page->mapFromGlobal(global);
    return at.y() >= y && m_page->visibleRegion().contains(at);
}

int TurnOnPlace::placeTop() const
{
    if (m_card) return m_card->y();
    if (m_room) return m_room->y();
    // With neither card nor room, the item now at this index is the first one a new card would
    // push down.
    if (QLayoutItem *next = m_column->itemAt(turnOnPlaceIndex)) return next->geometry().top();
    return m_page->height();
}

void TurnOnPlace::put(QWidget *w, QWidget *old)
{
    if (old) {
        m_column->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    if (!w) return;
    m_column->insertWidget(turnOnPlaceIndex, w);
    // A child added to a page already on screen stays hidden until it is shown; on a hidden page
    // it appears along with the page.
    if (m_page->isVisible()) w->show();
}

void TurnOnPlace::settle()
{
    if (m_room || m_waiting) follow();
}

void TurnOnPlace::watchPointer()
{
    const bool watch = m_room || m_waiting;
    if (watch == m_watching) return;
    m_watching = watch;
    // The application's filter sees the pointer's moves over any window, and its leaving them.
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TurnOnPlace::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Hide:
        if (watched == m_page) settle();
        break;
    case QEvent::MouseMove:
        // The application filter meets the same move at the window and again at widgets. Only the
        // window's is used: it arrives even where widgets do not track the mouse.
        if (m_watching && watched->isWindowType() &&
            !pointerAtOrBelow(static_cast<QMouseEvent *>(event)->globalPosition().toPoint(), placeTop()))
            settle();
        break;
    case QEvent::Leave:
    case QEvent::WindowDeactivate:
        // Only a prompt to look again: follow() reads the cursor afresh, and a pointer still over
        // the held part keeps the room or the wait.
        if (m_watching && watched->isWindowType()) settle();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessel::menubar
