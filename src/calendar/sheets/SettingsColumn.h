#pragma once

#include "calendar/access/AccessView.h"
#include "kits/feedback/FeedbackIntent.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class QAbstractButton;

namespace tessel {
class FeedbackRewardLine;
}
class QVBoxLayout;

namespace tessel::calendar {

class CalendarStore;
class LookCard;
class SettingsCard;
class SettingsMenuLabel;
class SettingsRowLabel;
class SettingsToggle;
class SettingsVersionLine;
class TesselMenu;
class WeatherStore;

// The scrolling column of the calendar window's settings sheet: the "Settings" heading, then the
// Calendars, Hidden events (while some are hidden), Weather (when the build offers it), Agenda,
// Tiveris, Look, Calendar access, Your use, Feedback and Help cards, and the version line, at most
// 560 wide and centred. Every control reads its setting where it lives (the user defaults, the
// calendar store, the weather store) and writes it back at once; changes made elsewhere show at once.
// What leaves the column (a page to push, a sheet over the sheet, the feedback composer) goes
// through `Actions`. The hidden events are read once, when the column is made, and again after
// "Show". Main thread.
class SettingsColumn : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int maxColumnWidth = 560;
    static constexpr int copiedMs = 2000;
    static constexpr int weekMenuWidth = 200;
    static constexpr int accessMenuWidth = 272;

    struct Actions
    {
        std::function<void()> openCalendars;
        std::function<void()> openYourUse;
        std::function<void()> openWeatherPrimer;
        std::function<void(AccessView::State)> previewAccess;
        std::function<void(FeedbackIntent)> feedback;
    };
    // The week-start choices in order: (title, value of "week.start").
    struct WeekChoice
    {
        const char *title;
        int value;
    };
    [[nodiscard]] static QList<WeekChoice> weekChoices();
    // The title of a stored week start; "Automatic" for any value not among the choices.
    [[nodiscard]] static QString weekTitle(qint64 value);
    // The word for a calendar permission state ("Not asked yet", "Off", "Managed", …).
    [[nodiscard]] static QString accessWord(int access);

    // `weather` null: the shared weather store.
    SettingsColumn(CalendarStore &store, WeatherStore *weather, Actions actions, QWidget *parent = nullptr);

    // The cards from top to bottom, and one by its title (null when it is not shown).
    [[nodiscard]] QList<SettingsCard *> cards() const;
    [[nodiscard]] SettingsCard *card(const QString &title) const;
    // The hidden events as listed: (event id, title), in the order shown.
    [[nodiscard]] QList<QPair<QString, QString>> hiddenRows() const { return m_hiddenRows; }
    // "Show" on a hidden event's row, as a person would press it.
    void showAgain(const QString &eventID);
    [[nodiscard]] bool copied() const { return m_copied; }
    // "Copy diagnostics".
    void copyDiagnostics();

    [[nodiscard]] SettingsRowLabel *calendarsRow() const { return m_calendarsRow; }
    [[nodiscard]] TesselMenu *weekMenu() const { return m_weekMenu; }
    [[nodiscard]] SettingsMenuLabel *weekLabel() const { return m_weekLabel; }
    [[nodiscard]] SettingsToggle *weatherToggle() const { return m_weather; }
    [[nodiscard]] SettingsToggle *declinedToggle() const { return m_declined; }
    [[nodiscard]] SettingsToggle *expandedToggle() const { return m_expanded; }
    [[nodiscard]] SettingsToggle *addressesToggle() const { return m_addresses; }
    [[nodiscard]] LookCard *lookCard() const { return m_look; }
    [[nodiscard]] SettingsRowLabel *accessRow() const { return m_accessRow; }
    [[nodiscard]] TesselMenu *previewMenu() const { return m_previewMenu; }
    [[nodiscard]] SettingsRowLabel *copyRow() const { return m_copyRow; }
    [[nodiscard]] SettingsVersionLine *versionLine() const { return m_version; }
    [[nodiscard]] FeedbackRewardLine *rewardLine() const { return m_reward; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void addCalendarsCard();
    void addHiddenCard();
    void fillHidden();
    void addWeatherCard();
    void addAgendaCard();
    void addTiverisCard();
    void addLookCard();
    void addAccessCard();
    void addYourUseCard();
    void addFeedbackCard();
    void addHelpCard();
    void follow(const QString &key);
    void refreshCounts();
    void refreshWeek();
    void showCopied();
    // The reward line's colour is fixed when set: set again at each theme or light-and-dark switch.
    void inkReward();
    [[nodiscard]] SettingsRowLabel *actionRow(SettingsRowLabel *row, std::function<void()> act);
    void add(SettingsCard *card);

    CalendarStore &m_store;
    QPointer<WeatherStore> m_weatherStore;
    Actions m_actions;
    QVBoxLayout *m_column = nullptr;
    QList<SettingsCard *> m_cards;
    QHash<QString, QString> m_hidden;
    QList<QPair<QString, QString>> m_hiddenRows;
    SettingsCard *m_hiddenCard = nullptr;
    bool m_copied = false;

    SettingsRowLabel *m_calendarsRow = nullptr;
    TesselMenu *m_weekMenu = nullptr;
    SettingsMenuLabel *m_weekLabel = nullptr;
    SettingsToggle *m_weather = nullptr;
    SettingsToggle *m_declined = nullptr;
    SettingsToggle *m_expanded = nullptr;
    SettingsToggle *m_addresses = nullptr;
    LookCard *m_look = nullptr;
    SettingsRowLabel *m_accessRow = nullptr;
    TesselMenu *m_previewMenu = nullptr;
    SettingsRowLabel *m_copyRow = nullptr;
    SettingsVersionLine *m_version = nullptr;
    FeedbackRewardLine *m_reward = nullptr;
};

} // namespace tessel::calendar
