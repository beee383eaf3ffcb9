/*
 * Exercises the JSON settings readout: a test stores some settings, has Prefs write or build the
 * readout, and compares the members with what was stored. Most tests go through the file on disk,
 * read back by readoutFile(); onlyTypedValuesCount() asks Prefs::readout() directly. A TempHome
 * comes first in each test, before anything is stored or written. The weather state, access
 * override and subscriptions belong to the whole process, so cleanup() puts them back between
 * tests, while the clock and time zone are set once for the run.
 */
#include "calendar/import/FantasticalImport.h"
#include "calendar/shell/TesselCalendarPrefs.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "calendar/weather/WeatherStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <csignal>
#include <ctime>
#include <sys/resource.h>

using namespace tessel;
using namespace tessel::calendar;
namespace Prefs = tessel::calendar::TesselCalendarPrefs;

namespace {
// Gives an empty object when the file cannot be opened or does not hold a JSON object. Callers see
// no error then, only absent members, which is why many checks pass a fallback that differs from
// the expected value.
QJsonObject readoutFile()
{
    QFile file(Prefs::readoutPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Keeps every file this process writes below `bytes` for the life of the object.
class FileSizeLimit
{
public:
    // Going over RLIMIT_FSIZE normally raises SIGXFSZ, which ends the process. With the signal
    // ignored, the write fails with an error instead, and the code under test gets to handle it.
    // The signal stays ignored after the object is gone.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, SIG_IGN);
        // Starting from the old limits keeps the hard limit as it was. Only the soft one drops, so
        // an unprivileged process may raise it again in the destructor.
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    // The limits found by the constructor, needed unchanged until the destructor restores them.
    rlimit m_old{};
};
} // namespace

class tst_SettingsReadout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The C library picks up a changed TZ for certain only after tzset(), so the two calls
        // belong together.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // The fixed time is in UTC. Berlin is one hour ahead on this date, so a readout written in
        // local time would say 15:07:09 and fail the check of "at" in freshInstallation().
        Clock::setForTests([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9), Qt::UTC); });
    }
    // Qt Test calls this after each test function and after each data row, also when a check
    // failed, so a weather state or override set in one row cannot reach the next.
    void cleanup()
    {
        WeatherStore::shared().setState({});
        EventStore::setAccessOverride(std::nullopt);
        FantasticalImport::setSubscriptionsForTests({});
    }
    void freshInstallation();
    void keysSortedOnePerLine();
    void defaultCalendar_data();
    void defaultCalendar();
    void onlyTypedValuesCount_data();
    void onlyTypedValuesCount();
    void weatherState_data();
    void weatherState();
    void cloudAndSubscriptions();
    void failedWriteKeepsTheOldFile();
};

void tst_SettingsReadout::freshInstallation()
{
    test::TempHome home;
    Prefs::writeReadout();
    const QJsonObject readout = readoutFile();
    // Adding or removing a member changes this count, and the one in keysSortedOnePerLine() with
    // it.
    QCOMPARE(readout.size(), 25);
    QCOMPARE(readout["at"].toString(), QStringLiteral("2026-03-05T14:07:09Z"));
    // The fallback given to toBool(), toInt() or toString() is on purpose not the expected value:
    // an absent member would read as true here, or as -9 or "x" below, and fail.
    QCOMPARE(readout["calendarAccess"].toBool(true), false);
    QCOMPARE(readout["calendars"].toInt(-9), 0);
    QCOMPARE(readout["writable"].toInt(-9), 0);
    QCOMPARE(readout["sets"].toArray(), QJsonArray());
    QCOMPARE(readout["defaultMinutes"].toInt(-9), 0);
    QCOMPARE(readout["weekStart"].toInt(-9), 0);
    QCOMPARE(readout["hoursToShow"].toInt(-9), 0);
    // An unset start of day reads as -1. The plain toInt() falls back to 0 for an absent member,
    // so that would fail here too.
    QCOMPARE(readout["dayStarts"].toInt(), -1);
    QCOMPARE(readout["rightHours"].toBool(false), true);
    QCOMPARE(readout["combineIdentical"].toBool(false), true);
    QCOMPARE(readout["showDeclined"].toBool(true), false);
    QCOMPARE(readout["hiddenCalendars"].toInt(-9), 0);
    QCOMPARE(readout["secondZone"].toString("x"), QString());
    QCOMPARE(readout["weatherUnit"].toString("x"), QString());
    QCOMPARE(readout["weatherBuild"].toBool(false), true);
    QCOMPARE(readout["weatherOn"].toBool(false), true);
    QCOMPARE(readout["weatherState"].toString(), QStringLiteral("off"));
    QCOMPARE(readout["quickEntryHotkey"].toString(), QStringLiteral("ctrl-opt-space"));
    QCOMPARE(readout["quickEntryStatus"].toString(), QStringLiteral("not registered"));
    QCOMPARE(readout["defaultCalendar"].toString(), QStringLiteral("automatic"));
    QCOMPARE(readout["fantasticalOnly"].toArray(), QJsonArray());
    QCOMPARE(readout["cloudPending"].toArray(), QJsonArray());
}

