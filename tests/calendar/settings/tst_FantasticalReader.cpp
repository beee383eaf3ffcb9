/*
 * Writes property lists, JSON and iCalendar text to disk, runs them through FantasticalImport and
 * compares the results with values spelled out by hand. Tests with a `_data` partner run once per
 * table row, and init() and cleanup() surround each row so that files and overrides do not carry
 * over. The reader helpers build libplist nodes that end up owned by a PlistBuilder; readerParse()
 * writes that list into the seed folder and parses the file back. Calendar matching by table, name
 * normalisation and single iCalendar texts are tested in memory, without a preference file.
 */
#include "calendar/entry/FantasticalImportMatch.h"
#include "calendar/import/FantasticalImport.h"
#include "calendar/store/EventStore.h"
#include "support/FantasticalSeed.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QDir>
#include <QTest>

#include <cstdlib>
#include <plist/plist.h>

using namespace tessel;
using namespace tessel::calendar;

using Parsed = FantasticalImport::Parsed;
using ParsedSet = FantasticalImport::ParsedSet;

// The reading half of the other calendar application's settings import: where its files are looked
// for, the preference list in both property-list formats (sets, plain values, the default calendar),
// the seed's subscriptions, and name normalisation. Every fixture is written here with libplist.
class tst_FantasticalReader : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test treats init() and cleanup() as hooks, not as tests: they run around each table row
    // as well as around each plain test.
    void init();
    void cleanup();
    // Qt Test calls a `_data` function before init() has run for its rows, so these functions may
    // fill the table but must not use m_home or write files.
    void sources_data();
    void sources();
    void readsEveryValue_data();
    void readsEveryValue();
    void eventLength_data();
    void eventLength();
    void secondZone_data();
    void secondZone();
    void setShapes();
    void defaultCalendarThroughTheSets();
    void notAPreferenceList_data();
    void notAPreferenceList();
    void subscriptions_data();
    void subscriptions();
    void subscriptionMarkerAndMatch();
    void match_data();
    void match();
    void normalizedNames_data();
    void normalizedNames();
    void icsTemplate_data();
    void icsTemplate();
    void templatesFile_data();
    void templatesFile();
    void defaultCalendarThroughTemplates();

private:
    // Held by pointer because one test object serves the whole run while the home has to be new
    // for each row.
    std::unique_ptr<test::TempHome> m_home;
};

namespace {
// A property list built by the test and freed with the builder.
class PlistBuilder
{
public:
    PlistBuilder() : m_root(plist_new_dict()) {}
    ~PlistBuilder() { plist_free(m_root); }
    // Copying is off because two builders with the same root would both free it.
    PlistBuilder(const PlistBuilder &) = delete;
    PlistBuilder &operator=(const PlistBuilder &) = delete;

    // The pointer is borrowed: the builder still owns the tree and frees it in its destructor.
    [[nodiscard]] plist_t root() const { return m_root; }
    // The dictionary takes over `value`, so a node handed in here must not be freed by the caller
    // or added to a second list. Setting a key again replaces the earlier node.
    void set(const char *key, plist_t value) { plist_dict_set_item(m_root, key, value); }

    // Writes the list to `path` in binary or XML form.
    bool write(const QString &path, bool binary) const
    {
        // libplist allocates the buffer and reports its length; the branch that releases it below
        // has to match the one that filled it.
        char *bytes = nullptr;
        uint32_t length = 0;
        if (binary)
            plist_to_bin(m_root, &bytes, &length);
        else
            plist_to_xml(m_root, &bytes, &length);
        // QByteArray copies the bytes, which lets the buffer be freed straight afterwards. The
        // explicit length matters for the binary form, where zero bytes occur inside the data.
        const bool ok = test::VdirFixture::write(path, QByteArray(bytes, int(length)));
        if (binary)
            plist_to_bin_free(bytes);
        else
            plist_to_xml_free(bytes);
        return ok;
    }

private:
    plist_t m_root;
};

// Builds an array of text nodes in the order given. The caller owns the array until it is put into
// a parent, which then frees it along with everything below.
plist_t readerStrings(const QStringList &texts)
{
    plist_t array = plist_new_array();
    for (const QString &text : texts)
        plist_array_append_item(array, plist_new_string(text.toUtf8().constData()));
    return array;
}

// A calendar entry of a set: {"fallbackIdentifier": {"string": name}}.
plist_t readerCalendar(const QString &name)
{
    // Each inner node is handed to its parent, so the returned entry is the one node left for the
    // caller to place.
    plist_t fallback = plist_new_dict();
    plist_dict_set_item(fallback, "string", plist_new_string(name.toUtf8().constData()));
    plist_t entry = plist_new_dict();
    plist_dict_set_item(entry, "fallbackIdentifier", fallback);
    return entry;
}

// One set; a calendar without a name is an entry without "fallbackIdentifier".
plist_t readerSet(const std::optional<QString> &name, const std::optional<QString> &id,
                  const std::optional<QList<QPair<QString, QString>>> &calendars)
{
    // An absent argument leaves its key out altogether, which is a different case from a key with
    // an empty value. For `calendars`, nullopt writes no dictionary while an empty list writes an
    // empty one.
    plist_t set = plist_new_dict();
    if (name) plist_dict_set_item(set, "name", plist_new_string(name->toUtf8().constData()));
    if (id) plist_dict_set_item(set, "identifier", plist_new_string(id->toUtf8().constData()));
    if (calendars) {
        plist_t entries = plist_new_dict();
        // The first text of a pair is the key under which the calendar is stored, and it is what
        // "DefaultCalendarID" refers to; the second is the calendar's name.
        for (const auto &[key, calendar] : *calendars)
            plist_dict_set_item(entries, key.toUtf8().constData(),
                                calendar.isEmpty() ? plist_new_dict() : readerCalendar(calendar));
        plist_dict_set_item(set, "calendars", entries);
    }
    return set;
}

// Builds the path without creating anything, so a test can also use it to name a file that is
// missing.
QString readerSeed(const QString &file)
{
    return FantasticalImport::seedFolder() + QLatin1Char('/') + file;
}

// Writes the list to the seed's prefs.plist, replacing one written earlier in the same test, and
// parses it without a templates file. A failed write and a refused file both give nullopt, so
// callers check the result before use or dereference it only where both steps must succeed.
std::optional<Parsed> readerParse(const PlistBuilder &list, bool binary = true)
{
    const QString path = readerSeed(QStringLiteral("prefs.plist"));
    if (!list.write(path, binary)) return std::nullopt;
    return FantasticalImport::parse({path, std::nullopt});
}
} // namespace

