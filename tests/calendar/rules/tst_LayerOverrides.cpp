/*
 * Checks the stored record that ties an id to a chosen attendance layer. Entries are written
 * through set() and read through all(), while stored() shows the raw record, including what all()
 * leaves out. An unknown layer name costs only its own entry, which is still kept in storage, but
 * a value that is not text makes the whole record unreadable, and the next set() starts it afresh.
 */
#include "calendar/rules/LayerOverrides.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

class tst_LayerOverrides : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }
    void absent();
    void unknownValuesIgnoredAndKept();
    void oneNumberVoidsAll();
    void setAndRemove();
    void emptyIDTouchesNothing();
    void unreadableRecordReplaced();

private:
    // Returns the raw value, which is an invalid QVariant as long as nothing has been written.
    static QVariant stored() { return Defaults::standard().value(QString::fromLatin1(LayerOverrides::key)); }
    std::unique_ptr<test::TempHome> m_home;
};

void tst_LayerOverrides::absent()
{
    QVERIFY(LayerOverrides::all().isEmpty());
}

void tst_LayerOverrides::unknownValuesIgnoredAndKept()
{
    // "Going" is unknown because names are matched with their case, and "busy" is no layer at all.
    Defaults::standard().setValue(QString::fromLatin1(LayerOverrides::key),
                                  QVariantMap{{"a", "Going"}, {"b", "busy"}, {"c", "maybe"}});
    QCOMPARE(LayerOverrides::all(), (QHash<QString, AttendanceLayer>{{"c", AttendanceLayer::maybe}}));
    // Adding an entry rewrites the record, and the two entries that could not be read have to
    // survive it.
    LayerOverrides::set(AttendanceLayer::todo, QStringLiteral("d"));
    QCOMPARE(stored().toMap(), (QVariantMap{{"a", "Going"}, {"b", "busy"}, {"c", "maybe"}, {"d", "todo"}}));
}

void tst_LayerOverrides::oneNumberVoidsAll()
{
    // The entry for "a" is fine by itself but is lost with the rest because of the number next to
    // it.
    Defaults::standard().setValue(QString::fromLatin1(LayerOverrides::key),
                                  QVariantMap{{"a", "going"}, {"b", qint64(3)}});
    QVERIFY(LayerOverrides::all().isEmpty());
    Defaults::standard().setValue(QString::fromLatin1(LayerOverrides::key),
                                  QStringLiteral("not a dictionary"));
    QVERIFY(LayerOverrides::all().isEmpty());
}

void tst_LayerOverrides::setAndRemove()
{
    LayerOverrides::set(AttendanceLayer::online, QStringLiteral("series-1"));
    // A second call for the same id replaces the first layer.
    LayerOverrides::set(AttendanceLayer::no, QStringLiteral("series-1"));
    QCOMPARE(LayerOverrides::all().value(QStringLiteral("series-1")), AttendanceLayer::no);
    // Removing an id without an entry writes the record back unchanged.
    LayerOverrides::set(std::nullopt, QStringLiteral("other"));
    QCOMPARE(stored().toMap(), (QVariantMap{{"series-1", "no"}}));
    LayerOverrides::set(std::nullopt, QStringLiteral("series-1"));
    QVERIFY(LayerOverrides::all().isEmpty());
    QCOMPARE(stored().toMap(), QVariantMap{});
}

void tst_LayerOverrides::emptyIDTouchesNothing()
{
    int changes = 0;
    connect(&Defaults::standard(), &Defaults::changed, this, [&] { ++changes; });
    // An empty id is refused both for setting and for removing.
    LayerOverrides::set(AttendanceLayer::going, QString());
    LayerOverrides::set(std::nullopt, QString());
    QCOMPARE(changes, 0);
    // An invalid value means that the key was never written; even an empty map would be valid.
    QVERIFY(!stored().isValid());
}

void tst_LayerOverrides::unreadableRecordReplaced()
{
    // The boolean makes the record unreadable, so set() does not carry "a" over and the result
    // holds "c" alone.
    Defaults::standard().setValue(QString::fromLatin1(LayerOverrides::key),
                                  QVariantMap{{"a", "going"}, {"b", true}});
    LayerOverrides::set(AttendanceLayer::maybe, QStringLiteral("c"));
    QCOMPARE(stored().toMap(), (QVariantMap{{"c", "maybe"}}));
}

QTEST_GUILESS_MAIN(tst_LayerOverrides)
#include "tst_LayerOverrides.moc"
