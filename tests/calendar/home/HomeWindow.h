#pragma once

// The calendar window as the program lays it out, for the home view's tests: a sheet host and the home
// view over the whole window, shown at a size, with the walkthrough kept closed. The layout's own
// settings go again when it does.

#include "calendar/home/HomeState.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/WideLayout.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/store/CalendarStore.h"
#include "platform/Defaults.h"

#include <QList>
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
