/*
 * Fills the window with the calendar and paints the ground behind it. The constructor builds the
 * calendar as a child, so Qt deletes it with this view. Showing the view sets the menu handlers,
 * and painting also brings the palette up to date with the theme's accent.
 */
#include "menubar/shell/MainView.h"

#include "calendar/grids/MonthGrid.h"
#include "calendar/home/HomeView.h"
#include "calendar/shell/TesselCalendarMenu.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "menubar/kit/Theme.h"
#include "menubar/settings/SettingsWindow.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tessel::menubar {

MainView::MainView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainView"));
    setMinimumSize(minimumWidth, minimumHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    calendar::HomeView::install();
    calendar::MonthGrid::install();
    m_calendar = new calendar::TesselCalendarWindow(this);
    m_calendar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(m_calendar);
}

void MainView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Assigned again at each show, replacing the handlers set before. The lambdas capture nothing,
    // so they do not depend on this view's lifetime.
    calendar::TesselCalendarMenu::openAppSettings() = [] { SettingsWindow::shared().show(std::nullopt); };
    calendar::TesselCalendarMenu::openImport() = [] {
        SettingsWindow::shared().show(SettingsTab::calendars);
    };
}

void MainView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::ground());
    // The tint of everything inside.
    QPalette tinted = palette();
    // Setting a palette causes another paint; the comparison ends that cycle, because the next
    // paint finds the accent already in place.
    if (tinted.color(QPalette::Highlight) != Theme::accent()) {
        tinted.setColor(QPalette::Highlight, Theme::accent());
        tinted.setColor(QPalette::Link, Theme::accent());
        tinted.setColor(QPalette::WindowText, Theme::ink());
        setPalette(tinted);
    }
}

} // namespace tessel::menubar
