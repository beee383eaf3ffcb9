/*
 * Checks how unsent reports are kept as files in one folder: where the folder is, saving, listing,
 * pruning and removal. Each test builds a FeedbackWorld before it touches FeedbackOutbox, whose
 * directory is static state that a test may point elsewhere. Ages are made by stamping a file's
 * modification time against a fixed moment, which `pending` then receives as its present, so no
 * test has to wait.
 */
#include "FeedbackTestKit.h"
#include "kits/feedback/FeedbackOutbox.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace tessel;
using tessel::test::FeedbackWorld;

namespace {
const QDateTime outboxNow(QDate(2026, 3, 8), QTime(12, 0), Qt::UTC);

// Answers the full path, or an empty string when the file can't be opened or stamped, which
// `pending` checks before it goes on.
QString writeStored(const QString &name, qint64 ageSeconds)
{
    QDir().mkpath(FeedbackOutbox::directory());
    // The directory already ends in a slash, as liesInTheDataFolder checks, so the name is simply
    // appended.
    const QString path = FeedbackOutbox::directory() + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write("{}");
    // Written out first, so closing the file does not stamp it again.
    file.flush();
    if (!file.setFileTime(outboxNow.addSecs(-ageSeconds), QFileDevice::FileModificationTime)) return {};
    return path;
}
} // namespace

// The outbox folder: where it is, what a save writes, what `pending` lists and what it prunes.
class tst_FeedbackOutbox : public QObject
{
    Q_OBJECT
private slots:
    void liesInTheDataFolder();
    void saveWritesTheBodyUnderAFreshName();
    void saveIntoAnUnwritablePlaceAnswersNone();
    void pending_data();
    void pending();
    void pendingListsNamesAscending();
    void pendingOfAMissingFolderIsEmpty();
    void removeOfNoneDoesNothing();
};

void tst_FeedbackOutbox::liesInTheDataFolder()
{
    FeedbackWorld world;
    QCOMPARE(FeedbackOutbox::directory(),
             world.home.home() + QStringLiteral("/.local/share/tessel-calendar/FeedbackOutbox/"));
    // Given without a closing slash; the directory comes back with one.
    FeedbackOutbox::setDirectory(world.home.path() + QStringLiteral("/elsewhere"));
    QCOMPARE(FeedbackOutbox::directory(), world.home.path() + QStringLiteral("/elsewhere/"));
}

void tst_FeedbackOutbox::saveWritesTheBodyUnderAFreshName()
{
    FeedbackWorld world;
    // The same body twice must still give two files, so a name can't be derived from the contents.
    const auto first = FeedbackOutbox::save("{\"a\":1}");
    const auto second = FeedbackOutbox::save("{\"a\":1}");
    QVERIFY(first && second);
    QVERIFY(*first != *second);
    const QString name = QFileInfo(*first).fileName();
    // Upper-case hex in groups of 8-4-4-4-12, the text form of a UUID without braces.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.json$"))
                 .match(name)
                 .hasMatch(),
             qPrintable(name));
    QFile file(*first);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("{\"a\":1}"));
    FeedbackOutbox::remove(*first);
    QVERIFY(!QFile::exists(*first));
    QVERIFY(QFile::exists(*second));
}

void tst_FeedbackOutbox::saveIntoAnUnwritablePlaceAnswersNone()
{
    FeedbackWorld world;
    // No folder can be made below a plain file, which holds even where permission bits would not
    // stop the user running the tests.
    const QString blocker = world.home.file(QStringLiteral("blocker"));
    QFile plain(blocker);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    FeedbackOutbox::setDirectory(blocker + QStringLiteral("/FeedbackOutbox"));
    QCOMPARE(FeedbackOutbox::save("{}"), std::nullopt);
}

void tst_FeedbackOutbox::pending_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("ageSeconds");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("kept");
    // Seven days are 7 * 86400 = 604800 seconds. One second more and the file is deleted, while
    // the next row sits exactly on the limit and stays.
    QTest::addRow("7 days and 1 second old is deleted") << "A.json" << qint64(604801) << false << false;
    QTest::addRow("exactly 7 days old is listed") << "B.json" << qint64(604800) << true << true;
    QTest::addRow("an hour old is listed") << "C.json" << qint64(3600) << true << true;
    // Far past the limit, yet kept: age counts against .json files alone.
    QTest::addRow("an old file that is not .json is untouched")
        << "D.txt" << qint64(30 * 86400) << false << true;
    QTest::addRow("a new file that is not .json is not listed") << "E.json.tmp" << qint64(0) << false << true;
    QTest::addRow("a name ending JSON in capitals is not .json")
        << "F.JSON" << qint64(30 * 86400) << false << true;
}

void tst_FeedbackOutbox::pending()
{
    QFETCH(QString, name);
    QFETCH(qint64, ageSeconds);
    QFETCH(bool, listed);
    QFETCH(bool, kept);
    FeedbackWorld world;
    const QString path = writeStored(name, ageSeconds);
    QVERIFY(!path.isEmpty());
    // This call also does the pruning, so the check on the disk has to come after it.
    QCOMPARE(FeedbackOutbox::pending(outboxNow), listed ? QStringList{path} : QStringList());
    QCOMPARE(QFile::exists(path), kept);
}

void tst_FeedbackOutbox::pendingListsNamesAscending()
{
    FeedbackWorld world;
    // Created in the order C, A, B, so a listing in order of creation would not pass.
    const QString c = writeStored(QStringLiteral("C3.json"), 10);
    const QString a = writeStored(QStringLiteral("A1.json"), 30);
    const QString b = writeStored(QStringLiteral("B2.json"), 20);
    QCOMPARE(FeedbackOutbox::pending(outboxNow), (QStringList{a, b, c}));
}

void tst_FeedbackOutbox::pendingOfAMissingFolderIsEmpty()
{
    FeedbackWorld world;
    QVERIFY(!world.outboxFolderExists());
    QCOMPARE(FeedbackOutbox::pending(outboxNow), QStringList());
    // Looking must not create the folder either.
    QVERIFY(!world.outboxFolderExists());
}

void tst_FeedbackOutbox::removeOfNoneDoesNothing()
{
    FeedbackWorld world;
    const QString kept = writeStored(QStringLiteral("A.json"), 0);
    // Neither no path nor the path of a missing file may disturb the file that is there.
    FeedbackOutbox::remove(std::nullopt);
    FeedbackOutbox::remove(FeedbackOutbox::directory() + QStringLiteral("missing.json"));
    QVERIFY(QFile::exists(kept));
}

QTEST_GUILESS_MAIN(tst_FeedbackOutbox)
#include "tst_FeedbackOutbox.moc"
