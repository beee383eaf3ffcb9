#pragma once

#include "menubar/feed/DayEvent.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace tessel::menubar {

class PanelButton;
class PressStyle;

// The timeline layout's slim card of the next meeting, shown on today only: a coloured bar, "NOW" or
// "NEXT · IN 5 MIN", the title, and a Join button when the meeting has a link. A click on the row
// opens the meeting in the calendar window. Made by the panel and refreshed in place (`refresh`).
class NextRow : public QWidget
{
    Q_OBJECT
public:
    NextRow(const DayEvent &e, const QDateTime &now, std::function<void()> close, QWidget *parent = nullptr);

    // Another meeting or time; the buttons stay (a Join button while there is a link), so a held
    // press clicks.
    void refresh(const DayEvent &e, const QDateTime &now);

    // "IN 1 MIN" (0 and 1 alike), "IN 1 HR 30 MIN", "IN 2 HR".
    [[nodiscard]] static QString countdown(qint64 minutes);
    // "NOW" once the meeting began, else "NEXT · " and the countdown.
    [[nodiscard]] static QString kicker(const DayEvent &e, const QDateTime &now);
    // The kicker takes the `now` colour: live, or at most 15 minutes away.
    [[nodiscard]] static bool urgent(const DayEvent &e, const QDateTime &now);

    [[nodiscard]] PanelButton *eventButton() const { return m_open; }
    [[nodiscard]] PressStyle *joinButton() const { return m_join; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_close;
    QHBoxLayout *m_row = nullptr;
    DayEvent m_e;
    QDateTime m_now;
    PanelButton *m_open = nullptr;
    PressStyle *m_join = nullptr;
};

} // namespace tessel::menubar
