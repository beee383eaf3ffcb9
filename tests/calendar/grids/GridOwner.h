#pragma once

// The fixtures the week grid's tests share: an owner that keeps the grid's focus as the home view
// does, and a count of the paints of a page's blocks.

#include "GridStoreWorld.h"
#include "calendar/grids/DayColumn.h"
#include "calendar/grids/EventBlock.h"
#include "calendar/grids/LandscapeGrid.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>
#include <optional>

namespace gridtest {

// Counts the paints of the blocks it watches.
class PaintCount : public QObject
{
public:
    int paints = 0;
    void watch(tessel::calendar::LandscapeGrid &grid)
    {
        for (const QDate &day : grid.page().stripDays)
            if (tessel::calendar::DayColumn *c = grid.column(day))
                for (tessel::calendar::EventBlock *b : c->blocks())
                    b->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The owner as the home view is one: it keeps its focus, hears every callback and echoes pages.
struct GridOwner
{
    QDate focus{2026, 3, 11};
    QList<QString> opened;
    int todays = 0;
    QList<QDateTime> added;
    QList<QDate> focused;
    QList<QDate> weather;
    std::optional<QDate> startWhenToday;
    std::unique_ptr<tessel::calendar::LandscapeGrid> grid;

    GridOwner(tessel::calendar::CalendarStore &store, std::optional<int> days, bool fitHours, bool chrome,
              QSize size = {1280, 800})
    {
        grid = std::make_unique<tessel::calendar::LandscapeGrid>(
            store, focus, [this](const tessel::calendar::Occurrence &o) { opened.append(o.title); },
            [this] {
                ++todays;
                startWhenToday = grid->start();
            },
            [this](const QDateTime &d) { added.append(d); },
            [this](const QDate &d) {
                focused.append(d);
                focus = d;
                grid->setFocusDate(d);
            },
            days, 2, chrome, fitHours, [this](const QDate &d) { weather.append(d); });
        grid->setPalette(GridStoreWorld::palette(false));
        grid->resize(size);
        grid->show();
        QCoreApplication::processEvents();
    }
    tessel::calendar::EventBlock *block(const QDate &day, const QString &title) const
    {
        grid->prepareNow();
        if (tessel::calendar::DayColumn *c = grid->column(day))
            for (tessel::calendar::EventBlock *b : c->blocks())
                if (b->occurrence().title == title) return b;
        return nullptr;
    }
};
} // namespace gridtest