void tst_FantasticalReader::init()
{
    // The home comes first so that the importer is reset with the new home already in place. The
    // importer is used through static calls, so what it holds could otherwise outlast a row.
    m_home = std::make_unique<test::TempHome>();
    FantasticalImport::clearSourcesForTests();
    FantasticalImport::clearSubscriptionsForTests();
}

void tst_FantasticalReader::cleanup()
{
    // Takes back the name that match() sets. Qt Test runs cleanup() after a failed row too, so a
    // failure there does not leave the name behind for later tests.
    FantasticalImport::setFullUserNameForTests(std::nullopt);
    m_home.reset();
}

void tst_FantasticalReader::sources_data()
{
    QTest::addColumn<bool>("live");
    QTest::addColumn<bool>("prefs");
    QTest::addColumn<bool>("templates");
    // Two folders times four combinations of files give eight rows.
    for (const bool live : {true, false}) {
        const char *folder = live ? "live" : "seed";
        // addRow() formats its text as printf does, giving names such as "live: templates only".
        QTest::addRow("%s: templates only", folder) << live << false << true;
        QTest::addRow("%s: preferences only", folder) << live << true << false;
        QTest::addRow("%s: both", folder) << live << true << true;
        QTest::addRow("%s: neither", folder) << live << false << false;
    }
}

void tst_FantasticalReader::sources()
{
    QFETCH(bool, live);
    QFETCH(bool, prefs);
    QFETCH(bool, templates);
    const FantasticalImport::Source paths = FantasticalImport::paths(live);
    // Checked before anything is written: a failed QVERIFY leaves the test at once, so no
    // preference file is written outside the expected folder.
    QVERIFY(paths.preferences.startsWith(live ? QDir::homePath() : FantasticalImport::seedFolder()));
    if (prefs) {
        PlistBuilder list;
        // The list is an empty dictionary; that is enough for the file to count as a source.
        QVERIFY(list.write(paths.preferences, true));
    }
    // The dereference relies on paths() naming a templates location even while no such file
    // exists.
    if (templates) QVERIFY(test::VdirFixture::write(*paths.templates, "[]"));
    const std::optional<FantasticalImport::Source> found = FantasticalImport::source(live);
    if (!prefs) {
        // Templates alone are no source.
        QVERIFY(!found);
        return;
    }
    QVERIFY(found);
    QCOMPARE(found->preferences, paths.preferences);
    // Where paths() names the place in advance, source() is expected to report the templates path
    // only if the file is there.
    QCOMPARE(found->templates, templates ? paths.templates : std::nullopt);
    // The other folder holds nothing.
    QVERIFY(!FantasticalImport::source(!live));
}

void tst_FantasticalReader::readsEveryValue_data()
{
    // Both rows build the same list and expect the same result, so a difference between the two
    // formats shows up as a single failing row.
    QTest::addColumn<bool>("binary");
    QTest::newRow("binary") << true;
    QTest::newRow("XML") << false;
}

