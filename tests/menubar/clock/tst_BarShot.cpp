/*
 * Has MenuBarClock::barShot write the tray item to PNG files and checks them by their pixels. The
 * data function builds rows from face, appearance, style and tint, and the test reads the
 * appearance back out of the row name. Style and tint reach barShot through the stored settings,
 * the rest as arguments, so the settings must be written before the shot. Two more tests cover a
 * saved clock format and a path that cannot be written.
 */
#include "menubar/clock/ClockFormat.h"
#include "menubar/clock/MeetingPill.h"
#include "menubar/clock/MenuBarClock.h"
#include "platform/Defaults.h"
#include "support/ClockWorld.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The tray item's pictures for the screenshot set: sizes, appearances, and the built-in format.
// With TESSEL_KEEP_SHOTS set to a folder, every picture is also kept there to look at.
class tst_BarShot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::pinClockWorld(); }
    void writesEveryFaceStyleAndTint_data();
    void writesEveryFaceStyleAndTint();
    void clockIgnoresTheSavedFormat();
    void unwritablePathFails();

private:
    // Returns the path it was given, copy or no copy, so the call can sit inside the QImage
    // constructor and the checks read the file barShot wrote.
    static QString keep(const QString &name, const QString &written)
    {
        const QString folder = qEnvironmentVariable("TESSEL_KEEP_SHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            // QFile::copy refuses to overwrite, so a picture kept by an earlier run has to go
            // first.
            QFile::remove(folder + QLatin1Char('/') + name);
            QFile::copy(written, folder + QLatin1Char('/') + name);
        }
        return written;
    }
};

void tst_BarShot::writesEveryFaceStyleAndTint_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("pill");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("tint");
    QTest::addColumn<double>("minutesOut");
    // A row name must hold "light" or "dark" but not both, because the test finds its appearance
    // by searching for these words. A style or tint text containing the other word would make both
    // passes skip the row.
    for (const bool dark : {false, true}) {
        const char *look = dark ? "dark" : "light";
        for (const char *mode : {"stacked", "clock", "date"}) {
            QTest::addRow("%s %s without a pill", mode, look)
                << QString::fromLatin1(mode) << false << QString() << QString() << 12.0;
            for (MeetingPill::Style style : MeetingPill::allStyles()) {
                for (MeetingPill::Tint tint : MeetingPill::allTints()) {
                    QTest::addRow("%s %s %s %s", mode, look, qPrintable(MeetingPill::text(style)),
                                  qPrintable(MeetingPill::text(tint)))
                        << QString::fromLatin1(mode) << true << MeetingPill::text(style)
                        << MeetingPill::text(tint) << 12.0;
                }
            }
        }
        // The warm tint depends on the minutes: in tst_MeetingPill 10 down to 3 is amber and 2 or
        // less is red, while the rows above stay at 12.
        for (const double minutes : {8.0, 2.0, 0.0, -3.0})
            QTest::addRow("stacked %s warm at %g min", look, minutes)
                << QStringLiteral("stacked") << true << QStringLiteral("twoLayers") << QStringLiteral("warm")
                << minutes;
    }
}

void tst_BarShot::writesEveryFaceStyleAndTint()
{
    QFETCH(QString, mode);
    QFETCH(bool, pill);
    QFETCH(QString, style);
    QFETCH(QString, tint);
    QFETCH(double, minutesOut);
    test::TempHome home;
    Defaults::standard().setValue(QString::fromLatin1(MeetingPill::styleKey), style);
    Defaults::standard().setValue(QString::fromLatin1(MeetingPill::tintKey), tint);
    for (const bool dark : {false, true}) {
        if (QString::fromLatin1(QTest::currentDataTag()).contains(dark ? "light" : "dark")) continue;
        const QString path = home.file(QStringLiteral("shot.png"));
        QVERIFY(MenuBarClock::barShot(dark, pill, mode, minutesOut, path));
        QImage shot(
            keep(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')) +
                     QStringLiteral(".png"),
                 path));
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.height(), 96);
        // Four pixels a point: the content and 16 points either side.
        if (mode == QLatin1String("date") && !pill)
            QCOMPARE(shot.width(), (16 + 32) * 4); // the 16-point tile alone
        else
            QVERIFY(shot.width() > (16 + 32) * 4);
        // rgb() brings both sides to 8 bits a channel, so the finer values a QColor can hold do
        // not matter.
        const QColor corner = shot.pixelColor(0, 0);
        QCOMPARE(corner.rgb(), dark ? QColor::fromRgbF(0.16f, 0.16f, 0.16f).rgb()
                                    : QColor::fromRgbF(0.95f, 0.93f, 0.90f).rgb());
        // The margins are bare bar; something is drawn in between.
        bool inked = false;
        // Both loops also test inked, so the scan ends at the first differing pixel. For the
        // 192-pixel date tile it covers columns 64 to 127.
        for (int x = 16 * 4; x < shot.width() - 16 * 4 && !inked; ++x)
            for (int y = 0; y < shot.height() && !inked; ++y)
                inked = shot.pixelColor(x, y).rgb() != corner.rgb();
        QVERIFY(inked);
    }
}

void tst_BarShot::clockIgnoresTheSavedFormat()
{
    test::TempHome home;
    const QString builtIn = home.file(QStringLiteral("builtin.png"));
    QVERIFY(MenuBarClock::barShot(false, true, QStringLiteral("clock"), builtIn));
    // Preset 3 is the 24-hour one, so a shot that followed the saved format would differ from the
    // first, which has to be taken before this save.
    ClockFormat::presets().at(3).format.save();
    const QString saved = home.file(QStringLiteral("saved.png"));
    QVERIFY(MenuBarClock::barShot(false, true, QStringLiteral("clock"), saved));
    QFile a(builtIn), b(saved);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), b.readAll());
}

// The folders no/such do not exist under the temporary home, so the write fails and barShot has to
// report it by returning false.
void tst_BarShot::unwritablePathFails()
{
    test::TempHome home;
    QVERIFY(!MenuBarClock::barShot(false, false, QStringLiteral("date"),
                                   home.path() + QStringLiteral("/no/such/x.png")));
}

QTEST_MAIN(tst_BarShot)
#include "tst_BarShot.moc"
