#pragma once

#include "calendar/model/Occurrence.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace tessel::calendar {

class HomeState;

// The home view's sheets follow its fields: an event's detail while `selected` holds one, a day's
// weather, the weather primer, the new-event sheet while `adding` holds a target, and the sheet that
// `sheet` names (search, settings, notifications, calendars with "Done", Ask AI); "Save as a Set" asks
// for a name while `naming` is true. Each shows in the window's sheet host (a window-modal dialog
// where the window has none); closing a sheet clears its field, and clearing the field closes it.
// Hand-overs from one sheet to the next (a search pick to its detail, the assistant to a new event)
// close the first and set the next field 0.35 s later. Owned by the home view; main thread.
class HomeSheets : public QObject
{
    Q_OBJECT
public:
    static constexpr int handOverMs = 350;
    enum class Slot { detail, weather, primer, adding, sheet, naming };

    HomeSheets(HomeState &state, QWidget *view);
    ~HomeSheets() override;

    // The sheet now shown for a field, or null.
    [[nodiscard]] QWidget *shown(Slot slot) const;
    // The hand-overs.
    void searchPicked(const Occurrence &occurrence);
    void askCreate(const QString &text);
    // The assistant's "Open": closes the sheet and, for a view it knows, switches to that view's mode
    // and month fold, back on today unless it is the year.
    void askNavigate(const QString &view);
    // Whether "Save" may save this name: not blank, not the reserved name.
    [[nodiscard]] static bool canSave(const QString &name);

    // What makes each sheet's content (tests and neighbours put their own); given the close action.
    using Maker = std::function<QWidget *(std::function<void()> close)>;
    static void setMakerForTests(Slot slot, Maker maker);

private:
    void follow(Slot slot);
    [[nodiscard]] QWidget *make(Slot slot, std::function<void()> close);
    [[nodiscard]] bool wanted(Slot slot) const;
    [[nodiscard]] QString identity(Slot slot) const;
    void present(Slot slot, QWidget *content, std::function<void()> dismiss);
    void dismissed(Slot slot);
    [[nodiscard]] QWidget *namingAlert();
    // The invitations panel, given its close action: Close and Escape close it, its sentences show as
    // notices over it.
    [[nodiscard]] QWidget *notificationsPanel(const std::function<void()> &close);
    // The Ask-AI sheet, given its close action: "Review and Add" hands over to a new event, "Open"
    // closes it and switches to the view's mode.
    [[nodiscard]] QWidget *askSheet(const std::function<void()> &close);

    HomeState &m_state;
    QPointer<QWidget> m_view;
    struct Shown
    {
        QPointer<QWidget> content;
        QPointer<QWidget> dialog; // the window-modal dialog where the window has no sheet host
        QObject *raw = nullptr;   // the content as presented, to know it when it is destroyed
        QString identity;
    };
    Shown m_shown[6];
};

} // namespace tessel::calendar
