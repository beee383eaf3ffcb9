#pragma once

#include <QSet>
#include <QString>

#include <utility>

namespace tessel {

// The folders a walk down a tree has been in, by device and inode, so that a link to a folder is
// followed once and a link back up the tree ends the walk there. One walk's own value; any thread.
class FolderVisits
{
public:
    // True the first time the walk comes to `folder` (after following links) and it is a folder;
    // false for anything else, a folder it was in already, or one that cannot be looked at.
    [[nodiscard]] bool enter(const QString &folder);

private:
    QSet<std::pair<quint64, quint64>> m_seen;
};

} // namespace tessel
