#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tessel::test {

// Where a test writes its pictures: "$TESSEL_SHOT_DIR/<name>" when that is set, kept for a person to
// look at; otherwise a temporary folder of the test's own, removed with the object. Parallel runs
// never share a folder unless a person asked for one.
class ShotFolder
{
public:
    explicit ShotFolder(const QString &name);
    ShotFolder(const ShotFolder &) = delete;
    ShotFolder &operator=(const ShotFolder &) = delete;

    [[nodiscard]] QString path() const { return m_path; }
    // A file in the folder.
    [[nodiscard]] QString file(const QString &fileName) const;

private:
    QTemporaryDir m_temporary;
    QString m_path;
};

} // namespace tessel::test
