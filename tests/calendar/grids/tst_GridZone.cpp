/*
 * Checks the choice of a second time zone for the hours on the right: how its offset is written,
 * which zone the settings yield, and what the menu offers. The menu tests work in a loop:
 * zonePick() builds the menu from the stored settings and runs a row's action, the action writes
 * the settings, and a menu built anew shows the result. A pick also records the choice it
 * replaces, which the undo row then restores. Because that state is stored, each test gets its own
 * TempHome.
 */
#include "calendar/grids/GridZone.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Returns the first row with this id, or null when there is none. The pointer leads into the list
// passed in, so the caller must keep that list alive while it uses the row.
const CMItem *zoneRow(const QList<CMItem::Section> &sections, const QString &id)
{
    for (const CMItem::Section &s : sections)
        for (const CMItem &row : s)
            if (row.id == id) return &row;
    return nullptr;
}

// Builds the menu afresh for each pick, so that an undo row acts on what the previous pick stored.
// For an id the menu lacks, QVERIFY2 records the failure and returns from here before the null row
// is used.
void zonePick(const QString &id)
{
    const QList<CMItem::Section> menu = GridZone::zoneMenu(GridPrefs::read());
    const CMItem *row = zoneRow(menu, id);
    QVERIFY2(row, qPrintable(id));
    row->action();
}

// Gathers the checked ids from every section, in menu order, so a comparison catches a second
// check mark as well as a wrong one.
QStringList zoneChecked(const QList<CMItem::Section> &sections)
{
    QStringList ids;
    for (const CMItem::Section &s : sections)
        for (const CMItem &row : s)
            if (row.checked) ids.append(row.id);
    return ids;
}
} // namespace

class tst_GridZone : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gmt_data();
    void gmt();
    void secondZone_data();
    void secondZone();
    void freshMenu();
    void tokyoThenUndoTwice();
    void noHoursOnTheRight();
    void rawIdentifierInTheUndo();

private:
    std::unique_ptr<test::TempHome> m_home;
};

void tst_GridZone::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_GridZone::init()
{
    // The menu tests count on untouched settings: noHoursOnTheRight() expects an undo to this
    // computer's time, although tokyoThenUndoTwice() before it ends with Tokyo stored.
    m_home = std::make_unique<test::TempHome>();
}

void tst_GridZone::cleanup()
{
    m_home.reset();
}

void tst_GridZone::gmt_data()
{
    QTest::addColumn<QTimeZone>("zone");
    QTest::addColumn<QString>("text");
    QTest::addRow("India, 5.5 hours ahead") << QTimeZone("Asia/Kolkata") << "GMT+5:30";
    QTest::addRow("Newfoundland in winter, 3.5 behind") << QTimeZone("America/St_Johns") << "GMT-3:30";
    QTest::addRow("London in winter") << QTimeZone("Europe/London") << "GMT+0";
    // An offset of -1800 seconds has zero whole hours, so the minus sign cannot be taken from the
    // hour number; it must survive as GMT-0:30.
    QTest::addRow("half an hour behind") << QTimeZone(-1800) << "GMT-0:30";
    QTest::addRow("Tokyo, on the hour") << QTimeZone("Asia/Tokyo") << "GMT+9";
    QTest::addRow("Los Angeles in winter") << QTimeZone("America/Los_Angeles") << "GMT-8";
}

void tst_GridZone::gmt()
{
    QFETCH(QTimeZone, zone);
    QFETCH(QString, text);
    QVERIFY(zone.isValid());
    // The moment is fixed in January because the offset depends on it: London gives GMT+0 here but
    // would be an hour ahead in July.
    QCOMPARE(GridZone::gmt(zone, QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC)), text);
}

void tst_GridZone::secondZone_data()
{
    QTest::addColumn<bool>("fitHours");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("zone"); // empty: none; "system": this computer's zone
    QTest::addRow("fresh: this computer's time") << true << "" << true << "system";
    QTest::addRow("Tokyo chosen") << true << "Asia/Tokyo" << true << "Asia/Tokyo";
    // Turning the right hours off does not override a chosen city: Tokyo still comes back with the
    // switch off.
    QTest::addRow("Tokyo chosen, right hours off") << true << "Asia/Tokyo" << false << "Asia/Tokyo";
    QTest::addRow("an unknown zone is ignored") << true << "Mars/Olympus" << true << "system";
    QTest::addRow("no hours on the right") << true << "" << false << "";
    QTest::addRow("compact: never") << false << "Asia/Tokyo" << true << "";
}

void tst_GridZone::secondZone()
{
    QFETCH(bool, fitHours);
    QFETCH(QString, stored);
    QFETCH(bool, right);
    QFETCH(QString, zone);
    GridPrefs p;
    p.zoneStored = stored;
    p.rightHours = right;
    const std::optional<QTimeZone> z = GridZone::secondZone(fitHours, p);
    if (zone.isEmpty()) {
        QVERIFY(!z);
    } else if (zone == QLatin1String("system")) {
        QVERIFY(z);
        QCOMPARE(*z, QTimeZone::systemTimeZone());
    } else {
        QVERIFY(z);
        QCOMPARE(QString::fromUtf8(z->id()), zone);
    }
}

