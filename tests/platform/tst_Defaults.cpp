#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tessel;

class tst_Defaults : public QObject
{
    Q_OBJECT
private slots:
    void typesRoundTrip_data();
    void typesRoundTrip();
    void typedReadsRefuseOtherTypes();
    void oneChangedSignalPerChange();
    void killDuringWriteKeepsOldFile();
    void badFileMovedAsideAndFreshFileStarted_data();
    void badFileMovedAsideAndFreshFileStarted();
    void unreadableFileIsNeverWrittenOver();
    void fileThatCannotBeMovedIsNeverWrittenOver();
    void filesAreTheOwnersAlone();
};

namespace {
constexpr qint64 badFileSeconds = 1767225600; // 2026-01-01T00:00:00Z

QString standardFile()
{
    return Paths::configHome() + QStringLiteral("/tessel-calendar/defaults.json");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(07777);
}

// The settings lines of the system log while it lives.
struct SettingsLog
{
    SettingsLog()
    {
        SystemLog::setTap([this](const QString &line) {
            if (line.startsWith(QLatin1String("settings:"))) lines.append(line);
        });
    }
    ~SettingsLog() { SystemLog::setTap({}); }
    QStringList lines;
};

// Root reads any file whatever its mode; while this lives the calling thread (the one Defaults reads
// on here) obeys file modes like any user, so a mode-000 file really cannot be read.
class ModesObeyed
{
public:
    ModesObeyed()
    {
        if (::geteuid() != 0) return;
        if (::syscall(SYS_capget, &m_header, m_data) != 0) return;
        m_saved[0] = m_data[0];
        m_saved[1] = m_data[1];
        for (__user_cap_data_struct &data : m_data)
            data.effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_dropped = ::syscall(SYS_capset, &m_header, m_data) == 0;
    }
    ~ModesObeyed()
    {
        if (m_dropped) ::syscall(SYS_capset, &m_header, m_saved);
    }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_data[2]{};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};
} // namespace

void tst_Defaults::typesRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addRow("integer 1 stays an integer") << QVariant(1) << int(QMetaType::LongLong);
    QTest::addRow("double 1.0 stays a double") << QVariant(1.0) << int(QMetaType::Double);
    QTest::addRow("double 2.5 stays a double") << QVariant(2.5) << int(QMetaType::Double);
    QTest::addRow("true stays a boolean") << QVariant(true) << int(QMetaType::Bool);
    QTest::addRow("text \"1\" stays text") << QVariant(QStringLiteral("1")) << int(QMetaType::QString);
    QTest::addRow("data stays data") << QVariant(QByteArray("\x00\x01\xff", 3)) << int(QMetaType::QByteArray);
    QTest::addRow("array keeps its items' types")
        << QVariant(QVariantList{1, 1.0, true, QStringLiteral("x")}) << int(QMetaType::QVariantList);
    QTest::addRow("dictionary keeps its values' types")
        << QVariant(QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 0.5}})
        << int(QMetaType::QVariantMap);
}

void tst_Defaults::typesRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(int, type);
    test::TempHome home;
    Defaults::standard().setValue(QStringLiteral("k"), value);
    QVERIFY(Defaults::standard().sync());
    Defaults::reopenAll(); // read back from the file
    const QVariant back = Defaults::standard().value(QStringLiteral("k"));
    QCOMPARE(back.typeId(), type);
    if (type == QMetaType::QVariantList) {
        const QVariantList items = back.toList();
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0].typeId(), int(QMetaType::LongLong));
        QCOMPARE(items[1].typeId(), int(QMetaType::Double));
        QCOMPARE(items[2].typeId(), int(QMetaType::Bool));
        QCOMPARE(items[3].typeId(), int(QMetaType::QString));
    } else if (type == QMetaType::QVariantMap) {
        QCOMPARE(back.toMap().value(QStringLiteral("a")).typeId(), int(QMetaType::LongLong));
        QCOMPARE(back.toMap().value(QStringLiteral("b")).toDouble(), 0.5);
    } else {
        QCOMPARE(back.toString(), value.toString());
        QCOMPARE(back.toByteArray(), value.toByteArray());
    }
}

void tst_Defaults::typedReadsRefuseOtherTypes()
{
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("flag"), 1);
    d.setValue(QStringLiteral("text"), QStringLiteral("true"));
    QVERIFY(!d.boolValue(QStringLiteral("flag")).has_value());
    QVERIFY(!d.boolValue(QStringLiteral("text")).has_value());
    QCOMPARE(d.intValue(QStringLiteral("flag")), std::optional<qint64>(1));
    QCOMPARE(d.doubleValue(QStringLiteral("flag")), std::optional<double>(1.0));
    QVERIFY(!d.intValue(QStringLiteral("text")).has_value());
    QCOMPARE(d.boolOr(QStringLiteral("missing"), true), true);
}

void tst_Defaults::oneChangedSignalPerChange()
{
    test::TempHome home;
    auto &d = Defaults::standard();
    QSignalSpy spy(&d, &Defaults::changed);
    d.setValue(QStringLiteral("a"), 1);
    d.setValue(QStringLiteral("a"), 1);   // no change: no signal
    d.setValue(QStringLiteral("a"), 1.0); // a double is another value
    d.remove(QStringLiteral("a"));
    d.remove(QStringLiteral("a")); // already gone
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
}

void tst_Defaults::killDuringWriteKeepsOldFile()
{
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("kept"), QStringLiteral("old"));
    QVERIFY(d.sync());
    const QString path = d.filePath();

    // A child process writes a large suite in a loop; kill it mid-write, many times.
    for (int round = 0; round < 5; ++round) {
        QProcess child;
        child.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer")});
        QVERIFY(child.waitForStarted());
        QTest::qWait(30 + round * 17);
        child.kill();
        child.waitForFinished();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(doc.object().contains(QStringLiteral("kept")));
    }
}

