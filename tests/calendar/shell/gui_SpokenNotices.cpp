// Notices reach a screen reader: with the desktop's screen reader switched on (as a screen reader
// switches it on, through the accessibility bus's status), a notice shown over the real calendar window
// lands in the window's live label and raises an accessibility alert for it.

#include "calendar/home/HomeView.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/RootView.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/store/EventStore.h"
#include "platform/Platform.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <ctime>
#include <memory>

using namespace tessel;
using namespace tessel::calendar;

namespace {
struct Heard
{
    QPointer<QObject> object;
    QAccessible::Event type;
};

QList<Heard> &heard()
{
    static QList<Heard> events;
    return events;
}

void hear(QAccessibleEvent *event)
{
    heard().append({event->object(), event->type()});
}

int alertsFor(const QObject *object)
{
    int count = 0;
    for (const Heard &each : heard())
        if (each.object == object && each.type == QAccessible::Alert) ++count;
    return count;
}

// What a screen reader does when it starts: the session's accessibility bus is started and its
// status says a screen reader runs. Qt's bridge follows the status and turns accessibility on.
bool switchScreenReaderOn()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->startService(QStringLiteral("org.a11y.Bus")).isValid())
        return false;
    QDBusMessage set = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled")
        << QVariant::fromValue(QDBusVariant(true));
    return bus.call(set).type() == QDBusMessage::ReplyMessage;
}
} // namespace

class gui_SpokenNotices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        HomeView::install();
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
        QVERIFY(switchScreenReaderOn());
        QTRY_VERIFY(QAccessible::isActive());
        // Events come here instead of going out on the bus.
        QAccessible::installUpdateHandler(hear);
    }
    void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }
    void init() { heard().clear(); }

    void aNoticeIsSpokenThroughTheWindowsLabel_data();
    void aNoticeIsSpokenThroughTheWindowsLabel();
    void theLabelGoesWithItsWindow();
};

void gui_SpokenNotices::aNoticeIsSpokenThroughTheWindowsLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withUndo");
    QTest::addColumn<QString>("spoken");
    QTest::addRow("plain") << QStringLiteral("Moved “Stand-up” to Friday.") << false
                           << QStringLiteral("Moved “Stand-up” to Friday.");
    QTest::addRow("with undo") << QStringLiteral("Hid 2 events") << true
                               << QStringLiteral("Hid 2 events. Undo is available.");
    QTest::addRow("markup stays text")
        << QStringLiteral("<b>Lunch</b> added.") << false << QStringLiteral("<b>Lunch</b> added.");
}

void gui_SpokenNotices::aNoticeIsSpokenThroughTheWindowsLabel()
{
    QFETCH(QString, text);
    QFETCH(bool, withUndo);
    QFETCH(QString, spoken);
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    TesselCalendarWindow window;
    window.resize(1180, 820);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 60000));
    QTRY_VERIFY(qobject_cast<HomeView *>(window.root()->content()));

    // The window's label is the registered one, on screen for the screen reader.
    QLabel *live = window.liveLabel();
    QVERIFY(live);
    QCOMPARE(Platform::announcementLabel(), live);
    QVERIFY(live->isVisible());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(live);
    QVERIFY(face);
    QVERIFY(!face->state().invisible);

    heard().clear();
    Notice::shared().show(text, withUndo ? Notice::Action([] {}) : Notice::Action());
    QCOMPARE(Notice::shared().text(), std::optional<QString>(text));
    QCOMPARE(live->text(), spoken);
    QCOMPARE(live->textFormat(), Qt::PlainText);
    QCOMPARE(face->text(QAccessible::Name), spoken);
    QCOMPARE(alertsFor(live), 1);

    // The same sentence again is spoken again.
    Notice::shared().show(text, withUndo ? Notice::Action([] {}) : Notice::Action());
    QCOMPARE(alertsFor(live), 2);
    Notice::shared().runUndo();
}

void gui_SpokenNotices::theLabelGoesWithItsWindow()
{
    test::TempHome home;
    auto first = std::make_unique<TesselCalendarWindow>();
    QCOMPARE(Platform::announcementLabel(), first->liveLabel());
    auto second = std::make_unique<TesselCalendarWindow>();
    QCOMPARE(Platform::announcementLabel(), second->liveLabel());
    // The older window going leaves the newer one's label in place.
    first.reset();
    QCOMPARE(Platform::announcementLabel(), second->liveLabel());
    second->show();
    QVERIFY(QTest::qWaitForWindowExposed(second.get(), 60000));
    Notice::shared().show(QStringLiteral("Event deleted."), {});
    QCOMPARE(second->liveLabel()->text(), QStringLiteral("Event deleted."));
    QCOMPARE(alertsFor(second->liveLabel()), 1);
    // Without a window nothing is registered, and a notice is still shown.
    second.reset();
    QCOMPARE(Platform::announcementLabel(), nullptr);
    Notice::shared().show(QStringLiteral("Event restored."), {});
    QCOMPARE(Notice::shared().text(), std::optional<QString>(QStringLiteral("Event restored.")));
}

QTEST_MAIN(gui_SpokenNotices)
#include "gui_SpokenNotices.moc"