void tst_FantasticalReader::readsEveryValue()
{
    QFETCH(bool, binary);
    PlistBuilder list;
    plist_t sets = plist_new_array();
    // The names are stored in the order Work, Family, Birthdays, but the expected set lists
    // Birthdays, Family, Work: the reader has to return them sorted by name and not by key.
    plist_array_append_item(sets, readerSet(QStringLiteral("Work week"), QStringLiteral("S1"),
                                            QList<QPair<QString, QString>>{
                                                {"k1", "Work"}, {"k2", "Family"}, {"k3", "Birthdays"}}));
    // The umlaut checks that text outside ASCII survives the way through UTF-8 in both formats.
    plist_array_append_item(sets, readerSet(QStringLiteral("Ünterwegs"), QStringLiteral("S2"),
                                            QList<QPair<QString, QString>>{{"k4", "Trips"}}));
    list.set("CalendarSets", sets);
    list.set("SelectedCalendarSet", plist_new_string("S2"));
    list.set("CombineIdenticalItems", plist_new_bool(1));
    list.set("FirstWeekday", plist_new_uint(2));
    list.set("DayStarts", plist_new_uint(7));
    list.set("DayEnds", plist_new_uint(19));
    list.set("HoursToShow", plist_new_uint(12));
    // Stored in seconds, expected in minutes: 2700 / 60 = 45.
    list.set("DefaultEventDuration", plist_new_uint(2700));
    list.set("TwoTimeZonesEnabled", plist_new_bool(1));
    // Two zones are listed and the first, America/New_York, is the one expected as the second
    // zone.
    list.set("AdditionalTimeZoneIdentifiers", readerStrings({"America/New_York", "Asia/Tokyo"}));
    // "k4" is the key of Trips in the set S2, so the expected default calendar is that name and
    // not the key.
    list.set("DefaultCalendarID", plist_new_string("k4"));
    // Keys the reader does not know change nothing.
    list.set("SomethingElse", plist_new_string("ignored"));

    // Fields not assigned here keep their defaults. Since the whole struct is compared, the test
    // also fails if the reader fills in something unexpected, for instance from the unknown key.
    Parsed expected;
    expected.sets = {{"Work week", "S1", {"Birthdays", "Family", "Work"}}, {"Ünterwegs", "S2", {"Trips"}}};
    expected.selectedSet = QStringLiteral("S2");
    expected.combineIdentical = true;
    expected.firstWeekday = 2;
    expected.dayStarts = 7;
    expected.dayEnds = 19;
    expected.hoursToShow = 12;
    expected.defaultMinutes = 45;
    expected.secondZone = QStringLiteral("America/New_York");
    expected.defaultCalendar = QStringLiteral("Trips");
    QCOMPARE(readerParse(list, binary), std::optional<Parsed>(expected));
}

void tst_FantasticalReader::eventLength_data()
{
    // A double can carry whole, fractional and infinite lengths alike; the `real` column then
    // picks the type of node that is written.
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("real");
    QTest::addColumn<qint64>("minutes"); // -1: absent
    QTest::newRow("3600") << 3600.0 << false << qint64(60);
    QTest::newRow("5400") << 5400.0 << false << qint64(90);
    // Whole minutes are kept and the rest is dropped: 90 / 60 = 1.5 gives 1.
    QTest::newRow("90") << 90.0 << false << qint64(1);
    // Half a minute rounds down to a length of 0 that is still present, whereas the next row, with
    // 0 seconds, counts as no length at all.
    QTest::newRow("30") << 30.0 << false << qint64(0);
    QTest::newRow("0") << 0.0 << false << qint64(-1);
    QTest::newRow("-1") << -1.0 << false << qint64(-1);
    QTest::newRow("5400 as a real") << 5400.0 << true << qint64(90);
    // 119.9 / 60 is just under 2 and gives 1, so a real is cut off too and not rounded to the
    // nearest minute.
    QTest::newRow("119.9 as a real") << 119.9 << true << qint64(1);
    // Neither infinity nor 1e30 fits a 64-bit integer, whose largest value is about 9.2e18.
    // Converting them unchecked would be undefined behaviour, so both are expected to count as
    // absent.
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << true << qint64(-1);
    QTest::newRow("too large") << 1e30 << true << qint64(-1);
}

void tst_FantasticalReader::eventLength()
{
    QFETCH(double, seconds);
    QFETCH(bool, real);
    QFETCH(qint64, minutes);
    PlistBuilder list;
    // The cast goes through qint64 because turning a negative double directly into an unsigned
    // type is undefined. In two steps, -1 becomes the largest 64-bit unsigned value. The branch
    // for reals skips the cast, so infinity never reaches it.
    list.set("DefaultEventDuration",
             real ? plist_new_real(seconds) : plist_new_uint(uint64_t(qint64(seconds))));
    const std::optional<Parsed> parsed = readerParse(list);
    QVERIFY(parsed);
    QCOMPARE(parsed->defaultMinutes, minutes < 0 ? std::nullopt : std::optional<qint64>(minutes));
}

void tst_FantasticalReader::secondZone_data()
{
    // A QVariant gives the switch three states: on, off and not written at all.
    QTest::addColumn<QVariant>("enabled"); // a bool, or invalid for missing
    QTest::addColumn<QStringList>("zones");
    QTest::addColumn<bool>("mixed"); // a number among the zones
    QTest::addColumn<QString>("zone");
    QTest::newRow("off with zones") << QVariant(false) << QStringList{"Asia/Tokyo"} << false << "";
    QTest::newRow("missing switch") << QVariant() << QStringList{"Asia/Tokyo"} << false << "";
    QTest::newRow("on, none") << QVariant(true) << QStringList{} << false << "";
    // With the switch on, the first zone is taken and the later ones are left aside.
    QTest::newRow("on, two") << QVariant(true) << QStringList{"Asia/Tokyo", "Europe/Paris"} << false
                             << "Asia/Tokyo";
    // The first element is a usable text, yet the number after it makes the whole list count as
    // missing.
    QTest::newRow("on, not only texts") << QVariant(true) << QStringList{"Asia/Tokyo"} << true << "";
}

