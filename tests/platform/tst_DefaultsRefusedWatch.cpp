// The settings file's watch once inotify refuses it, as it does when a person's other programs have used
// up the user's instances or watches: another program's edit is still taken, and the main thread never
// lists the settings folder for it (Qt's own watcher, refused, lists each folder it watches there every
// second, its names sorted by the locale's collator). Runs with the refusal preloaded
// (support/inotify-refusal, set by its CTest entry), which counts the main thread's listings of a folder.
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <dlfcn.h>

using namespace tessel;

namespace {
using RefusalCount = long (*)();
using CountUnder = void (*)(const char *folder);
using ListingCount = long (*)();

bool refusedWatchWrite(const QString &path, const QJsonObject &values)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(QJsonDocument(values).toJson()) > 0;
}
} // namespace

class tst_DefaultsRefusedWatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void editIsTaken_data();
    void editIsTaken();

private:
    RefusalCount m_refusals = nullptr;
    CountUnder m_countUnder = nullptr;
    ListingCount m_listings = nullptr;
    int m_suites = 0;
};

void tst_DefaultsRefusedWatch::initTestCase()
{
    m_refusals = reinterpret_cast<RefusalCount>(dlsym(RTLD_DEFAULT, "tessel_inotify_refusals"));
    m_countUnder = reinterpret_cast<CountUnder>(dlsym(RTLD_DEFAULT, "tessel_count_listings_under"));
    m_listings = reinterpret_cast<ListingCount>(dlsym(RTLD_DEFAULT, "tessel_main_thread_listings"));
    QVERIFY2(m_refusals && m_countUnder && m_listings,
             "runs with LD_PRELOAD=" TESSEL_INOTIFY_REFUSAL " (its CTest entry sets it)");
}

void tst_DefaultsRefusedWatch::editIsTaken_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<bool>("inPlace");
    QTest::addRow("no instance: an editor that writes the file in place") << "instances" << true;
    QTest::addRow("no instance: an editor that puts a new file in its place") << "instances" << false;
    QTest::addRow("no watch: an editor that writes the file in place") << "watches" << true;
    QTest::addRow("no watch: an editor that puts a new file in its place") << "watches" << false;
}

void tst_DefaultsRefusedWatch::editIsTaken()
{
    QFETCH(QString, refused);
    QFETCH(bool, inPlace);
    test::TempHome home;
    qputenv("TESSEL_INOTIFY_REFUSES", refused.toUtf8());
    const long refusalsBefore = m_refusals();
    // A suite of its own: its watch is made now, under this row's refusal.
    Defaults &d = Defaults::suite(QStringLiteral("refused-watch-%1").arg(++m_suites));
    d.setValue(QStringLiteral("theme"), QStringLiteral("light"));
    QVERIFY(d.sync());
    QCoreApplication::processEvents(); // the watch is set on the owning thread's loop
    QVERIFY2(m_refusals() > refusalsBefore, "inotify was not refused");
    m_countUnder(QFile::encodeName(QFileInfo(d.filePath()).absolutePath()).constData());

    const QJsonObject edit{{QStringLiteral("theme"), QStringLiteral("dark")}};
    if (inPlace) {
        QVERIFY(refusedWatchWrite(d.filePath(), edit));
    } else {
        const QString beside = d.filePath() + QStringLiteral("~new");
        QVERIFY(refusedWatchWrite(beside, edit));
        QVERIFY(QFile::rename(d.filePath(), d.filePath() + QStringLiteral("~")));
        QVERIFY(QFile::rename(beside, d.filePath()));
    }
    QVERIFY2(QTest::qWaitFor([&] { return d.stringValue(QStringLiteral("theme")) == QStringLiteral("dark"); },
                             tessel::test::mustComeMs),
             "the edit was never taken");
    QCOMPARE(m_listings(), 0L);
    qunsetenv("TESSEL_INOTIFY_REFUSES");
}

QTEST_GUILESS_MAIN(tst_DefaultsRefusedWatch)
#include "tst_DefaultsRefusedWatch.moc"