void tst_GridZone::freshMenu()
{
    const QList<CMItem::Section> menu = GridZone::zoneMenu(GridPrefs::read());
    // With nothing to undo there are two sections, the two general choices and then the cities.
    // After a pick, an undo section goes in front and these indexes shift by one.
    QCOMPARE(menu.size(), 2);
    QCOMPARE(menu[0].size(), 2);
    QCOMPARE(menu[0][0].title, QStringLiteral("This computer's time"));
    QCOMPARE(menu[0][0].symbol, QStringLiteral("clock"));
    QCOMPARE(menu[0][1].title, QStringLiteral("No hours on the right"));
    QCOMPARE(menu[0][1].id, QStringLiteral("zone-none"));
    QCOMPARE(menu[0][1].symbol, QStringLiteral("xmark"));
    QStringList cities;
    for (const CMItem &row : menu[1]) {
        cities.append(row.title);
        QVERIFY(row.symbol.isEmpty());
    }
    QCOMPARE(cities, (QStringList{"London", "Paris", "New York", "Chicago", "Denver", "Los Angeles", "Dubai",
                                  "Singapore", "Tokyo", "Sydney"}));
    // Index 8 is the ninth city, Tokyo. Its row id is the zone identifier behind the prefix
    // "zone-", the form the other tests pick by.
    QCOMPARE(menu[1][8].id, QStringLiteral("zone-Asia/Tokyo"));
    QCOMPARE(zoneChecked(menu), QStringList{"zone-mine"});
}

void tst_GridZone::tokyoThenUndoTwice()
{
    Defaults &d = Defaults::standard();
    zonePick(QStringLiteral("zone-Asia/Tokyo"));
    // The fallback "?" would come back if the key were missing, so this also shows that the pick
    // wrote the previous choice.
    QCOMPARE(d.stringOr(QString::fromLatin1(GridPrefs::secondZonePreviousKey), QStringLiteral("?")),
             QString());
    QCOMPARE(d.stringOr(QString::fromLatin1(GridPrefs::secondZoneKey), QString()),
             QStringLiteral("Asia/Tokyo"));
    QCOMPARE(d.boolOr(QString::fromLatin1(GridPrefs::rightHoursKey), false), true);
    QList<CMItem::Section> menu = GridZone::zoneMenu(GridPrefs::read());
    QCOMPARE(menu.size(), 3);
    QCOMPARE(menu[0][0].title, QStringLiteral("Undo: back to This computer's time"));
    QCOMPARE(menu[0][0].id, QStringLiteral("zone-undo"));
    QCOMPARE(menu[0][0].symbol, QStringLiteral("arrow.uturn.backward"));
    QCOMPARE(zoneChecked(menu), QStringList{"zone-Asia/Tokyo"});

    // Undo swaps the current and the previous choice: this computer's time becomes current and
    // Tokyo becomes what the next undo returns to.
    zonePick(QStringLiteral("zone-undo"));
    QCOMPARE(d.stringOr(QString::fromLatin1(GridPrefs::secondZoneKey), QStringLiteral("?")), QString());
    QCOMPARE(d.boolOr(QString::fromLatin1(GridPrefs::rightHoursKey), false), true);
    menu = GridZone::zoneMenu(GridPrefs::read());
    QCOMPARE(menu[0][0].title, QStringLiteral("Undo: back to Tokyo"));
    QCOMPARE(zoneChecked(menu), QStringList{"zone-mine"});

    // A second undo returns to where the first one started.
    zonePick(QStringLiteral("zone-undo"));
    QCOMPARE(d.stringOr(QString::fromLatin1(GridPrefs::secondZoneKey), QString()),
             QStringLiteral("Asia/Tokyo"));
}

void tst_GridZone::noHoursOnTheRight()
{
    zonePick(QStringLiteral("zone-none"));
    const GridPrefs p = GridPrefs::read();
    QVERIFY(!p.rightHours);
    QVERIFY(!GridZone::secondZone(true, p));
    QList<CMItem::Section> menu = GridZone::zoneMenu(p);
    QVERIFY(zoneChecked(menu).isEmpty());
    QCOMPARE(menu[0][0].title, QStringLiteral("Undo: back to This computer's time"));
    // From "off", picking a city records "off" for its undo, and the undo goes back to no hours.
    zonePick(QStringLiteral("zone-Europe/Paris"));
    menu = GridZone::zoneMenu(GridPrefs::read());
    QCOMPARE(menu[0][0].title, QStringLiteral("Undo: back to No hours on the right"));
    zonePick(QStringLiteral("zone-undo"));
    QVERIFY(!GridZone::secondZone(true, GridPrefs::read()));
    // The undo left Paris as the previous choice, so the swap also holds when one side is "no
    // hours".
    QCOMPARE(GridPrefs::read().zonePrevious, QStringLiteral("Europe/Paris"));
}

void tst_GridZone::rawIdentifierInTheUndo()
{
    // Written straight to the settings because the menu has no row for this zone. It is valid but
    // not among the ten cities, so no row is checked and the undo title has only the identifier to
    // show.
    Defaults::standard().setValue(QString::fromLatin1(GridPrefs::secondZoneKey),
                                  QStringLiteral("Asia/Kolkata"));
    QVERIFY(zoneChecked(GridZone::zoneMenu(GridPrefs::read())).isEmpty());
    zonePick(QStringLiteral("zone-Asia/Tokyo"));
    const QList<CMItem::Section> menu = GridZone::zoneMenu(GridPrefs::read());
    QCOMPARE(menu[0][0].title, QStringLiteral("Undo: back to Asia/Kolkata"));
}

QTEST_MAIN(tst_GridZone)
#include "tst_GridZone.moc"