void tst_FantasticalReader::secondZone()
{
    QFETCH(QVariant, enabled);
    QFETCH(QStringList, zones);
    QFETCH(bool, mixed);
    QFETCH(QString, zone);
    PlistBuilder list;
    // An invalid variant leaves the key out, which is how the "missing switch" row differs from
    // the one that writes false.
    if (enabled.isValid()) list.set("TwoTimeZonesEnabled", plist_new_bool(enabled.toBool()));
    plist_t array = readerStrings(zones);
    // Appended after the texts, so the array reads "Asia/Tokyo", 3 and the bad element is not the
    // first one a reader meets.
    if (mixed) plist_array_append_item(array, plist_new_uint(3));
    list.set("AdditionalTimeZoneIdentifiers", array);
    const std::optional<Parsed> parsed = readerParse(list);
    QVERIFY(parsed);
    QCOMPARE(parsed->secondZone, zone.isEmpty() ? std::nullopt : std::optional<QString>(zone));
}

void tst_FantasticalReader::setShapes()
{
    PlistBuilder list;
    plist_t sets = plist_new_array();
    // No identifier: dropped. No calendars: kept, empty. An entry without a name: left out.
    plist_array_append_item(sets, readerSet(QStringLiteral("Nameless"), std::nullopt,
                                            QList<QPair<QString, QString>>{{"a", "A"}}));
    plist_array_append_item(sets, readerSet(QStringLiteral("Empty"), QStringLiteral("E"), std::nullopt));
    // "b" has an empty name, for which readerSet() writes an empty dictionary. The set is still
    // kept, with "Cal" as its single calendar.
    plist_array_append_item(sets, readerSet(QStringLiteral("Partial"), QStringLiteral("P"),
                                            QList<QPair<QString, QString>>{{"b", ""}, {"c", "Cal"}}));
    list.set("CalendarSets", sets);
    // Values of another type count as missing.
    list.set("FirstWeekday", plist_new_string("2"));
    // An integer 1 is not accepted as true; the key needs a boolean node.
    list.set("CombineIdenticalItems", plist_new_uint(1));
    list.set("SelectedCalendarSet", plist_new_uint(1));
    const std::optional<Parsed> parsed = readerParse(list);
    QVERIFY(parsed);
    // The extra parentheses keep the commas inside the braces from being taken as separate
    // arguments of the QCOMPARE macro.
    QCOMPARE(parsed->sets, (QList<ParsedSet>{{"Empty", "E", {}}, {"Partial", "P", {"Cal"}}}));
    QVERIFY(!parsed->firstWeekday);
    QVERIFY(!parsed->combineIdentical);
    QVERIFY(!parsed->selectedSet);

    // One element that is not a dictionary: no sets at all.
    PlistBuilder spoiled;
    // The first element is a valid set, so an empty result shows that one bad element discards the
    // complete array and is not merely skipped. The list itself still parses, which is why the
    // result can be dereferenced below.
    plist_t mixed = plist_new_array();
    plist_array_append_item(mixed, readerSet(QStringLiteral("Good"), QStringLiteral("G"), std::nullopt));
    plist_array_append_item(mixed, plist_new_string("not a set"));
    spoiled.set("CalendarSets", mixed);
    QCOMPARE(readerParse(spoiled)->sets, QList<ParsedSet>{});
}

void tst_FantasticalReader::defaultCalendarThroughTheSets()
{
    // Builds a full list for one default key and returns the calendar name found for it. The name
    // is returned by value, since the parsed result is a temporary that ends with the statement.
    const auto withDefault = [](const char *key) {
        PlistBuilder list;
        plist_t sets = plist_new_array();
        plist_array_append_item(sets, readerSet(QStringLiteral("One"), QStringLiteral("1"),
                                                QList<QPair<QString, QString>>{{"k", "Old name"}}));
        // A later set naming the same key wins.
        plist_array_append_item(sets, readerSet(QStringLiteral("Two"), QStringLiteral("2"),
                                                QList<QPair<QString, QString>>{{"k", "Home"}}));
        list.set("CalendarSets", sets);
        list.set("DefaultCalendarID", plist_new_string(key));
        return readerParse(list)->defaultCalendar;
    };
    // Both sets use the key "k": set One calls it "Old name", set Two calls it "Home", and the
    // later name is expected.
    QCOMPARE(withDefault("k"), std::optional<QString>(QStringLiteral("Home")));
    // A key that no set names gives no default calendar, rather than the raw key.
    QCOMPARE(withDefault("unknown"), std::nullopt);
}

void tst_FantasticalReader::notAPreferenceList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A null array stands for "write no file"; the next row's array is empty but not null and
    // writes a file of zero bytes. The test tells them apart with isNull().
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("text") << QByteArray("FirstWeekday = 2\n");
    // The right key in the wrong format: JSON is expected to be refused like any other text that
    // is not a property list.
    QTest::newRow("JSON") << QByteArray("{\"FirstWeekday\": 2}");
    // This is a well-formed property list, refused because its top level is an array and not a
    // dictionary.
    QTest::newRow("top-level array") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><string>a</string>"
        "</array></plist>\n");
}

void tst_FantasticalReader::notAPreferenceList()
{
    QFETCH(QByteArray, bytes);
    const QString path = readerSeed(QStringLiteral("prefs.plist"));
    if (!bytes.isNull()) QVERIFY(test::VdirFixture::write(path, bytes));
    // A refused file gives nullopt, which differs from a Parsed whose values are all missing.
    QCOMPARE(FantasticalImport::parse({path, std::nullopt}), std::nullopt);
}

