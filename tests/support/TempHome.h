#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

namespace tessel::test {

// Points HOME and the XDG folders at a fresh temporary folder for the life of the object, and reopens
// every user-defaults suite there. When it goes it first waits for the usage and statistics queues
// (flushing statistics kept inside the folder) and writes pending settings inside the folder, then the
// previous environment comes back.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString home() const;
    // A path under the temporary folder, with its parent folders created.
    [[nodiscard]] QString file(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QHash<QByteArray, QByteArray> m_saved;
    QHash<QByteArray, bool> m_wasSet;
};

} // namespace tessel::test
