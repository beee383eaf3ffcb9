#pragma once

#include "menubar/settings/PageContent.h"

#include <QVariantMap>
#include <QWidget>

namespace tessel::menubar {

class AppState;
class CalendarFeed;

// The Alerts tab of the settings window: this computer's own alert switches (kept in the app state
// and the defaults), then the account's alert rules (kept by the account feed and shared with the web
// service) and the calendars that alert. Every rule change is saved at once, counted and followed by
// one alert pass. The page rebuilds itself after the state or the feed changes.
class AlertsPage : public QWidget
{
    Q_OBJECT
public:
    AlertsPage(AppState &state, CalendarFeed &feed, QWidget *parent = nullptr);

    // Tolerant reads of the rules: the default when the key is missing or of another type.
    [[nodiscard]] static double lead(const QVariantMap &p);
    [[nodiscard]] static QString scope(const QVariantMap &p);
    [[nodiscard]] static qint64 snooze(const QVariantMap &p);
    [[nodiscard]] static bool b(const QVariantMap &p, const QString &key, bool fallback);
    [[nodiscard]] static QStringList calendarsOff(const QVariantMap &p);
    // The "calendarsOff" list after a calendar's switch flipped: every entry of it removed, then the id
    // appended when the switch is now off.
    [[nodiscard]] static QStringList flipped(const QStringList &off, const QString &id, bool on);

    // Stores one rule: the feed's save, "rules.change", one alert pass.
    void save(const QString &key, const QVariant &value);

private:
    void rebuild();

    AppState &m_state;
    CalendarFeed &m_feed;
    PageContent m_page;
};

} // namespace tessel::menubar