void tst_FantasticalReader::subscriptions_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("count");
    // The extra member "x" is ignored, and the two entries are expected in file order.
    QTest::newRow("two") << QByteArray(
                                R"([{"title": "US Holidays", "url": "webcal://example.org/us.ics", "x": 1},
                                          {"title": "Moon", "url": "https://example.org/moon.ics"}])")
                         << 2;
    // The first entry is complete, but the one without a url empties the list: the count is 0 and
    // not 1.
    QTest::newRow("one without url") << QByteArray(R"([{"title": "A", "url": "webcal://a"}, {"title": "B"}])")
                                     << 0;
    QTest::newRow("a number for a title") << QByteArray(R"([{"title": 3, "url": "webcal://a"}])") << 0;
    // The members are right, but the top level has to be an array.
    QTest::newRow("an object") << QByteArray(R"({"title": "A", "url": "webcal://a"})") << 0;
    QTest::newRow("not JSON") << QByteArray("title=A") << 0;
    QTest::newRow("missing") << QByteArray() << 0;
}

void tst_FantasticalReader::subscriptions()
{
    QFETCH(QByteArray, json);
    QFETCH(int, count);
    if (!json.isNull())
        QVERIFY(test::VdirFixture::write(readerSeed(QStringLiteral("subscriptions.json")), json));
    // subscriptions() takes no path and finds the seed's file itself, so the file has to be
    // written first.
    const QList<FantasticalImport::Subscription> found = FantasticalImport::subscriptions();
    QCOMPARE(found.size(), count);
    if (count == 2) {
        QCOMPARE(found.at(0),
                 (FantasticalImport::Subscription{"US Holidays", "webcal://example.org/us.ics"}));
        QCOMPARE(found.at(1), (FantasticalImport::Subscription{"Moon", "https://example.org/moon.ics"}));
    }
}

void tst_FantasticalReader::subscriptionMarkerAndMatch()
{
    const QString root = EventStore::mainRoot() + QLatin1Char('/');
    QVERIFY(test::VdirFixture::install(root));
    // The file ends in a line break, while the title is later expected without it.
    QVERIFY(test::VdirFixture::write(root + QStringLiteral("shared/holidays/displayname"), "US Holidays\n"));
    // The marker is an empty file: its presence is what turns the folder into a subscription, not
    // its content.
    QVERIFY(test::VdirFixture::write(root + QStringLiteral("shared/holidays/.subscription"), ""));
    QVERIFY(test::VdirFixture::write(root + QStringLiteral("ann.lee@example.com/plans/displayname"),
                                     "Holiday Plans\n"));
    // Created after all the files are in place, so the store sees the added names and the marker
    // whenever it reads them.
    EventStore store;
    const QList<CalendarRef> calendars = store.calendars();
    QStringList subscribed;
    for (const CalendarRef &calendar : calendars)
        if (calendar.subscription) subscribed.append(calendar.title);
    // Comparing the complete list also shows that no other calendar of the fixture is taken for a
    // subscription.
    QCOMPARE(subscribed, QStringList{"US Holidays"});
    // "Holidays" equals no title. It is found as a part of "US Holidays", which is allowed because
    // that calendar is a subscription.
    QCOMPARE(FantasticalImport::match(QStringLiteral("Holidays"), calendars)->title,
             QStringLiteral("US Holidays"));
    // Capitals and the trailing space do not count, so this is an exact match after normalisation,
    // and one that a local calendar may win.
    QCOMPARE(FantasticalImport::match(QStringLiteral("holiday plans "), calendars)->title,
             QStringLiteral("Holiday Plans"));
    // Without the subscription, "Holidays" stands for nothing: a local calendar never matches by part.
    QList<CalendarRef> local = calendars;
    local.removeIf([](const CalendarRef &calendar) { return calendar.subscription; });
    QCOMPARE(FantasticalImport::match(QStringLiteral("Holidays"), local), std::nullopt);
}

void tst_FantasticalReader::match_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("found"); // the calendar's id; empty for none
    // Both w1 "Work" and w2 "work" fit once capitals are ignored; the earlier one wins.
    QTest::newRow("exact, first in order") << "Work"
                                           << "Ann Lee"
                                           << "w1";
    // m1 "Moon Phases" comes earlier and contains the name, but m2 "moon" equals it. Exact matches
    // therefore have to be tried over the whole list before parts are.
    QTest::newRow("exact before a subscription's part") << "Moon"
                                                        << "Ann Lee"
                                                        << "m2";
    // Parts count in both directions: here the title "Moon Phases" lies inside the name, in the
    // next row the name lies inside the title.
    QTest::newRow("the name holds a subscription's title") << "Moon Phases Berlin"
                                                           << "Ann Lee"
                                                           << "m1";
    QTest::newRow("a subscription's title holds the name") << "Moon phase"
                                                           << "Ann Lee"
                                                           << "m1";
    // a2 has the user's full name as its title and the address as its account, compared without
    // regard to capitals. w1 has the same account but another title, so it is passed over.
    QTest::newRow("an address: the user's calendar") << "Ann.Lee@example.com"
                                                     << "Ann Lee"
                                                     << "a2";
    QTest::newRow("an address, no calendar named after the user") << "ann.lee@example.com"
                                                                  << "Bo Berg"
                                                                  << "";
    // m2 has the user's name as its title but an empty account, so the address finds nothing.
    QTest::newRow("an address never matches by part") << "moon@example.com"
                                                      << "Moon"
                                                      << "";
    QTest::newRow("no such calendar") << "Gym"
                                      << "Ann Lee"
                                      << "";
}

void tst_FantasticalReader::match()
{
    QFETCH(QString, name);
    QFETCH(QString, fullName);
    QFETCH(QString, found);
    // Replaces the name of the account running the tests, so the address rows give the same result
    // on any machine.
    FantasticalImport::setFullUserNameForTests(fullName);
    const auto ref = [](const char *id, const char *title, const char *account, bool subscription) {
        CalendarRef calendar;
        calendar.id = QString::fromLatin1(id);
        calendar.title = QString::fromUtf8(title);
        calendar.sourceTitle = QString::fromLatin1(account);
        calendar.subscription = subscription;
        return calendar;
    };
    // The order is part of the test: w1 stands before w2, m1 before m2 and a2 before a3, and the
    // expected ids depend on it.
    const QList<CalendarRef> calendars{ref("w1", "Work", "ann.lee@example.com", false),
                                       ref("a1", "Bo Berg", "other@example.com", false),
                                       ref("m1", "Moon Phases", "", true),
                                       ref("w2", "work", "other@example.com", false),
                                       ref("a2", "Ann Lee", "ann.lee@example.com", false),
                                       ref("m2", "moon", "", false),
                                       ref("a3", "Ann Lee", "", false)};
    const std::optional<CalendarRef> matched = FantasticalImport::match(name, calendars);
    // All calendars above have an id, so an empty text can only mean that nothing matched.
    QCOMPARE(matched ? matched->id : QString(), found);
}

void tst_FantasticalReader::normalizedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("normal");
    // The space at both ends goes, including the line break, capitals become small and the curly
    // apostrophe becomes a straight one.
    QTest::newRow("spaces, capitals, quote")
        << QStringLiteral("  Ann\u2019s WORK \n") << QStringLiteral("ann's work");
    QTest::newRow("accents kept") << QStringLiteral("ÉTÉ") << QStringLiteral("été");
    // Lower-casing leaves the sharp s alone, where full Unicode case folding would turn it into
    // "ss".
    QTest::newRow("sharp s stays") << QStringLiteral("Straße") << QStringLiteral("straße");
    QTest::newRow("empty") << QString() << QString();
}

