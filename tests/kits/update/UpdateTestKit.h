#pragma once

#include "kits/update/RKUpdate.h"
#include "kits/update/RKUpdateInstallSide.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace tessel::test {

// Where the tests' fake update feed answers, and a feed answer for one version and build; the digest
// is 64 copies of `digit`, so two tests' archives can differ.
inline const QString feedPath = QStringLiteral("/tessel-calendar/appcast.json");

inline QByteArray feedAnswer(const QString &version, qint64 build, const QJsonObject &more = {},
                             QChar digit = QLatin1Char('b'))
{
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("url"), QStringLiteral("https://updates.example.com/tc.zip")},
                       {QStringLiteral("sha256"), QString(64, digit)},
                       {QStringLiteral("build"), build}};
    for (auto it = more.begin(); it != more.end(); ++it)
        object.insert(it.key(), it.value());
    return QJsonDocument(object).toJson();
}

// A feed entry with only its version and build.
inline RKUpdate::Appcast appcast(const QString &version, qint64 build)
{
    RKUpdate::Appcast entry;
    entry.version = version;
    entry.build = build;
    return entry;
}

// The update kit's world for one test: a fresh home, the kit's state, hooks and install side back to
// their defaults, its log in the home's state folder, and every system-log line kept. A stand-in
// trusted key (32 bytes that are no one's key) lets the kit start; tests that sign archives trust a
// key pair of their own instead.
class UpdateWorld
{
public:
    UpdateWorld()
    {
        RKUpdate::stopForTests();
        RKUpdate::resetHooksForTests();
        RKUpdate::resetStateForTests();
        RKUpdate::resetStoreForTests();
        RKUpdate::resetHoldsForTests();
        RKUpdate::setTrustedKeyForTests(QByteArray(32, 'k'));
        RKUpdate::forgetManifestsForTests();
        RKUpdate::setTargetBundlePath(std::nullopt);
        RKUpdate::setTargetPID(std::nullopt);
        RKUpdate::setFeedBase(QString());
        RKUpdate::setAppKey(QStringLiteral("tessel-calendar"));
        RKUpdateInstallSide::use(RKUpdateInstallSide::production());
        RKUpdate::setLogPath(Paths::stateDir() + QStringLiteral("/updater.log"));
        SystemLog::setTap([this](const QString &line) {
            QMutexLocker lock(&m_lock);
            m_systemLog.append(line);
        });
    }
    ~UpdateWorld()
    {
        // Every line is in the file before the home goes (unless the test forks: the log's worker
        // thread must not be started in a process that forks the kit).
        if (flushOnExit) RKUpdate::flushLog();
        SystemLog::setTap({});
        RKUpdate::stopForTests();
        RKUpdate::resetHoldsForTests();
        RKUpdate::setTrustedKeyForTests(std::nullopt);
        RKUpdateInstallSide::use(RKUpdateInstallSide::production());
    }
    UpdateWorld(const UpdateWorld &) = delete;
    UpdateWorld &operator=(const UpdateWorld &) = delete;

    [[nodiscard]] QString home() const { return m_home.home(); }
    bool flushOnExit = true;

    // An installed app folder ~/.local/opt/<name> with its manifest; the kit's target.
    QString installApp(const QString &version, const QString &build,
                       const QString &name = QStringLiteral("tessel-calendar"))
    {
        const QString folder = QDir::cleanPath(home() + QStringLiteral("/.local/opt/") + name);
        QDir().mkpath(folder + QStringLiteral("/bin"));
        QDir().mkpath(folder + QStringLiteral("/resources"));
        writeManifest(folder, version, build);
        RKUpdate::setTargetBundlePath(folder);
        return folder;
    }

    static void writeManifest(const QString &folder, const QString &version, const QString &build)
    {
        const QJsonObject manifest{{QStringLiteral("CFBundleShortVersionString"), version},
                                   {QStringLiteral("CFBundleVersion"), build},
                                   {QStringLiteral("CFBundleName"), QStringLiteral("Tessel Calendar")},
                                   {QStringLiteral("CFBundleExecutable"), QStringLiteral("tessel-calendar")}};
        QFile file(folder + QStringLiteral("/manifest.json"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QJsonDocument(manifest).toJson());
    }

    // The updater log's sentences, without their stamps. Without `flush` the file is read as it is
    // (a process about to fork must not start the log's worker thread).
    [[nodiscard]] QStringList logSentences(bool flush = true) const
    {
        if (flush) RKUpdate::flushLog();
        QFile file(RKUpdate::logPath());
        QStringList sentences;
        if (!file.open(QIODevice::ReadOnly)) return sentences;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const qsizetype at = line.indexOf(" app: ");
            if (at >= 0) sentences.append(QString::fromUtf8(line.mid(at + 6)));
        }
        return sentences;
    }
    [[nodiscard]] QStringList systemLog() const
    {
        QMutexLocker lock(&m_lock);
        return m_systemLog;
    }

private:
    TempHome m_home;
    mutable QMutex m_lock;
    QStringList m_systemLog;
};

} // namespace tessel::test
