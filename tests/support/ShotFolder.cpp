/*
 * Settles the picture folder once, in the constructor, and creates it there, parents included;
 * `file` only joins names to it.
 */
#include "support/ShotFolder.h"

#include <QDir>

namespace tessel::test {

ShotFolder::ShotFolder(const QString &name)
{
    const QString kept = qEnvironmentVariable("TESSEL_SHOT_DIR");
    m_path = kept.isEmpty() ? m_temporary.path() : QDir(kept).filePath(name);
    QDir().mkpath(m_path);
}

QString ShotFolder::file(const QString &fileName) const
{
    return QDir(m_path).filePath(fileName);
}

} // namespace tessel::test
