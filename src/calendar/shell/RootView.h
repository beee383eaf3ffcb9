#pragma once

#include "calendar/access/AccessView.h"
#include "calendar/store/CalendarStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessel::calendar {

// The calendar window root's one child: shows an access screen (with a toast of the window's notice)
// until access is full and calendars show, then the home view, over the theme's ground. "-accessScreen
// <state>" among the launch arguments forces that screen in preview. The choice is made again on every change
// of the store's access, loaded flag or calendar lists. Made by the window root (again on each theme change);
// main thread.
class RootView : public QWidget
{
    Q_OBJECT
public:
    using HomeMaker = std::function<QWidget *(CalendarStore &store, QWidget *parent)>;

    RootView(CalendarStore &store, HomeMaker homeMaker, QWidget *parent = nullptr,
             const QStringList &arguments = QCoreApplication::arguments());

    // The screen "-accessScreen" forces: the argument after the first switch, read as a state.
    [[nodiscard]] static std::optional<AccessView::State> forcedFrom(const QStringList &arguments);
    // The access screen for the store's state, or none for the home view.
    [[nodiscard]] static std::optional<AccessView::State> choose(CalendarStore::Access access, bool loaded,
                                                                 int calendars, int visibleCalendars);

    [[nodiscard]] std::optional<AccessView::State> forced() const { return m_forced; }
    // What shows now: an access screen, or none for the home view.
    [[nodiscard]] std::optional<AccessView::State> showing() const { return m_showing; }
    [[nodiscard]] QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshChoice();

    CalendarStore &m_store;
    HomeMaker m_homeMaker;
    std::optional<AccessView::State> m_forced;
    std::optional<AccessView::State> m_showing;
    bool m_built = false;
    QPointer<QWidget> m_content;
};

} // namespace tessel::calendar
