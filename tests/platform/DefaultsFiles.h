#pragma once

// The settings file as the settings tests read and write it, and other copies of a test program
// started beside it.

#include "platform/Defaults.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace tessel::test {

inline QString standardFile()
{
    return Paths::configHome() + QStringLiteral("/tessel-calendar/defaults.json");
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The values the suite file holds now.
inline QVariantMap fileValues(const QString &path)
{
    return Defaults::parse(readFile(path)).value_or(QVariantMap{{QStringLiteral("<unreadable>"), true}});
}

// The suite as a person's editor leaves it: `values` in the file's own form.
inline QByteArray handWritten(const QVariantMap &values)
{
    QJsonObject object;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        object.insert(it.key(), Defaults::toJson(it.value()));
    return QJsonDocument(object).toJson();
}

// Another running copy of the program: this test program again, in one of the modes its main knows.
inline QProcess *startCopy(const QStringList &arguments)
{
    auto *copy = new QProcess;
    copy->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy->start(QCoreApplication::applicationFilePath(), arguments);
    return copy;
}

// Waits for `copy` to end by itself; its exit code, or -1.
inline int copyEnded(QProcess *copy)
{
    // A copy that ended while the loop ran is already known to have finished.
    const bool ended = copy->state() == QProcess::NotRunning || copy->waitForFinished(60000);
    if (!ended) copy->kill();
    const int code = ended && copy->exitStatus() == QProcess::NormalExit ? copy->exitCode() : -1;
    delete copy;
    return code;
}

} // namespace tessel::test