void tst_SettingsReadout::keysSortedOnePerLine()
{
    test::TempHome home;
    Prefs::writeReadout();
    QFile file(Prefs::readoutPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Without trimmed(), a newline at the end of the file would make the last piece empty instead
    // of "}".
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    QCOMPARE(lines.first(), QByteArray("{"));
    QCOMPARE(lines.last(), QByteArray("}"));
    // One member per line at the first indent (an empty array closes on the line after).
    QStringList keys;
    // A member line such as four spaces and "at": splits at the quotes into the spaces, then at,
    // so piece 1 is the key. Array entries are indented deeper and do not match the prefix of four
    // spaces and a quote.
    for (const QByteArray &line : lines)
        if (line.startsWith("    \"")) keys.append(QString::fromUtf8(line.split('"').value(1)));
    QCOMPARE(keys.size(), 25);
    QStringList sorted = keys;
    // The sort is by character code, so capitals come before small letters: "calendarAccess"
    // stands before "calendars" because A is less than s.
    sorted.sort();
    QCOMPARE(keys, sorted);
    QCOMPARE(keys.mid(0, 4), (QStringList{"at", "calendarAccess", "calendars", "cloudBehind"}));
}

// "WORK" is not an id but a mark that defaultCalendar() replaces with the real id, which is known
// only once the calendar folders have been written and read.
void tst_SettingsReadout::defaultCalendar_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("access");
    QTest::addColumn<QString>("shown");
    QTest::addRow("none stored") << "" << true << "automatic";
    QTest::addRow("title and account") << "WORK" << true << "Work (iCloud)";
    QTest::addRow("deleted calendar") << "gone-calendar" << true << "UNRESOLVED";
    QTest::addRow("no access") << "WORK" << false << "UNRESOLVED";
}

void tst_SettingsReadout::defaultCalendar()
{
    QFETCH(QString, stored);
    QFETCH(bool, access);
    QFETCH(QString, shown);
    test::TempHome home;
    // Two calendars, one of them marked read-only by a .read-only file: hence 2 calendars and 1
    // writable in the checks below, and 0 of both without access.
    QVERIFY(test::VdirFixture::write(EventStore::mainRoot() + "/iCloud/work/displayname", "Work"));
    QVERIFY(test::VdirFixture::write(EventStore::mainRoot() + "/iCloud/feiertage/displayname", "Feiertage"));
    QVERIFY(test::VdirFixture::write(EventStore::mainRoot() + "/iCloud/feiertage/.read-only", ""));
    if (!access) EventStore::setAccessOverride(EventStore::Access::writeOnly);
    QString id = stored;
    if (stored == "WORK")
        for (const Prefs::Cal &cal : Prefs::calendars())
            if (cal.title == "Work") id = cal.id;
    // Without full access Prefs::calendars() is empty and offers no id to look up, so an arbitrary
    // one is stored. It has to read as UNRESOLVED, not as automatic.
    if (!access && stored == "WORK") id = QStringLiteral("some-id");
    // The row without a stored calendar leaves the key out altogether instead of storing an empty
    // text.
    if (!id.isEmpty()) Defaults::standard().setValue(QStringLiteral("entry.defaultCalendar"), id);
    Prefs::writeReadout();
    const QJsonObject readout = readoutFile();
    QCOMPARE(readout["defaultCalendar"].toString(), shown);
    QCOMPARE(readout["calendarAccess"].toBool(), access);
    QCOMPARE(readout["calendars"].toInt(), access ? 2 : 0);
    QCOMPARE(readout["writable"].toInt(), access ? 1 : 0);
}

// A value of the wrong type counts as if nothing were stored: the text "9" for dayStarts gives -1
// and the number 0 for rightHours gives true, the same values freshInstallation() expects.
void tst_SettingsReadout::onlyTypedValuesCount_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("shown");
    QTest::addRow("dayStarts an integer") << "grid.dayStarts" << QVariant(9) << "dayStarts" << QJsonValue(9);
    QTest::addRow("dayStarts a text") << "grid.dayStarts" << QVariant("9") << "dayStarts" << QJsonValue(-1);
    QTest::addRow("rightHours false")
        << "grid.rightHours" << QVariant(false) << "rightHours" << QJsonValue(false);
    QTest::addRow("rightHours a number")
        << "grid.rightHours" << QVariant(0) << "rightHours" << QJsonValue(true);
    QTest::addRow("hidden texts") << "calendars.hidden" << QVariant(QStringList{"a", "b"})
                                  << "hiddenCalendars" << QJsonValue(2);
    // One entry that is not a text voids the whole list: the result is 0, not the 1 that counting
    // only the texts would give.
    QTest::addRow("hidden with a number")
        << "calendars.hidden" << QVariant(QVariantList{"a", 3}) << "hiddenCalendars" << QJsonValue(0);
    QTest::addRow("hidden a text") << "calendars.hidden" << QVariant("a") << "hiddenCalendars"
                                   << QJsonValue(0);
    QTest::addRow("combine off") << "agenda.combineIdentical" << QVariant(false) << "combineIdentical"
                                 << QJsonValue(false);
    QTest::addRow("unit") << "weather.unit" << QVariant("f") << "weatherUnit" << QJsonValue("f");
    QTest::addRow("second zone") << "grid.secondZone" << QVariant("Asia/Tokyo") << "secondZone"
                                 << QJsonValue("Asia/Tokyo");
    QTest::addRow("hotkey") << "quickEntry.hotkey" << QVariant("ctrl-space") << "quickEntryHotkey"
                            << QJsonValue("ctrl-space");
    QTest::addRow("minutes") << "entry.defaultMinutes" << QVariant(45) << "defaultMinutes" << QJsonValue(45);
}

