#include "support/FakeBrowser.h"

#include "platform/DesktopOpener.h"

#include <QFile>

namespace tessel::test {

namespace {
// Short enough for a late failure to come soon, long enough for a quick launcher to end before it.
constexpr int fakeSettleMs = 300;
} // namespace

FakeBrowser::FakeBrowser(Ending ending)
    : m_log(m_dir.filePath(QStringLiteral("opened.txt"))),
      m_script(m_dir.filePath(QStringLiteral("xdg-open")))
{
    setEnding(ending);
    DesktopOpener::shared().setProgramForTesting(m_script);
    DesktopOpener::shared().setSettleMsForTesting(fakeSettleMs);
}

FakeBrowser::~FakeBrowser()
{
    DesktopOpener::shared().setProgramForTesting({});
    DesktopOpener::shared().setSettleMsForTesting(DesktopOpener::settleMs);
}

void FakeBrowser::setEnding(Ending ending)
{
    QByteArray end;
    switch (ending) {
    case Ending::opens:
        end = "exit 0";
        break;
    case Ending::failsAtOnce:
        end = "exit 3";
        break;
    case Ending::failsLate:
        // Well past the settle time, so the opener has first answered that it opened.
        end = "sleep 1\nexit 3";
        break;
    }
    // Written aside and renamed, so a launch already running never reads half a script.
    const QString next = m_script + QStringLiteral(".new");
    QFile file(next);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the stand-in launcher");
    file.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(m_log) + "'\n" + end + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::remove(m_script);
    QFile::rename(next, m_script);
}

QList<QUrl> FakeBrowser::opened() const
{
    QList<QUrl> urls;
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly)) return urls;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.isEmpty()) urls << QUrl::fromEncoded(line);
    }
    return urls;
}

void FakeBrowser::clear()
{
    QFile::remove(m_log);
}

} // namespace tessel::test
