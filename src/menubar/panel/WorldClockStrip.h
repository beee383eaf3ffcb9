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
    [[nodiscard]] QList<QWidget *> tiles() const { return m_tiles; }

private:
    QList<QWidget *> m_tiles;
};

} // namespace tessel::menubar
