#pragma once

#include "calendar/shell/TesselCalendarPrefs.h"
#include "menubar/settings/PageContent.h"

#include <QSet>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace tessel::menubar {

class GoldButton;
class SettingsModel;

// The settings window's Calendars page, over the window's model (whose import note it writes and
// shows): where calendars come from (the calendar folder, the product's Google connection, calendar
// links, .ics files), the accounts the account feed is filling in, the saved sets, the other calendar
// app's settings import and the subscriptions only it has, and one card per account with each
// calendar's colour and visibility switch. It keeps no calendar logic: everything goes through the
// calendar window's preference facade and the standard defaults. The lists are read again each time
// the page comes on screen, after a colour pick and after a re-import. Main thread.
class CalendarsSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *connectPath = "/connect/google/add";
    static constexpr const char *notALink =
        "That isn't a calendar link. Paste one that starts with webcal: or ends in .ics.";
    static constexpr const char *confirmLink =
        "Confirm the subscription in your calendar app, then it appears in "
        "Tessel.";
    static constexpr const char *noSubscriber =
        "No app here subscribes to calendar links. Add it in your calendar sync instead.";

    // How the page reaches the desktop; tests replace these. `openUrl` hands the address on and then
    // runs `done`, with false when nothing took it; `chooseFiles` asks for .ics files (empty when
    // cancelled); `openCalendarFiles` hands the files to the desktop's calendar app, when it has one.
    // The two hand-offs ask the desktop which application takes the address or the files on a worker:
    // they may return first and act later, on `context`'s thread, and never once `context` is gone.
    struct Desktop
    {
        std::function<void(const QUrl &, QObject *context, std::function<void(bool opened)> done)> openUrl;
        std::function<QStringList(QWidget *)> chooseFiles;
        std::function<void(const QStringList &, QObject *context)> openCalendarFiles;
    };
    [[nodiscard]] static Desktop &desktop();
    static void resetDesktop();

    explicit CalendarsSettings(SettingsModel &model, QWidget *parent = nullptr);
    [[nodiscard]] SettingsModel &model() const { return m_model; }

    // Where accounts are added on this system: the calendar folder (the three "Add" buttons).
    static void openInternetAccounts();
    // The address a typed link subscribes to: "https://" and "http://" become "webcal://"; none for a
    // text that is not a webcal address after that.
    [[nodiscard]] static std::optional<QUrl> calendarLink(const QString &trimmed);
    // A lagging account's "Name: count" split at the last colon: (name, count trimmed).
    [[nodiscard]] static QPair<QString, QString> lagging(const QString &line);
    // The calendars by exact account name, each group in the list's order; the groups by name without
    // regard to case, stably, so the calendars without an account come first.
    using AccountGroup = QPair<QString, QList<calendar::TesselCalendarPrefs::Cal>>;
    [[nodiscard]] static QList<AccountGroup>
    accountGroups(const QList<calendar::TesselCalendarPrefs::Cal> &calendars);
    // "3 calendars · Alt+2" for the set at `index` (0 for the first).
    [[nodiscard]] static QString setDetail(int count, int index);

    // The page's state (tests): what the last load read, the hidden set as changed here, the field.
    [[nodiscard]] QList<calendar::TesselCalendarPrefs::Cal> calendars() const { return m_calendars; }
    [[nodiscard]] QSet<QString> hidden() const { return m_hidden; }
    [[nodiscard]] QString link() const { return m_link; }
    [[nodiscard]] std::optional<QString> linkNote() const { return m_linkNote; }
    [[nodiscard]] QLineEdit *linkField() const { return m_field; }
    [[nodiscard]] GoldButton *subscribeButton() const { return m_subscribe; }

    void reload();
    // Subscribes to the typed link; the note follows once the desktop has answered, and a second
    // subscribe meanwhile does nothing.
    void subscribe();
    // "Choose File…": asks for files and hands them to the calendar app.
    void importFiles();
    // "Import again".
    void reimport();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void addAdd(QWidget *content, QVBoxLayout *column);
    void addSync(QWidget *content, QVBoxLayout *column);
    void addSets(QWidget *content, QVBoxLayout *column);
    void addFantastical(QWidget *content, QVBoxLayout *column);
    void addAccounts(QWidget *content, QVBoxLayout *column);
    void setShown(const QString &id, bool shown);
    void pickColor(const QString &id, const QString &value);

    SettingsModel &m_model;
    PageContent m_page;
    QList<calendar::TesselCalendarPrefs::Cal> m_calendars;
    QSet<QString> m_hidden;
    QList<calendar::TesselCalendarPrefs::Feed> m_feeds;
    QList<calendar::TesselCalendarPrefs::SetLine> m_sets;
    QString m_link;
    std::optional<QString> m_linkNote;
    bool m_subscribing = false; // the desktop is asked for the last Subscribe's link
    QLineEdit *m_field = nullptr;
    GoldButton *m_subscribe = nullptr;
};

} // namespace tessel::menubar
