#pragma once

#include "menubar/settings/PageContent.h"

#include <QWidget>

namespace tessel::menubar {

class AppState;
class CalendarFeed;
class GoldButton;

// The About tab of the settings window: the product's name, the account connection with the time of
// the last calendar read, the web calendar, disconnecting this computer, the walkthrough of what
// changed, sending diagnostics for a support code, and the version label. Rebuilds itself after the
// state or the feed changes.
class AboutPage : public QWidget
{
    Q_OBJECT
public:
    AboutPage(AppState &state, CalendarFeed &feed, QWidget *parent = nullptr);

    // The diagnostics row's detail for the state's code and failure mark.
    [[nodiscard]] static QString supportLine(const QString &supportCode, bool supportFailed);
    // The product's web calendar: the web service's address and "/calendar".
    [[nodiscard]] static QUrl webCalendarUrl();

    void open();
    void disconnect();
    void showMe();
    void send();

private:
    void rebuild();

    AppState &m_state;
    CalendarFeed &m_feed;
    PageContent m_page;
};

} // namespace tessel::menubar
