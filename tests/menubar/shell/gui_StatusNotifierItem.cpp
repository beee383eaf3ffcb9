#include "platform/StatusNotifierItem.h"
#include "support/StatusWatcherStandIn.h"
#include "support/TempHome.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace tessel;

namespace {
// Fetches all the item's properties in one blocking call. An error reply or one without arguments
// gives an empty map, so a caller can simply ask again until the value it wants is there.
QVariantMap sniProperties(const QString &service)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << QStringLiteral("org.kde.StatusNotifierItem");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 60000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

// Rows of the image holding opaque ink, grouped into bands of consecutive rows.
int sniInkBands(const QImage &image)
{
    // A band begins at an inked row that follows an empty one. With ink in rows 2 to 8 and 12 to
    // 18 the count goes up at row 2 and at row 12, giving 2. Alpha has to exceed 160 of 255, so
    // the faint edge pixels of smoothed text do not join two bands.
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool any = false;
        for (int x = 0; x < image.width() && !any; ++x)
            any = qAlpha(image.pixel(x, y)) > 160;
        if (any && !inBand) ++bands;
        inBand = any;
    }
    return bands;
}
} // namespace

// The program publishes its tray item over D-Bus where a StatusNotifierWatcher runs: a small watcher
// on the session bus takes the registration and reads the item as a host would.
class gui_StatusNotifierItem : public QObject
{
    Q_OBJECT
private slots:
    void programPublishesTheSquareFaceAndLabel();
};

void gui_StatusNotifierItem::programPublishesTheSquareFaceAndLabel()
{
    test::TempHome home;
    // qdbus_cast can only unpack the nested icon and tool tip structures into these types once
    // they are registered with QtDBus.
    qDBusRegisterMetaType<StatusNotifierIcon>();
    qDBusRegisterMetaType<QList<StatusNotifierIcon>>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.isConnected());
    test::StatusWatcherStandIn watcher;
    QVERIFY(watcher.start());

    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(TESSEL_APP_BINARY), {QStringLiteral("--demo")});
    QVERIFY(app.waitForStarted());
    QTRY_VERIFY(!watcher.registered.isEmpty());
    const QString service = watcher.registered.constFirst();
    // The name carries the process id, which ties the registration to the program started here and
    // not to another copy on the same bus.
    QVERIFY(service.startsWith(QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(app.processId())));
    QVERIFY(bus.interface()->isServiceRegistered(service).value());

    // The assignment sits inside the condition, so each retry reads the properties anew and the
    // map that ends the wait is the one checked below.
    QVariantMap props;
    QTRY_VERIFY(
        !(props = sniProperties(service)).value(QStringLiteral("XAyatanaLabel")).toString().isEmpty());
    QCOMPARE(props.value(QStringLiteral("Id")).toString(), QStringLiteral("tessel-calendar"));
    QCOMPARE(props.value(QStringLiteral("Title")).toString(), QStringLiteral("Tessel Calendar"));
    QCOMPARE(props.value(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    QCOMPARE(props.value(QStringLiteral("Category")).toString(), QStringLiteral("ApplicationStatus"));
    QCOMPARE(props.value(QStringLiteral("ItemIsMenu")).toBool(), false);

    // The label carries the clock: the stacked clock's time, then its date.
    const QString label = props.value(QStringLiteral("XAyatanaLabel")).toString();
    // Matches for example 9:05, a narrow no-break space, then "AM Tue Mar 4". The pattern has no
    // end anchor because a countdown may follow the date.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,2}:\\d{2}\\x{202F}[AP]M \\w{3} \\w{3} \\d{1,2}"))
                 .match(label)
                 .hasMatch(),
             qPrintable(label));
    // The guide has the label's length, and whatever digits it holds are zeros.
    const QString guide = props.value(QStringLiteral("XAyatanaLabelGuide")).toString();
    QCOMPARE(guide.size(), label.size());
    QVERIFY(!guide.contains(QRegularExpression(QStringLiteral("[1-9]"))));

    // The tool tip: the full date and time.
    const auto tip = qdbus_cast<StatusNotifierToolTip>(props.value(QStringLiteral("ToolTip")));
    QVERIFY2(tip.title.contains(QString::number(QDate::currentDate().year())), qPrintable(tip.title));

    // The icon at every size a host may pick, each square; the 22-pixel one shows the hour over the
    // minutes (or the countdown's filled square), not an empty or smeared image.
    const auto icons = qdbus_cast<QList<StatusNotifierIcon>>(props.value(QStringLiteral("IconPixmap")));
    QList<int> sides;
    for (const StatusNotifierIcon &icon : icons) {
        QCOMPARE(icon.width, icon.height);
        // Four bytes for each pixel: the 22-pixel icon holds 22 * 22 * 4 = 1936.
        QCOMPARE(icon.pixels.size(), qsizetype(icon.width) * icon.height * 4);
        sides.append(icon.width);
    }
    // The order counts as well as the sizes, since the face checked below is taken by index: place
    // 1 is the 22-pixel icon.
    QCOMPARE(sides, (QList<int>{16, 22, 32, 44, 64}));
    const QImage face = icons.at(1).toImage();
    // The images are kept in the temporary folder so that a person can look at them after a run.
    const QString shots = QDir::tempPath() + QStringLiteral("/tessel-tray-shots");
    QDir().mkpath(shots);
    for (const StatusNotifierIcon &icon : icons)
        icon.toImage().save(shots + QStringLiteral("/sni-%1.png").arg(icon.width));
    qInfo("label \"%s\", tool tip \"%s\"", qPrintable(label), qPrintable(tip.title));
    int opaque = 0;
    // The extremes start outside the image. Without any ink the width comes out as -1 - 22 + 1 =
    // -22 and fails the check below.
    int left = face.width();
    int right = -1;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            if (qAlpha(face.pixel(x, y)) > 160) {
                ++opaque;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    QVERIFY2(opaque >= 40, qPrintable(QString::number(opaque)));
    QVERIFY2(right - left + 1 >= 12, qPrintable(QString::number(right - left + 1)));
    // True for a label ending in " now" or, say, " in 12 min". The icon may then be a filled
    // square, so the two bands of hour and minutes are asked for only without a countdown.
    const bool countdown = label.contains(QRegularExpression(QStringLiteral(" (now|in \\d+ min)$")));
    if (!countdown) QCOMPARE(sniInkBands(face), 2);

    // The host's click opens the panel: a new top-level window of the program maps.
    const auto visibleWindows = [] {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                      QStringLiteral("tessel-calendar")});
        search.waitForFinished(60000);
        // xdotool prints one window id on each line; skipping empty parts keeps the final newline
        // from counting as a window.
        return QString::fromLatin1(search.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    // Windows the program maps while starting should be in the first count already, or one of them
    // could pass for the panel.
    QTest::qWait(1000);
    const QStringList before = visibleWindows();
    QDBusMessage activate = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
    // Activate takes the x and y of the click on the screen.
    activate << 1500 << 12;
    QCOMPARE(bus.call(activate, QDBus::Block, 60000).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(visibleWindows().size() > before.size());

    // On Unix this sends SIGTERM, and the program has to end by itself within a minute.
    app.terminate();
    QVERIFY(app.waitForFinished(60000));
}

QTEST_MAIN(gui_StatusNotifierItem)
#include "gui_StatusNotifierItem.moc"