void tst_FantasticalReader::normalizedNames()
{
    QFETCH(QString, name);
    QFETCH(QString, normal);
    QCOMPARE(FantasticalImportMatch::key(name), normal);
}

void tst_FantasticalReader::icsTemplate_data()
{
    QTest::addColumn<QString>("ics");
    QTest::addColumn<QString>("title"); // empty: no template
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("notes"); // "-": none
    // Wraps the given lines in one event inside a calendar and joins them with CRLF, the line
    // ending of iCalendar.
    const auto event = [](const QStringList &lines) {
        return (QStringList{"BEGIN:VCALENDAR", "BEGIN:VEVENT"} + lines +
                QStringList{"END:VEVENT", "END:VCALENDAR"})
            .join(QStringLiteral("\r\n"));
    };
    // The zone is not converted: the clock time 09:30 is taken as written, and 10:15 minus 09:30
    // gives 45 minutes.
    QTest::newRow("zone, 09:30 to 10:15")
        << event({"SUMMARY:Planning", "DTSTART;TZID=America/New_York:20260310T093000",
                  "DTEND;TZID=America/New_York:20260310T101500"})
        << "Planning" << 9 << 30 << 45 << false << ""
        << "-";
    // A date without a time makes the template all-day. Hour, minute and length then keep their
    // defaults of 9, 0 and 30.
    QTest::newRow("date only") << event({"SUMMARY:Offsite", "DTSTART;VALUE=DATE:20260310",
                                         "DTEND;VALUE=DATE:20260311"})
                               << "Offsite" << 9 << 0 << 30 << true << ""
                               << "-";
    // By clock time alone the end, minute 30 of the day, lies before the start, minute 1380. The
    // expected length is 5 minutes, the same as in the next row.
    QTest::newRow("across midnight") << event({"SUMMARY:Late", "DTSTART:20260310T230000",
                                               "DTEND:20260311T003000"})
                                     << "Late" << 23 << 0 << 5 << false << ""
                                     << "-";
    // Three minutes are raised to the smallest length, 5.
    QTest::newRow("three minutes") << event({"SUMMARY:Quick", "DTSTART:20260310T090000Z",
                                             "DTEND:20260310T090300Z"})
                                   << "Quick" << 9 << 0 << 5 << false << ""
                                   << "-";
    // A start without an end keeps the default length of 30 minutes.
    QTest::newRow("no end") << event({"SUMMARY:Open", "DTSTART:20260310T141000"}) << "Open" << 14 << 10 << 30
                            << false << ""
                            << "-";
    // The space that begins the second line only marks the fold and is dropped, hence "thena".
    // After unfolding, `\,` becomes a comma, `\n` a line break, `\;` a semicolon and a doubled
    // backslash a single one.
    QTest::newRow("folded and escaped") << event({"SUMMARY:Lunch\\, then", " a walk\\nback",
                                                  "LOCATION:Caf\\;e\\\\", "DTSTART:20260310T120000"})
                                        << "Lunch, thena walk\nback" << 12 << 0 << 30 << false << "Caf;e\\"
                                        << "-";
    // `\t` is no iCalendar escape and the last backslash has nothing after it, so both stay as
    // they are. With no start given, the defaults 9:00 and 30 minutes apply.
    QTest::newRow("other backslashes stay")
        << event({"SUMMARY:a\\tb\\"}) << "a\\tb\\" << 9 << 0 << 30 << false << ""
        << "-";
    // The alarm's description must not replace "Agenda". The location that follows the alarm is
    // not taken up either, so the place stays empty.
    QTest::newRow("alarm") << event({"SUMMARY:Call", "DESCRIPTION:Agenda", "BEGIN:VALARM",
                                     "DESCRIPTION:Reminder", "END:VALARM", "LOCATION:Room 4"})
                           << "Call" << 9 << 0 << 30 << false << ""
                           << "Agenda";
    QTest::newRow("description only in the alarm")
        << event({"SUMMARY:Call", "BEGIN:VALARM", "DESCRIPTION:Reminder", "END:VALARM"}) << "Call" << 9 << 0
        << 30 << false << ""
        << "-";
    // Reading ends with the first event; otherwise the second one's location would fill the place
    // that the first leaves open.
    QTest::newRow("a second event") << event({"SUMMARY:First", "END:VEVENT", "BEGIN:VEVENT", "SUMMARY:Second",
                                              "LOCATION:There"})
                                    << "First" << 9 << 0 << 30 << false << ""
                                    << "-";
    QTest::newRow("first value wins")
        << event({"SUMMARY:One", "SUMMARY:Two", "LOCATION:Here", "LOCATION:There"}) << "One" << 9 << 0 << 30
        << false << "Here"
        << "-";
    // Without a title there is no template. The numbers in this row and the next two are fillers,
    // as the test returns before comparing them.
    QTest::newRow("no summary") << event({"DTSTART:20260310T090000"}) << "" << 0 << 0 << 0 << false << ""
                                << "-";
    QTest::newRow("empty summary") << event({"SUMMARY:"}) << "" << 0 << 0 << 0 << false << ""
                                   << "-";
    // Property names are matched with their capitals, so "summary" does not count as a title.
    QTest::newRow("lower-case names") << event({"summary:Low"}) << "" << 0 << 0 << 0 << false << ""
                                      << "-";
    // Hour 99 is out of range, so the start falls back to 9:00. The valid end is then left unused:
    // the length is the default 30 and not the 75 minutes from 9:00 to 10:15.
    QTest::newRow("T9960") << event({"SUMMARY:Odd", "DTSTART:20260310T9960", "DTEND:20260310T101500"})
                           << "Odd" << 9 << 0 << 30 << false << ""
                           << "-";
    QTest::newRow("minute 60") << event({"SUMMARY:Odd", "DTSTART:20260310T1060"}) << "Odd" << 9 << 0 << 30
                               << false << ""
                               << "-";
    // Two digits give an hour but no minutes, and such a time is dropped as a whole.
    QTest::newRow("short time") << event({"SUMMARY:Odd", "DTSTART:20260310T09"}) << "Odd" << 9 << 0 << 30
                                << false << ""
                                << "-";
    // Plain line feeds and a missing VCALENDAR wrapper are both accepted. 08:00 to 09:30 gives 90
    // minutes, and the spaces around the title belong to it.
    QTest::newRow("LF lines, title kept untrimmed")
        << QStringLiteral(
               "BEGIN:VEVENT\nSUMMARY: Spaced \nDTSTART:20260310T080000\nDTEND:20260310T093000\nEND:VEVENT")
        << " Spaced " << 8 << 0 << 90 << false << ""
        << "-";
}

