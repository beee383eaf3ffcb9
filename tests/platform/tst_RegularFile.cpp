/*
 * Builds one kind of file system entry per data row in a fresh temporary folder, reads it through
 * RegularFile::read and compares the whole outcome: problem, bytes and explanation. The rows cover
 * plain files, links, special files, both sides of the size bound and paths that lead nowhere. The
 * entry to read is at the same path in every row, and links point to a second name beside it or to
 * a device.
 */
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tessel;

// Reading a file another program put in place never waits on it: pipes, devices and folders (and
// links to them) are refused before a byte is read, a file past the bound is refused whole.
class tst_RegularFile : public QObject
{
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
};

void tst_RegularFile::reads_data()
{
    QTest::addColumn<QString>("kind");
    // Held as an int, so the enum needs no registration as a meta type for the data table.
    QTest::addColumn<int>("problem");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    using P = RegularFile::Problem;
    QTest::addRow("a regular file") << "file" << int(P::none) << QByteArray("BEGIN:VCALENDAR") << QString();
    QTest::addRow("an empty file") << "empty" << int(P::none) << QByteArray() << QString();
    QTest::addRow("a link to a regular file")
        << "link to file" << int(P::none) << QByteArray("BEGIN:VCALENDAR") << QString();
    // Opening a pipe for reading normally blocks until a writer comes, so a plain open would hang
    // here.
    QTest::addRow("a named pipe no one writes to")
        << "fifo" << int(P::notRegular) << QByteArray() << "it is not a regular file";
    QTest::addRow("a link to a named pipe")
        << "link to fifo" << int(P::notRegular) << QByteArray() << "it is not a regular file";
    // This device delivers zero bytes without end, so reading until the end of file would never
    // finish.
    QTest::addRow("a link to /dev/zero")
        << "link to /dev/zero" << int(P::notRegular) << QByteArray() << "it is not a regular file";
    QTest::addRow("a folder") << "folder" << int(P::notRegular) << QByteArray() << "it is not a regular file";
    // The bound is inclusive: 1048576 bytes are read whole, 1048577 are refused with no bytes at
    // all.
    QTest::addRow("one byte past the bound")
        << "large" << int(P::tooLarge) << QByteArray() << "it is larger than 1 MB";
    QTest::addRow("exactly the bound")
        << "bound" << int(P::none) << QByteArray(1024 * 1024, '\0') << QString();
    QTest::addRow("missing") << "missing" << int(P::missing) << QByteArray() << "it is gone";
    QTest::addRow("a broken link") << "broken link" << int(P::missing) << QByteArray() << "it is gone";
}

// The "missing" kind matches no branch below, so nothing is created and the path stays absent.
void tst_RegularFile::reads()
{
    QFETCH(QString, kind);
    QFETCH(int, problem);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    constexpr qint64 bound = 1024 * 1024;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("event.ics"));
    const QString other = dir.filePath(QStringLiteral("other"));
    const auto writeFile = [](const QString &p, const QByteArray &b) {
        QFile f(p);
        // A short write counts as a failure. The file closes when the lambda returns, which puts
        // its buffered bytes in place before the read.
        return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
    };
    if (kind == QLatin1String("file") || kind == QLatin1String("empty")) {
        QVERIFY(writeFile(path, bytes));
    } else if (kind == QLatin1String("link to file")) {
        QVERIFY(writeFile(other, bytes));
        QVERIFY(QFile::link(other, path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("link to fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(other).constData(), 0600), 0);
        QVERIFY(QFile::link(other, path));
    } else if (kind == QLatin1String("link to /dev/zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("large") || kind == QLatin1String("bound")) {
        // Sparse: the size is there without the blocks.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Extending an empty file by resize fills it with zeros, which is why the "bound" row
        // expects 1048576 zero bytes.
        QVERIFY(f.resize(kind == QLatin1String("large") ? bound + 1 : bound));
    } else if (kind == QLatin1String("broken link")) {
        // `other` was never created, so the link exists but its target doesn't; the result is the
        // same as for a missing file.
        QVERIFY(QFile::link(other, path));
    }
    const RegularFile::Read read = RegularFile::read(path, bound);
    QCOMPARE(int(read.problem), problem);
    QCOMPARE(read.ok(), problem == int(RegularFile::Problem::none));
    // For a refused entry the expected bytes are empty, so a partial read would fail here.
    QCOMPARE(read.bytes, bytes);
    // The bound is passed again because the explanation names it: 1048576 becomes "1 MB".
    QCOMPARE(read.why(bound), why);
}

QTEST_GUILESS_MAIN(tst_RegularFile)
#include "tst_RegularFile.moc"
