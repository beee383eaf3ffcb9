#pragma once

// The calendar window as the program lays it out, for the home view's tests: a sheet host and the home
// view over the whole window, shown at a size, with the walkthrough kept closed. The layout's own
// settings go again when it does.

#include "calendar/grids/DayColumn.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/home/HomeState.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/store/CalendarStore.h"
#include "platform/Defaults.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QMenu>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace tessel::test {

struct HomeWindow
{
    HomeWindow(calendar::CalendarStore &store, QSize size)
    {
        calendar::HomeView::setLaunchArgumentsForTests(
            QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
        host = new calendar::SheetHost(&window);
        home = new calendar::HomeView(store, &window);
        window.resize(size);
        home->resize(size);
        window.show();
    }
    ~HomeWindow()
    {
        calendar::HomeView::setLaunchArgumentsForTests(std::nullopt);
        for (const char *key : {calendar::HomeState::wideViewKey, calendar::HomeState::sidebarKey,
                                calendar::HomeState::weekStartKey})
            Defaults::standard().remove(QString::fromLatin1(key));
    }
    HomeWindow(const HomeWindow &) = delete;
    HomeWindow &operator=(const HomeWindow &) = delete;

    [[nodiscard]] calendar::WideLayout &wide() const { return *home->wideLayout(); }
    [[nodiscard]] calendar::HomeState &state() const { return home->state(); }
    // In the week view, a right click at ten past three on an empty slot of the page's third day, then
    // "New Event" from its menu, as a person adds there: the half hour it adds at, none when the grid,
    // the day or the menu's first item was not there.
    [[nodiscard]] std::optional<QDateTime> newEventAtTenPastThree() const
    {
        state().setWideView(QStringLiteral("week"));
        calendar::LandscapeGrid *grid = wide().main()->grid();
        if (!grid) return std::nullopt;
        grid->prepareNow();
        const QDate day = grid->page().firstDay.addDays(2);
        calendar::DayColumn *column = grid->column(day);
        if (!column || column->height() <= 0) return std::nullopt;
        const QPoint at(column->width() / 2, int((15 + 10.0 / 60) * column->height() / 24));
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, column->mapToGlobal(at));
        QCoreApplication::sendEvent(column, &event);
        auto *menu = column->findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
        if (!menu || menu->actions().isEmpty() || menu->actions().at(0)->text() != QLatin1String("New Event"))
            return std::nullopt;
        menu->actions().at(0)->trigger();
        menu->close();
        return QDateTime(day, QTime(15, 0), grid->zone());
    }
    // The toasts that draw a notice now, anywhere in the window.
    [[nodiscard]] QList<calendar::NoticeToast *> shownToasts() const
    {
        QList<calendar::NoticeToast *> shown;
        for (calendar::NoticeToast *toast : window.findChildren<calendar::NoticeToast *>())
            if (toast->isVisible()) shown.append(toast);
        return shown;
    }

    QWidget window;
    calendar::SheetHost *host;
    calendar::HomeView *home;
};

} // namespace tessel::test