void tst_FantasticalReader::icsTemplate()
{
    QFETCH(QString, ics);
    QFETCH(QString, title);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, minutes);
    QFETCH(bool, allDay);
    QFETCH(QString, place);
    QFETCH(QString, notes);
    const std::optional<EventTemplate> t = FantasticalImport::templateFromICS(ics);
    if (title.isEmpty()) {
        QCOMPARE(t, std::nullopt);
        return;
    }
    QVERIFY(t);
    QCOMPARE(t->title, title);
    QCOMPARE(t->hour, hour);
    QCOMPARE(t->minute, minute);
    QCOMPARE(t->minutes, minutes);
    QCOMPARE(t->allDay, allDay);
    // The number of days is set just for all-day templates, where it is 1 even though the row's
    // end date is the following day.
    QCOMPARE(t->days, allDay ? std::optional<qint64>(1) : std::nullopt);
    QCOMPARE(t->place, place);
    QCOMPARE(t->notes, notes == QLatin1String("-") ? std::nullopt : std::optional<QString>(notes));
    // No row contains a URL line, and the calendar's name is not part of the iCalendar text, so
    // both have to stay absent.
    QCOMPARE(t->url, std::nullopt);
    QCOMPARE(t->calendarTitle, std::nullopt);
    // 36 is the length of a UUID written with hyphens and without braces: 32 digits and 4 hyphens.
    QCOMPARE(t->id.size(), 36);
}

