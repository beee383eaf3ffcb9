/*
 * Picks between an access screen and the home view and swaps the one child that fills the window.
 * Store signals lead to refreshChoice(), which asks choose() for the state and rebuilds only when
 * the answer differs. A state forced by the launch arguments is read once at construction and
 * replaces the store's answer from then on.
 */
#include "calendar/shell/RootView.h"

#include "calendar/look/Theme.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"

#include <QPainter>

namespace tessel::calendar {

namespace {
// Stands in for the home view while nothing has pointed the window at one.
class RootHomeStandIn : public QWidget
{
public:
    explicit RootHomeStandIn(QWidget *parent) : QWidget(parent) {}
};
} // namespace

RootView::RootView(CalendarStore &store, HomeMaker homeMaker, QWidget *parent, const QStringList &arguments)
    : QWidget(parent), m_store(store), m_homeMaker(std::move(homeMaker)), m_forced(forcedFrom(arguments))
{
    setObjectName(QStringLiteral("RootView"));
    // A forced screen doesn't depend on the store, so it needs no signals and is built once by the
    // call below.
    if (!m_forced) {
        connect(&store, &CalendarStore::accessChanged, this, &RootView::refreshChoice);
        connect(&store, &CalendarStore::loadedChanged, this, &RootView::refreshChoice);
        connect(&store, &CalendarStore::calendarsChanged, this, &RootView::refreshChoice);
        connect(&store, &CalendarStore::hiddenChanged, this, &RootView::refreshChoice);
    }
    refreshChoice();
}

std::optional<AccessView::State> RootView::forcedFrom(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("-accessScreen"));
    // A switch that comes last has no value after it and counts as not given.
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    return AccessView::fromText(arguments.at(at + 1));
}

std::optional<AccessView::State> RootView::choose(CalendarStore::Access access, bool loaded, int calendars,
                                                  int visibleCalendars)
{
    using State = AccessView::State;
    switch (access) {
    case CalendarStore::Access::notDetermined:
        return State::ask;
    case CalendarStore::Access::denied:
        return State::denied;
    case CalendarStore::Access::restricted:
        return State::restricted;
    case CalendarStore::Access::writeOnly:
        return State::writeOnly;
    case CalendarStore::Access::full:
        break;
    }
    // Zero counts mean something only after loading, so until then full access leads to the home
    // view. No calendars is tested first, since it also means none visible: 0 and 0 gives
    // noCalendars, 3 and 0 gives allHidden.
    if (loaded && calendars == 0) return State::noCalendars;
    if (loaded && visibleCalendars == 0) return State::allHidden;
    return std::nullopt;
}

void RootView::refreshChoice()
{
    const std::optional<AccessView::State> next =
        m_forced ? m_forced
                 : choose(m_store.access(), m_store.loaded(), int(m_store.calendars().size()),
                          int(m_store.visibleCalendars().size()));
    // m_showing starts out as none, which also stands for the home view, so m_built is what lets
    // the first call through. The content test rebuilds a child that was destroyed elsewhere.
    if (m_built && next == m_showing && m_content) return;
    m_built = true;
    m_showing = next;
    // Deleted later, not at once, because the change may have been set off from inside the old
    // content, whose code would still be running.
    if (m_content) m_content->deleteLater();
    if (next) {
        m_content = new AccessView(*next, m_forced.has_value(), &m_store, this);
        // The window's notice shows over an access screen as over the home view.
        new NoticeToast(Notice::shared(), m_content);
    } else {
        // A home maker has to return a widget, as the lines below use it straight away.
        m_content = m_homeMaker ? m_homeMaker(m_store, this) : new RootHomeStandIn(this);
    }
    m_content->setGeometry(rect());
    // Qt doesn't show a child added to a parent that is already visible, so a swap needs this
    // call.
    m_content->show();
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // There is no layout here, so the content is sized by hand on each resize and each swap.
    if (m_content) m_content->setGeometry(rect());
}

void RootView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::ground().resolve(palette()));
}

} // namespace tessel::calendar
