#include "calendar/home/HomeView.h"

#include "calendar/home/Tour.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/TesselCalendarMenu.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/shell/TourAnchor.h"
#include "calendar/store/CalendarStore.h"

#include <QPainter>

namespace tessel::calendar {

HomeView::HomeView(CalendarStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("HomeView"));
    connect(&TesselCommandBus::shared(), &TesselCommandBus::posted, this, [this](const QVariant &object) {
        if (const std::optional<TesselCommand> command = TesselCommandBus::command(object)) hear(*command);
    });
    tourAnchor(this, QStringLiteral("home"));
    new NoticeToast(Notice::shared(), this);
}

void HomeView::install()
{
    TesselCalendarWindow::setHomeMaker(
        [](CalendarStore &store, QWidget *parent) -> QWidget * { return new HomeView(store, parent); });
    TesselCalendarMenu::startTour() = [] { Tour::shared().start(); };
}

void HomeView::hear(TesselCommand command)
{
    m_heard.append(command);
    if (command == TesselCommand::settings) {
        if (TesselCalendarMenu::openAppSettings())
            TesselCalendarMenu::openAppSettings()();
        else
            ++m_ownSettings;
    }
}

void HomeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::ground().resolve(palette()));
    painter.setPen(Theme::muted().resolve(palette()));
    painter.setFont(Theme::font(Theme::TextStyle::title, QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Agenda"));
}

} // namespace tessel::calendar