void tst_FantasticalReader::templatesFile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("found"); // title@calendar|url
    // A complete JSON string, quotes included, ready to be pasted into the rows below. In the raw
    // literal `\r\n` stays as four characters, which the JSON parser later turns into a line
    // ending.
    const QByteArray standup =
        R"("BEGIN:VEVENT\r\nSUMMARY:Standup\r\nURL:https://example.com/s\r\nDTSTART:20260310T091500\r\nEND:VEVENT")";
    // Of the five elements the first and the last become templates. The second has no title, the
    // third no event text, and the fourth has a number in its place. The last one's
    // "fallbackIdentifier" is a plain text and not an object, so "Solo" is kept without a
    // calendar.
    QTest::newRow("two, one skipped") << QByteArray("[{\"calendarData\": " + standup +
                                                    R"(, "fallbackIdentifier": {"string": "Work"}},
                         {"calendarData": "BEGIN:VEVENT\nDTSTART:20260310T091500\nEND:VEVENT"},
                         {"fallbackIdentifier": {"string": "Work"}},
                         {"calendarData": 3},
                         {"calendarData": "BEGIN:VEVENT\nSUMMARY:Solo\nEND:VEVENT", "fallbackIdentifier": "Work"}])")
                                      << QStringList{"Standup@Work|https://example.com/s", "Solo@|"};
    // Unlike an object that lacks something, an element that is no object at all discards the
    // list, including the valid template before it.
    QTest::newRow("an element not an object")
        << QByteArray("[{\"calendarData\": " + standup + "}, 3]") << QStringList{};
    QTest::newRow("an object") << QByteArray("{\"calendarData\": " + standup + "}") << QStringList{};
    QTest::newRow("not JSON") << QByteArray("SUMMARY:Standup") << QStringList{};
}

void tst_FantasticalReader::templatesFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, found);
    PlistBuilder list;
    // A known value in the preferences, used below to show that they are still read when the
    // templates are not.
    list.set("FirstWeekday", plist_new_uint(2));
    const QString prefs = readerSeed(QStringLiteral("prefs.plist"));
    const QString templates = readerSeed(QStringLiteral("Templates.json"));
    QVERIFY(list.write(prefs, false));
    QVERIFY(test::VdirFixture::write(templates, json));
    const std::optional<Parsed> parsed = FantasticalImport::parse({prefs, templates});
    QVERIFY(parsed);
    // A broken templates file changes nothing else.
    QCOMPARE(parsed->firstWeekday, std::optional<qint64>(2));
    // Joining title, calendar and URL into one text lets a single comparison cover all three
    // fields, the number of templates and their order.
    QStringList titles;
    for (const EventTemplate &t : parsed->templates)
        titles.append(t.title + QLatin1Char('@') + t.calendarTitle.value_or(QString()) + QLatin1Char('|') +
                      t.url.value_or(QString()));
    QCOMPARE(titles, found);
    // The entries above give calendar names but no calendar keys, so there is nothing to map from
    // key to name.
    QVERIFY(parsed->templateCalendars.isEmpty());
}

void tst_FantasticalReader::defaultCalendarThroughTemplates()
{
    // The return type is spelled out because the branches return both a QString and an optional.
    const auto withDefault = [](const char *key) -> std::optional<QString> {
        PlistBuilder list;
        plist_t sets = plist_new_array();
        plist_array_append_item(sets, readerSet(QStringLiteral("One"), QStringLiteral("1"),
                                                QList<QPair<QString, QString>>{{"kS", "From the set"}}));
        list.set("CalendarSets", sets);
        list.set("DefaultCalendarID", plist_new_string(key));
        const QString prefs = readerSeed(QStringLiteral("prefs.plist"));
        const QString templates = readerSeed(QStringLiteral("Templates.json"));
        // Returns a text and not nullopt, since some of the checks below expect nullopt and would
        // otherwise pass when nothing was written.
        if (!list.write(prefs, true)) return QStringLiteral("not written");
        // One event text serves all three entries; what tells them apart is the calendar's name
        // and key.
        const QString ics = test::FantasticalSeed::ics(QStringLiteral("T"), {}, {});
        if (!test::FantasticalSeed::writeTemplates(
                templates, {test::FantasticalSeed::templateEntry(ics, QStringLiteral("Template's"),
                                                                 QStringLiteral("kT")),
                            test::FantasticalSeed::templateEntry(ics, QStringLiteral("Not the set's"),
                                                                 QStringLiteral("kS")),
                            // A key without a name adds nothing.
                            test::FantasticalSeed::templateEntry(ics, std::nullopt, QStringLiteral("kN"))}))
            return QStringLiteral("not written");
        return FantasticalImport::parse({prefs, templates})->defaultCalendar;
    };
    // No set knows "kT", so the name is taken from the template that carries this key.
    QCOMPARE(withDefault("kT"), std::optional<QString>(QStringLiteral("Template's")));
    // The set and a template both name "kS", and the set's name takes precedence.
    QCOMPARE(withDefault("kS"), std::optional<QString>(QStringLiteral("From the set")));
    QCOMPARE(withDefault("kN"), std::nullopt);
    QCOMPARE(withDefault("unknown"), std::nullopt);
}

// Generates main() for the class. The .moc file has to be included after the class definition,
// because a Q_OBJECT class declared in a source file gets its meta-object code that way.
QTEST_MAIN(tst_FantasticalReader)
#include "tst_FantasticalReader.moc"
