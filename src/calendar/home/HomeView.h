#pragma once

#include "calendar/home/HomeLayout.h"
#include "calendar/home/HomeState.h"
#include "calendar/shell/TesselCommand.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace tessel {
class Spring;
}

namespace tessel::calendar {

class AgendaList;
class CalendarStore;
class DayStrip;
class NoticeToast;
class SignInCard;
class UndoToast;

// The calendar window's main view. It measures itself, picks one of four layouts by the rules of
// `HomeLayout` and lays the shared notice's toast over the invitations' toast at its foot, above the
// bottom bars' room. The portrait layout holds the sign-in card, the day strip in the day-strip mode
// and the agenda; the sideways-phone layout the week grid in its (here invisible) rail; the wide and
// medium layouts, and the year mode, a quiet title for now. Everything it knows lives in its
// `HomeState`. It also records the window commands it hears (and what it did for each); the settings
// command calls the face's settings hook, else notes that it would open its own settings sheet.
// Made by the root view over the window's store; main thread.
class HomeView : public QWidget
{
    Q_OBJECT
public:
    using Sheet = HomeState::Sheet;
    using AddTarget = HomeState::AddTarget;
    using WeatherPick = HomeState::WeatherPick;
    static constexpr QPointF nowAnchor = HomeState::nowAnchor;

    HomeView(CalendarStore &store, QWidget *parent = nullptr);
    ~HomeView() override;

    // Points the calendar window at this view and the walkthrough at `Tour` (start-up, once).
    static void install();
    [[nodiscard]] static QString dayID(const QString &key) { return HomeState::dayID(key); }

    [[nodiscard]] HomeState &state() { return *m_state; }
    [[nodiscard]] CalendarStore &store() const { return m_store; }
    [[nodiscard]] HomeLayout::Kind shownLayout() const { return m_kind; }
    // The layout's parts now on screen, none where the layout has none.
    [[nodiscard]] QWidget *layoutWidget() const { return m_layout; }
    [[nodiscard]] AgendaList *agenda() const;
    [[nodiscard]] DayStrip *strip() const;
    [[nodiscard]] SignInCard *signInCard() const;
    [[nodiscard]] NoticeToast *noticeToast() const { return m_noticeToast; }
    [[nodiscard]] UndoToast *undoToast() const { return m_undoToast; }
    // The quiet title shown where a layout is not built yet; empty where one is.
    [[nodiscard]] QString placeholder() const { return m_placeholder; }

    [[nodiscard]] QList<TesselCommand> heard() const { return m_heard; }
    [[nodiscard]] int ownSettingsSheets() const { return m_ownSettings; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void hear(TesselCommand command);
    void chooseLayout();
    void buildLayout(HomeLayout::Kind kind);
    [[nodiscard]] QWidget *portrait();
    [[nodiscard]] QWidget *sidewaysPhone();
    void placeToasts();
    void followStrip();
    void showSelected();

    CalendarStore &m_store;
    HomeState *m_state;
    HomeLayout::Kind m_kind = HomeLayout::Kind::portrait;
    QString m_builtMode;
    bool m_built = false;
    QPointer<QWidget> m_layout;
    QPointer<AgendaList> m_agenda;
    QPointer<DayStrip> m_strip;
    QPointer<SignInCard> m_signIn;
    QPointer<QWidget> m_detail;
    QString m_placeholder;
    NoticeToast *m_noticeToast;
    UndoToast *m_undoToast;
    Spring *m_toastSpring;
    bool m_failureShown = false;
    QList<TesselCommand> m_heard;
    int m_ownSettings = 0;
};

} // namespace tessel::calendar
