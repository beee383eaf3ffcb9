#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace tessel::calendar {

// The calendar window's static facade for the menu bar face: window commands (posted on
// "tessel.command" and heard by the home view; lost while no home view shows), the walkthrough, the
// launch-time settings import and two hooks the face sets. Main thread.
namespace TesselCalendarMenu {
// Set by the main window: opens the application's settings window (on the tab it showed last).
std::function<void()> &openAppSettings();
// Set by the main window: opens the settings page that imports another calendar's settings.
std::function<void()> &openImport();
// Set at start-up by the home view's side: starts the walkthrough at its first step.
std::function<void()> &startTour();

void today();
void search();
void settings();
void newEvent();
void askAI();
void showAgenda();
void showDuzEradez();
void showYear();

void showTour();
// With full calendar access and a seed copy of the other calendar's settings, imports the seed when
// it is newer than the last import, through a store made for this alone.
void importFantasticalAtLaunch();

// Self-test hooks: the duplicate and optional-event rules on fixed fixtures. Pure; each gives the
// failure sentences in case order, none when every case held.
[[nodiscard]] QStringList duplicatesCheck();
[[nodiscard]] QStringList optionalCheck();
// Self-test hook: what the settings import reads from a copy of the other calendar's settings in
// `folder`; (ok, the lines). Reads files only.
[[nodiscard]] std::pair<bool, QString> fantasticalParseCheck(const QString &folder);
} // namespace TesselCalendarMenu

} // namespace tessel::calendar
