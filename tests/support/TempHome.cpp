#include "support/TempHome.h"

#include "kits/diagnostics/Stats.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"

#include <QDir>
#include <QFileInfo>

namespace tessel::test {

namespace {
const QList<QByteArray> homeVariables = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                         "XDG_CACHE_HOME"};
}

TempHome::TempHome()
{
    for (const QByteArray &name : homeVariables) {
        m_wasSet.insert(name, qEnvironmentVariableIsSet(name.constData()));
        m_saved.insert(name, qgetenv(name.constData()));
    }
    const QString h = home();
    QDir().mkpath(h);
    qputenv("HOME", h.toUtf8());
    qputenv("XDG_CONFIG_HOME", (h + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (h + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_STATE_HOME", (h + QStringLiteral("/.local/state")).toUtf8());
    qputenv("XDG_CACHE_HOME", (h + QStringLiteral("/.cache")).toUtf8());
    Defaults::reopenAll();
}

TempHome::~TempHome()
{
    // Work already queued writes where it was meant to, inside this folder, before the home moves back:
    // a usage count recorded during the test must not land in the home that comes back.
    Usage::waitForQueue();
    if (Stats::home().startsWith(m_dir.path() + QLatin1Char('/'))) Stats::flushNow();
    Stats::waitForQueue();
    // Settings changed during the test are written here too, not into the home that comes back.
    Defaults::reopenAll();
    for (const QByteArray &name : homeVariables) {
        if (m_wasSet.value(name))
            qputenv(name.constData(), m_saved.value(name));
        else
            qunsetenv(name.constData());
    }
    Defaults::reopenAll();
}

QString TempHome::home() const
{
    return m_dir.path() + QStringLiteral("/home");
}

QString TempHome::file(const QString &relative) const
{
    const QString full = m_dir.path() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(full).absolutePath());
    return full;
}

} // namespace tessel::test