void tst_SettingsReadout::onlyTypedValuesCount()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, member);
    QFETCH(QJsonValue, shown);
    test::TempHome home;
    Defaults::standard().setValue(key, stored);
    // Comparing QJsonValue checks the type as well as the value, so 9 and "9" differ. An absent
    // member gives an undefined value, which equals none of the expected ones.
    QCOMPARE(Prefs::readout().value(member), shown);
}

void tst_SettingsReadout::weatherState_data()
{
    // The phase travels as an int and is cast back to WeatherStore::Phase in weatherState().
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::addRow("ready") << int(WeatherStore::Phase::ready) << ""
                           << "ready";
    QTest::addRow("needs permission") << int(WeatherStore::Phase::needsPermission) << ""
                                      << "needsPermission";
    QTest::addRow("failed") << int(WeatherStore::Phase::failed) << "No network."
                            << "failed(\"No network.\")";
    QTest::addRow("failed, escaped") << int(WeatherStore::Phase::failed) << "Say \"hi\"\\\nnow\x01"
                                     << "failed(\"Say \\\"hi\\\"\\\\\\nnow\\u0001\")";
}

void tst_SettingsReadout::weatherState()
{
    QFETCH(int, phase);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    test::TempHome home;
    WeatherStore::shared().setState({WeatherStore::Phase(phase), message});
    Prefs::writeReadout();
    QCOMPARE(readoutFile()["weatherState"].toString(), shown);
}

void tst_SettingsReadout::cloudAndSubscriptions()
{
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    FantasticalImport::setSubscriptionsForTests({{"Moon phases", "https://example.com/moon.ics"}});
    // The fixture alone is not enough: Prefs::cloudBehind() reports the counts the last merge()
    // left, so a merge has to follow each change of the fixture.
    CloudFill::shared().setFixtureBehind(CloudFill::AccountList{{"Work", 3}, {"Home", 12}});
    (void)CloudFill::shared().merge({}, {}, {}, QDateTime(), QDateTime(),
                                    QDateTime()); // for the counts it leaves
    // The accounts keep the order of the list, Work before Home; they are not sorted by name.
    QCOMPARE(Prefs::cloudBehind(), (QStringList{"Work: 3", "Home: 12"}));
    Prefs::writeReadout();
    const QJsonObject readout = readoutFile();
    QCOMPARE(readout["cloudBehind"].toArray(), (QJsonArray{"Work: 3", "Home: 12"}));
    QCOMPARE(readout["fantasticalOnly"].toArray(), QJsonArray{"Moon phases"});
    CloudFill::shared().setFixtureBehind(CloudFill::AccountList{});
    (void)CloudFill::shared().merge({}, {}, {}, QDateTime(), QDateTime(),
                                    QDateTime()); // for the counts it leaves
    QVERIFY(Prefs::cloudBehind().isEmpty());
    // An empty list is still a fixture, one with no account behind. Passing nullopt takes the
    // fixture away, which cleanup() does not do.
    CloudFill::shared().setFixtureBehind(std::nullopt);
}

void tst_SettingsReadout::failedWriteKeepsTheOldFile()
{
    test::TempHome home;
    Defaults::standard().setValue(QStringLiteral("week.start"), 2);
    Prefs::writeReadout();
    QFile file(Prefs::readoutPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The old file must be larger than the 64 bytes allowed below. A readout that fitted the limit
    // would be written without error and the test would prove nothing.
    QVERIFY(before.size() > 200);
    Defaults::standard().setValue(QStringLiteral("week.start"), 5);
    {
        // The limit lives only in this inner block. No check runs under it, so the test's own
        // output is not cut short, and the last write below has its full size again.
        FileSizeLimit limit(64);
        Prefs::writeReadout();
    }
    // Opening by path again reads whichever file now stands there, so a replaced file would be
    // noticed as well as one written in place.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();
    // After a failed write the next one must succeed and show the setting stored in the meantime,
    // 5 instead of 2.
    Prefs::writeReadout();
    QCOMPARE(readoutFile()["weekStart"].toInt(), 5);
}

// A Q_OBJECT class defined in a .cpp file needs its moc output included after the class, or the
// link fails.
QTEST_MAIN(tst_SettingsReadout)
#include "tst_SettingsReadout.moc"
