#pragma once

#include "calendar/model/Occurrence.h"

#include <QAbstractButton>
#include <QDateTime>

#include <array>

namespace tessel::calendar {

// A timed event in the sidebar's up-next list: a dot in its calendar's colour (a ring while it waits for
// an answer), its time ("Now, until 10 AM" in bold while it runs, else its span), its title on at most
// two lines (struck through when declined), its place on one line joined by ", ", and on its series'
// first row of a day the series starts more often than the list shows, how many more starts the day holds
// ("+1,416 more this day"). A running event sits on a band of its calendar's colour. A click opens it.
// Owned by the up-next list; main thread.
class SidebarRow : public QAbstractButton
{
    Q_OBJECT
public:
    // `unshown`: the day's starts of its series not shown, on the series' first row of a busy day
    // (`UnshownStarts`); else 0.
    SidebarRow(const Occurrence &occurrence, const QDateTime &now, qint64 unshown = 0,
               QWidget *parent = nullptr);

    [[nodiscard]] const Occurrence &occurrence() const { return m_occurrence; }
    [[nodiscard]] bool running() const { return m_running; }
    // Shows the row as it stands at `now` (running or not); redraws only when that changed.
    void setNow(const QDateTime &now);
    [[nodiscard]] bool unanswered() const { return m_unanswered; }
    [[nodiscard]] QString timeText() const { return m_time; }
    [[nodiscard]] QString placeText() const { return m_place; }
    [[nodiscard]] QString unshownText() const { return m_unshown; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QString timeFor(bool running) const;
    [[nodiscard]] qreal textWidth(int width) const;
    // The title's and place's lines and the row's height at one width, made once per width: layouts
    // ask for the height many times over, and each wrap lays the text out afresh. The last two widths
    // are kept, as a scroll view asks in turn at its width with and without its scroll bar.
    struct Wrapped
    {
        int width = -1;
        QStringList title;
        QStringList place;
        int height = 0;
    };
    [[nodiscard]] const Wrapped &wrapped(int width) const;
    Occurrence m_occurrence;
    bool m_running;
    bool m_unanswered;
    QString m_span;
    QString m_time;
    QString m_place;
    QString m_unshown;
    mutable std::array<Wrapped, 2> m_wrapped;
    mutable int m_wrappedLast = 0; // the entry made last
};

} // namespace tessel::calendar