void tst_Defaults::badFileMovedAsideAndFreshFileStarted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("empty file") << QByteArray();
    QTest::addRow("cut short mid-object") << QByteArray(R"({"menubar.panel": "month", "alerts": )");
    QTest::addRow("invalid UTF-8 in a key") << QByteArray("{\"a\xff\xfe\": 1}");
    QTest::addRow("a JSON array") << QByteArray(R"([{"menubar.panel": "month"}])");
    QTest::addRow("a bare text") << QByteArray(R"("month")");
    QTest::addRow("binary noise") << QByteArray("\x00\x01\x02PK\x03\x04", 9);
}

void tst_Defaults::badFileMovedAsideAndFreshFileStarted()
{
    QFETCH(QByteArray, bytes);
    test::TempHome home;
    Clock::Override clock(QDateTime::fromSecsSinceEpoch(badFileSeconds, Qt::UTC));
    const QString path = standardFile();
    writeFile(path, bytes);
    SettingsLog log;
    Defaults::reopenAll();

    const QString aside = path + QStringLiteral(".unreadable-") + QString::number(badFileSeconds);
    QVERIFY(QFileInfo::exists(aside));
    QCOMPARE(readFile(aside), bytes);
    // A fresh, empty suite is on disk and takes new settings.
    QCOMPARE(QJsonDocument::fromJson(readFile(path)).object(), QJsonObject());
    QVERIFY(!Defaults::standard().inMemoryOnly());
    Defaults::standard().setValue(QStringLiteral("after"), 1);
    QVERIFY(Defaults::standard().sync());
    QCOMPARE(QJsonDocument::fromJson(readFile(path)).object().value(QStringLiteral("after")).toInteger(), 1);
    QCOMPARE(log.lines.size(), 1);
    QVERIFY2(log.lines.first().contains(aside), qPrintable(log.lines.first()));
}

void tst_Defaults::unreadableFileIsNeverWrittenOver()
{
    test::TempHome home;
    const QString path = standardFile();
    const QByteArray bytes(R"({"kestrano.account.email": "ada@example.com"})");
    writeFile(path, bytes);
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    SettingsLog log;
    {
        ModesObeyed modes;
        Defaults::reopenAll();
    }
    QVERIFY(Defaults::standard().inMemoryOnly());
    // The run goes on with its settings in memory; nothing reaches the file.
    Defaults::standard().setValue(QStringLiteral("menubar.panel"), QStringLiteral("month"));
    QCOMPARE(Defaults::standard().stringOr(QStringLiteral("menubar.panel"), QString()),
             QStringLiteral("month"));
    QVERIFY(!Defaults::standard().sync());
    // The false comes with its reason, for whoever shows it.
    QVERIFY2(Defaults::standard().lastWriteError().contains(path),
             qPrintable(Defaults::standard().lastWriteError()));
    QVERIFY2(Defaults::standard().lastWriteError().contains(QLatin1String("cannot be read")),
             qPrintable(Defaults::standard().lastWriteError()));
    QCOMPARE(modeOf(path), mode_t(0));
    QCOMPARE(readFile(path), bytes);
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files),
             QStringList());
    QCOMPARE(log.lines.size(), 1);
    QVERIFY2(log.lines.first().contains(QLatin1String("in memory")), qPrintable(log.lines.first()));
}

void tst_Defaults::fileThatCannotBeMovedIsNeverWrittenOver()
{
    test::TempHome home;
    const QString path = standardFile();
    const QByteArray bytes("not json at all");
    writeFile(path, bytes);
    const QString folder = QFileInfo(path).absolutePath();
    // A folder the user may read but not change: the bad file can be read, not moved aside.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    SettingsLog log;
    {
        ModesObeyed modes;
        Defaults::reopenAll();
    }
    QVERIFY(QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(Defaults::standard().inMemoryOnly());
    Defaults::standard().setValue(QStringLiteral("x"), 2);
    QVERIFY(!Defaults::standard().sync());
    QVERIFY2(Defaults::standard().lastWriteError().contains(QLatin1String("could not be moved aside")),
             qPrintable(Defaults::standard().lastWriteError()));
    QCOMPARE(readFile(path), bytes);
    QCOMPARE(log.lines.size(), 1);
    QVERIFY2(log.lines.first().contains(QLatin1String("could not be moved")), qPrintable(log.lines.first()));
}

void tst_Defaults::filesAreTheOwnersAlone()
{
    test::TempHome home;
    // An older copy of the file was readable by everyone; the next write makes it the owner's alone.
    writeFile(standardFile(), "{}");
    QVERIFY(QFile::setPermissions(standardFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup | QFileDevice::ReadOther));
    Defaults::reopenAll();
    Defaults::standard().setValue(QStringLiteral("a"), 1);
    QVERIFY(Defaults::standard().sync());
    Defaults::suite(QStringLiteral("com.kestrano.other")).setValue(QStringLiteral("b"), 2);
    QVERIFY(Defaults::suite(QStringLiteral("com.kestrano.other")).sync());
    for (const QString &path : {Defaults::standard().filePath(),
                                Defaults::suite(QStringLiteral("com.kestrano.other")).filePath()}) {
        QCOMPARE(modeOf(path), mode_t(0600));
    }
}

static int writerMain()
{
    auto &d = Defaults::standard();
    QString big(200000, QLatin1Char('x'));
    for (qint64 i = 0;; ++i) {
        d.setValue(QStringLiteral("big"), big + QString::number(i));
        d.sync();
    }
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--writer") == 0) return writerMain();
    QCoreApplication app(argc, argv);
    tst_Defaults t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_Defaults.moc"
