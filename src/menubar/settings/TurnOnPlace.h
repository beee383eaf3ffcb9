#pragma once

#include <QObject>
#include <QPointer>

class QVBoxLayout;
class QWidget;

namespace tessel::menubar {

class TurnOnCard;

// Where the Alerts tab's turn-on card stands: second in the tab's column, between the sign-in card and
// the alerts page, while the account is signed in and alerts are off here (`follow`, on each change of
// either). The card coming or going would move everything under it by its height, so while the
// pointer rests on the page at or below the card's place, nothing there moves: a card that goes leaves
// its room, empty, and one that comes waits, or takes the room one left. Once the pointer has moved off
// that part of the page (or the page is hidden) the column closes up or the card comes. So a second
// click lands on the control the first one did. Made by the settings window with the tab's page, which owns
// it. Main thread.
class TurnOnPlace : public QObject
{
    Q_OBJECT
public:
    TurnOnPlace(QWidget *page, QVBoxLayout *column);

    // Shows the card, or takes it away, as the sign-in and the alerts switch now say.
    void follow();
    [[nodiscard]] TurnOnCard *card() const;
    // The empty room a card left, while it is kept.
    [[nodiscard]] QWidget *room() const { return m_room; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the pointer, at `global`, lies on the page's part in sight, at `y` of the page or below.
    [[nodiscard]] bool pointerAtOrBelow(const QPoint &global, int y) const;
    // The top of the card's place: the card's, its room's, or where it would come.
    [[nodiscard]] int placeTop() const;
    // Puts `w` in the card's place, where `old` stood (none: the place was empty); `old` goes later,
    // as it may hold the button whose click led here.
    void put(QWidget *w, QWidget *old);
    // The pointer is away: the room closes and a waiting card comes.
    void settle();
    // While a room is kept or a card waits, every move of the pointer is looked at.
    void watchPointer();

    QWidget *m_page;
    QVBoxLayout *m_column;
    QPointer<TurnOnCard> m_card;
    QPointer<QWidget> m_room;
    bool m_waiting = false; // a card is wanted and waits for the pointer to leave
    bool m_watching = false;
};

} // namespace tessel::menubar
