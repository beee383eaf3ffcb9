/*
 * Checks two decisions drawn from environment variables: which Qt platform plugin to ask for, and
 * whether the session counts as a Wayland one. Each data method fills a table, and the test of the
 * same name runs once per row. The row becomes a hash, and a lambda over that hash is handed in as
 * the variable lookup, so a row can describe a desktop other than the one the test runs on.
 */
#include "platform/DisplayPlatform.h"

#include <QHash>
#include <QTest>

using namespace tessel;

// Which platform plugin a launch asks Qt for, from the environment it starts in.
class tst_DisplayPlatform : public QObject
{
    Q_OBJECT
private slots:
    void choose_data();
    void choose();
    void waylandSession_data();
    void waylandSession();
};

void tst_DisplayPlatform::choose_data()
{
    QTest::addColumn<bool>("commandLineRun");
    QTest::addColumn<QByteArray>("platform"); // QT_QPA_PLATFORM as the person set it
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    // Empty means that no plugin is asked for, either because the person named one or because Qt
    // is left to pick.
    QTest::addColumn<QByteArray>("chosen");
    QTest::addRow("an X session takes xcb")
        << false << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray("xcb");
    QTest::addRow("a Wayland session with XWayland takes xcb")
        << false << QByteArray() << QByteArray(":0") << QByteArray("wayland-0") << QByteArray("xcb");
    // The display alone would give xcb, as in the row above. The platform already set turns the
    // answer empty, so nothing replaces it.
    QTest::addRow("the person's own choice wins over a display")
        << false << QByteArray("wayland") << QByteArray(":0") << QByteArray("wayland-0") << QByteArray();
    QTest::addRow("a Wayland session without X is left to Qt")
        << false << QByteArray() << QByteArray() << QByteArray("wayland-0") << QByteArray();
    // Offscreen needs all of it: a command-line run, no platform set, no X display and no Wayland
    // display. The last row has the same empty variables without the command-line run, and gets no
    // plugin.
    QTest::addRow("a command-line run with no display draws offscreen")
        << true << QByteArray() << QByteArray() << QByteArray() << QByteArray("offscreen");
    QTest::addRow("a command-line run keeps the person's choice")
        << true << QByteArray("minimal") << QByteArray() << QByteArray() << QByteArray();
    QTest::addRow("a command-line run on Wayland alone is left to Qt")
        << true << QByteArray() << QByteArray() << QByteArray("wayland-0") << QByteArray();
    QTest::addRow("a command-line run with an X display takes xcb")
        << true << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray("xcb");
    QTest::addRow("the app with no display at all is left to Qt")
        << false << QByteArray() << QByteArray() << QByteArray() << QByteArray();
}

void tst_DisplayPlatform::choose()
{
    QFETCH(bool, commandLineRun);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, chosen);
    // A name that is not in the hash reads as an empty QByteArray, just like a variable listed
    // with an empty value, so the rows do not tell unset from empty.
    const QHash<QByteArray, QByteArray> environment{
        {"QT_QPA_PLATFORM", platform}, {"DISPLAY", display}, {"WAYLAND_DISPLAY", wayland}};
    QCOMPARE(DisplayPlatform::choose(commandLineRun,
                                     [&environment](const char *name) { return environment.value(name); }),
             chosen);
}

void tst_DisplayPlatform::waylandSession_data()
{
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<bool>("expected");
    QTest::addRow("an X11 session") << QByteArray("x11") << QByteArray() << false;
    // The session type outranks the variable: a leftover wayland-0 does not turn an x11 session
    // into a Wayland one.
    QTest::addRow("an X11 session with a Wayland display left over")
        << QByteArray("x11") << QByteArray("wayland-0") << false;
    QTest::addRow("a Wayland session") << QByteArray("wayland") << QByteArray("wayland-0") << true;
    QTest::addRow("a Wayland session naming no display") << QByteArray("wayland") << QByteArray() << true;
    // A type that names no display kind leaves it to the Wayland display: a compositor started from a
    // console login runs in a "tty" session.
    for (const char *type : {"tty", "unspecified", "mir", ""}) {
        // The empty type would leave a hole in the row's name, so it is named "no session type"
        // there, while the row's data keeps the empty value.
        const QByteArray named = *type ? QByteArray(type) : QByteArrayLiteral("no");
        QTest::addRow("%s session type, a Wayland display", named.constData())
            << QByteArray(type) << QByteArray("wayland-0") << true;
        QTest::addRow("%s session type, no Wayland display", named.constData())
            << QByteArray(type) << QByteArray() << false;
    }
}

// "x11" and "wayland" decide; any other session type (or none) leaves it to the Wayland display.
void tst_DisplayPlatform::waylandSession()
{
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, wayland);
    QFETCH(bool, expected);
    const QHash<QByteArray, QByteArray> environment{{"XDG_SESSION_TYPE", sessionType},
                                                    {"WAYLAND_DISPLAY", wayland}};
    QCOMPARE(
        DisplayPlatform::waylandSession([&environment](const char *name) { return environment.value(name); }),
        expected);
}

QTEST_MAIN(tst_DisplayPlatform)
#include "tst_DisplayPlatform.moc"
