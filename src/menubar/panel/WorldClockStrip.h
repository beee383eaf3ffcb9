#pragma once

#include "menubar/clock/WorldClock.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

namespace tessel::menubar {

// The panel's block of world clocks: "WORLD CLOCKS" over tiles three to a row, each with the city, its
// day tag and the time there; the tooltip tells how far the place is from here. Shows only.
class WorldClockStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int columns = 3;

    WorldClockStrip(const QList<WorldClock> &clocks, const QDateTime &now, QWidget *parent = nullptr);
    // The same clocks at another time, in place; false (nothing done) for another list of clocks.
    bool refresh(const QList<WorldClock> &clocks, const QDateTime &now);
    [[nodiscard]] QList<QWidget *> tiles() const { return m_tiles; }

private:
    QList<WorldClock> m_clocks;
    QList<QWidget *> m_tiles;
};

} // namespace tessel::menubar
