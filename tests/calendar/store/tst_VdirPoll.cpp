// The stamps the event store's watcher reads once inotify refuses it. A file written in place leaves its
// folder's stamp alone, so only the reads of the files' own stamps can see it: whatever the write kept
// (its length, its times, its second), the change is named within `VdirPoll::sweepLooks` looks, and
// every file is read within that many whatever its place in the trees, each look reading one slice of
// them and listing no folder. Runs with the refusal preloaded (support/inotify-refusal, set by its CTest
// entry) for its counts of stats and listings: the looks run here on the test's own thread, which it
// counts as the main thread. The looks are counted, never timed.
#include "calendar/store/VdirPoll.h"
#include "platform/FileStamp.h"
#include "support/VdirFixture.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::VdirFixture;

namespace {
// Calendars of uneven sizes, an empty one among them, under two accounts.
const QList<std::pair<const char *, int>> pollCalendars = {
    {"ann@example.com/empty", 0}, {"ann@example.com/one", 1},   {"ann@example.com/work", 57},
    {"bo@example.com/home", 23},  {"bo@example.com/trips", 40},
};

using LookCount = long (*)(int onMainThread);
using ListingsUnder = void (*)(const char *folder);
using ListingCount = long (*)();

QByteArray pollEvent(int index, const char *title)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                          "UID:e%1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260302T090000Z\r\n"
                          "SUMMARY:%2 %1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(index, 3, 10, QLatin1Char('0'))
        .arg(QLatin1String(title))
        .toUtf8();
}

timespec pollMtime(const QString &path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

bool pollSetMtime(const QString &path, timespec mtime)
{
    const timespec times[2] = {{0, UTIME_OMIT}, mtime};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}
} // namespace

class tst_VdirPoll : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void inPlaceWriteIsSeen_data();
    void inPlaceWriteIsSeen();
    void sweepReadsEveryFileInSlices();

private:
    // No file or folder of the trees has a stamp as new as the file system's clock: a poll lists no
    // folder again for one, so only the sweep can see what changed.
    [[nodiscard]] bool settled() const;
    [[nodiscard]] QString root() const { return m_dir->path() + QStringLiteral("/calendars"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_files; // every calendar file
    LookCount m_looks = nullptr;
    ListingsUnder m_countListingsUnder = nullptr;
    ListingCount m_listings = nullptr;
};

void tst_VdirPoll::initTestCase()
{
    m_looks = reinterpret_cast<LookCount>(dlsym(RTLD_DEFAULT, "tessel_calendar_file_looks"));
    m_countListingsUnder =
        reinterpret_cast<ListingsUnder>(dlsym(RTLD_DEFAULT, "tessel_count_listings_under"));
    m_listings = reinterpret_cast<ListingCount>(dlsym(RTLD_DEFAULT, "tessel_main_thread_listings"));
    QVERIFY2(m_looks && m_countListingsUnder && m_listings,
             "runs with LD_PRELOAD=" TESSEL_INOTIFY_REFUSAL " (its CTest entry sets it)");
}

void tst_VdirPoll::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_files.clear();
    int index = 0;
    for (const auto &[calendar, count] : pollCalendars) {
        const QString folder = root() + QLatin1Char('/') + QLatin1String(calendar);
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < count; ++i, ++index) {
            m_files.append(folder + QStringLiteral("/e%1.ics").arg(index, 3, 10, QLatin1Char('0')));
            QVERIFY(VdirFixture::write(m_files.last(), pollEvent(index, "Event")));
        }
    }
}

bool tst_VdirPoll::settled() const
{
    const qint64 now = FileStamp::nowNs();
    QDirIterator it(root(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    FileStamp stamp;
    if (!FileStamp::read(root(), now, &stamp) || stamp.fresh) return false;
    while (it.hasNext())
        if (!FileStamp::read(it.next(), now, &stamp) || stamp.fresh) return false;
    return true;
}

void tst_VdirPoll::inPlaceWriteIsSeen_data()
{
    QTest::addColumn<QByteArray>("title"); // the same length as "Event" or not
    QTest::addColumn<QString>("times");    // the file's modification time after the write
    QTest::addRow("another length") << QByteArray("Edited event") << "written";
    QTest::addRow("the same length") << QByteArray("Moved") << "written";
    QTest::addRow("the same length, in the same second") << QByteArray("Moved") << "same second";
    QTest::addRow("the same length, its times kept") << QByteArray("Moved") << "kept";
}

// As an editor, a sync program or `rsync --inplace --times` writes: the same file, rewritten.
void tst_VdirPoll::inPlaceWriteIsSeen()
{
    QFETCH(QByteArray, title);
    QFETCH(QString, times);
    QTRY_VERIFY(settled());
    VdirPoll poll({root()});
    const VdirPoll::Found first = poll.look();
    QVERIFY(first.files.isEmpty() && !first.folders);

    // The last file of the last calendar in the order the sweep goes, and the first of the first: the
    // farthest the sweep can be from either.
    for (const QString &path : {m_files.last(), m_files.first()}) {
        const int index = int(m_files.indexOf(path));
        const timespec before = pollMtime(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly)); // the same file, cut and written again
        QVERIFY(file.write(pollEvent(index, title.constData())) > 0);
        file.close();
        if (times == QLatin1String("kept")) {
            QVERIFY(pollSetMtime(path, before));
        } else if (times == QLatin1String("same second")) {
            // The stamp a clock of whole seconds would give both writes, told apart by its nanoseconds.
            QVERIFY(pollSetMtime(path, {before.tv_sec, (before.tv_nsec + 1) % 1000000000}));
        }
        QTRY_VERIFY(settled());

        QSet<QString> found;
        for (int look = 0; look < VdirPoll::sweepLooks; ++look) {
            const VdirPoll::Found now = poll.look();
            QVERIFY(!now.folders);
            found.unite(now.files);
        }
        QCOMPARE(found, QSet<QString>{path});
    }
}

void tst_VdirPoll::sweepReadsEveryFileInSlices()
{
    QTRY_VERIFY(settled());
    VdirPoll poll({root()});
    QVERIFY(poll.look().files.isEmpty());
    // Every file's stamp changed in place: a new modification time, which also moves its change time.
    for (qsizetype i = 0; i < m_files.size(); ++i)
        QVERIFY(pollSetMtime(m_files[i], {1700000000 + i, 0}));
    QTRY_VERIFY(settled());

    const qsizetype slice = (m_files.size() + VdirPoll::sweepLooks - 1) / VdirPoll::sweepLooks;
    m_countListingsUnder(QFile::encodeName(root()).constData());
    QSet<QString> found;
    for (int look = 0; look < VdirPoll::sweepLooks; ++look) {
        const long statsBefore = m_looks(1);
        const VdirPoll::Found now = poll.look();
        QVERIFY(!now.folders);
        // One slice read, and a file named once for its one change.
        QCOMPARE(m_looks(1) - statsBefore, slice);
        QVERIFY(!found.intersects(now.files));
        found.unite(now.files);
    }
    QCOMPARE(found, QSet<QString>(m_files.cbegin(), m_files.cend()));
    QCOMPARE(m_listings(), 0);
}

QTEST_GUILESS_MAIN(tst_VdirPoll)
#include "tst_VdirPoll.moc"
