#pragma once

// The calendar window of the sidebar's tests over a world of look-alike events: today's meetings and,
// on each of the days after, one meeting written twice; the window as large as a screen of a given
// size leaves it, on the screens people have; the card shown and opened, as its tests start; xdotool to
// drive it as a person does (inside tests/support/x-session).

#include "calendar/home/HomeState.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/WideLayout.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/understanding/DuplicatesCard.h"
#include "calendar/understanding/DuplicatesHeader.h"
#include "platform/Defaults.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace tessel::test {

// Look-alike pairs on each of the days after today: the card offers "Show 17 more".
constexpr int dupePairs = 19;

inline void dupeXdo(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(p.waitForFinished(60000), "xdotool did not finish");
}

inline void dupeKey(const QString &keys)
{
    dupeXdo({QStringLiteral("key"), keys});
}

// Moves the pointer over a point of a widget: xdotool counts the display's pixels, the widget its
// points, which are larger under QT_SCALE_FACTOR.
inline void dupeMoveTo(const QWidget *widget, QPoint at)
{
    const QPoint pixels = (QPointF(widget->mapToGlobal(at)) * widget->devicePixelRatioF()).toPoint();
    dupeXdo({QStringLiteral("mousemove"), QString::number(pixels.x()), QString::number(pixels.y())});
}

inline void dupeClick(const QWidget *widget)
{
    dupeMoveTo(widget, widget->rect().center());
    dupeXdo({QStringLiteral("click"), QStringLiteral("1")});
}

// Today is Wednesday 11 March 2026, 10:30 in Berlin: four meetings still to come today, and on each
// of the next days one meeting written twice under two spellings of its title.
inline void writeDupes(const HomeWorld &world)
{
    const QDate today = world.now.date();
    const QStringList titles{QStringLiteral("Standup"), QStringLiteral("Design review"),
                             QStringLiteral("Lunch with Ann"), QStringLiteral("Write the tests")};
    for (int i = 0; i < titles.size(); ++i) {
        const QDateTime start = berlin(today.year(), today.month(), today.day(), 11 + 2 * i);
        world.write(HomeEvent(QStringLiteral("today-%1").arg(i), titles[i], start, start.addSecs(3600)));
    }
    for (int day = 1; day <= dupePairs; ++day) {
        const QDate on = today.addDays(day);
        const QDateTime start = berlin(on.year(), on.month(), on.day(), 9);
        world.write(HomeEvent(QStringLiteral("atlas-%1").arg(day), QStringLiteral("Atlas review"), start,
                              start.addSecs(3600)));
        world.write(HomeEvent(QStringLiteral("atlas-copy-%1").arg(day), QStringLiteral("Atlas-Review!"),
                              start, start.addSecs(3600)));
    }
}

// The calendar window over a screen of the given size: the home view fills a window that takes the
// screen less the tray host's strip and the window manager's frame, as a maximized window would.
struct DupeWindow
{
    DupeWindow(calendar::CalendarStore &store, QSize screen)
    {
        calendar::HomeView::setLaunchArgumentsForTests(
            QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
        Defaults::standard().setValue(QString::fromLatin1(calendar::HomeState::sidebarKey), true);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        home = new calendar::HomeView(store, &window);
        column->addWidget(home);
        window.setWindowTitle(QStringLiteral("The sidebar"));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect whole = QGuiApplication::primaryScreen()->geometry();
        m_room = QRect(available.topLeft(), screen - (whole.size() - available.size()));
        window.resize(m_room.size());
        window.move(m_room.topLeft());
        window.show();
        window.activateWindow();
    }
    ~DupeWindow()
    {
        calendar::HomeView::setLaunchArgumentsForTests(std::nullopt);
        for (const char *key : {calendar::HomeState::wideViewKey, calendar::HomeState::sidebarKey})
            Defaults::standard().remove(QString::fromLatin1(key));
    }
    // Shown and active, its frame (title bar and borders) inside the room the screen gives.
    [[nodiscard]] bool ready()
    {
        if (!QTest::qWaitForWindowActive(&window, 60000)) return false;
        const QMargins frame(window.geometry().left() - window.frameGeometry().left(),
                             window.geometry().top() - window.frameGeometry().top(),
                             window.frameGeometry().right() - window.geometry().right(),
                             window.frameGeometry().bottom() - window.geometry().bottom());
        window.resize(m_room.size().shrunkBy(frame));
        window.move(m_room.topLeft());
        return QTest::qWaitFor([this] { return window.frameGeometry().size() == m_room.size(); }, 60000);
    }
    [[nodiscard]] calendar::WideSidebar *sidebar() const
    {
        return home->wideLayout() ? home->wideLayout()->sidebar() : nullptr;
    }
    QWidget window;
    calendar::HomeView *home;

private:
    QRect m_room;
};

// The screens of the sizes people have, as the rows of a test's "screen" column.
inline void addDupeScreens()
{
    QTest::addColumn<QSize>("screen");
    QTest::addRow("1366x768") << QSize(1366, 768);
    QTest::addRow("1600x1000") << QSize(1600, 1000);
}

// Waits for `w` to be shown in its room with its sidebar made and the duplicates card there, folded,
// offering every pair: where the card's tests start. A check that fails is the running test's.
inline void waitForDupeCard(DupeWindow &w)
{
    QVERIFY(w.ready());
    QTRY_VERIFY(w.sidebar());
    const calendar::DuplicatesCard &card = *w.sidebar()->duplicatesCard();
    QTRY_VERIFY(
        !card.isHidden() &&
        card.headerText() ==
            calendar::DuplicatesCard::title(
                calendar::Duplicates::Shown{.events = dupePairs, .times = 2 * dupePairs, .each = 2}, true));
}

// Waits for the card as `waitForDupeCard` does, then opens it with the mouse and waits for it to stand
// still, its more button shown. A check that fails is the running test's.
inline void openDupeCard(DupeWindow &w)
{
    waitForDupeCard(w);
    if (QTest::currentTestFailed()) return;
    calendar::DuplicatesCard &card = *w.sidebar()->duplicatesCard();
    dupeClick(card.foldingHeader());
    QTRY_VERIFY(card.moreButton());
    QTRY_VERIFY(!card.moving());
}

// The calendar window over a world of its own, written with the look-alike pairs, on a screen of the
// given size.
struct DupeScene
{
    explicit DupeScene(QSize screen) : w(dupeStore(world), screen) {}

    HomeWorld world;
    DupeWindow w;

private:
    static calendar::CalendarStore &dupeStore(HomeWorld &world)
    {
        writeDupes(world);
        return world.makeStore();
    }
};

// Where a widget is cut off: by which of its ancestors up to the window (a scroll view's viewport
// among them). Empty when the whole widget shows.
inline QString cutBy(const QWidget *widget)
{
    const QRect own = widget->rect();
    for (const QWidget *above = widget->parentWidget(); above; above = above->parentWidget()) {
        const QRect there(widget->mapTo(above, own.topLeft()), own.size());
        if (!above->rect().contains(there))
            return QStringLiteral("%1 (%2) cut by %3 %4 at %5,%6 %7x%8")
                .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                     QString::fromLatin1(above->metaObject()->className()), above->objectName())
                .arg(there.x())
                .arg(there.y())
                .arg(above->width())
                .arg(above->height());
        if (above->isWindow()) break;
    }
    return {};
}

} // namespace tessel::test
