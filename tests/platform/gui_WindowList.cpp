#include "platform/WindowList.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

using namespace tessel;

// The X display's list of this process's windows on screen, under a window manager (openbox in the
// test session): shown windows with their client area, hidden ones and those of another process left out.
class gui_WindowList : public QObject
{
    Q_OBJECT
private slots:
    void shownWindowsOfThisProcess();
};

namespace {
std::optional<WindowList::Entry> entryOf(const QList<WindowList::Entry> &entries, const QWidget &window)
{
    for (const WindowList::Entry &entry : entries)
        if (entry.id == quint32(window.winId())) return entry;
    return std::nullopt;
}
} // namespace

void gui_WindowList::shownWindowsOfThisProcess()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget shown;
    shown.setGeometry(120, 140, 300, 200);
    QWidget hidden;
    hidden.setGeometry(500, 140, 200, 100);
    hidden.winId(); // a native window that is never mapped
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown, 60000));
    std::optional<WindowList::Entry> entry;
    QTRY_VERIFY(
        (entry = entryOf(WindowList::onScreen(getpid()).value_or(QList<WindowList::Entry>()), shown)));
    QCOMPARE(entry->bounds, shown.geometry());
    const QList<WindowList::Entry> entries = *WindowList::onScreen(getpid());
    QVERIFY(!entryOf(entries, hidden));
    QCOMPARE(entries.size(), 1);
    // Asked for another process, this one's windows are not listed.
    QVERIFY(!entryOf(WindowList::onScreen(getpid() + 1).value_or(QList<WindowList::Entry>()), shown));

    shown.hide();
    QTRY_VERIFY(!entryOf(WindowList::onScreen(getpid()).value_or(QList<WindowList::Entry>()), shown));
}

QTEST_MAIN(gui_WindowList)
#include "gui_WindowList.moc"
