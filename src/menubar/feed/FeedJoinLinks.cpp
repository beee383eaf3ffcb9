/*
 * Remembers the rules' verdict under each event's exact text, so only new or changed events reach
 * the script engine. Each use stamps the entry with the current read's number, by which readDone
 * picks what to drop.
 */
#include "menubar/feed/FeedJoinLinks.h"

#include "engine/AlertEngine.h"

#include <QJsonDocument>

namespace tessel::menubar {

FeedJoinLinks &FeedJoinLinks::shared()
{
    // Never torn down: nothing of it may run after the application object is gone.
    static auto *links = new FeedJoinLinks();
    return *links;
}

std::optional<JoinLink> FeedJoinLinks::of(const QJsonObject &event)
{
    const QByteArray text = QJsonDocument(event).toJson(QJsonDocument::Compact);
    const auto found = m_links.find(text);
    if (found != m_links.end()) {
        found->read = m_read;
        return found->join;
    }
    ++m_judged;
    const std::optional<JoinLink> join = AlertEngine::sharedForLinks().joinOf(event);
    m_links.insert(text, Entry{join, m_read});
    return join;
}

void FeedJoinLinks::readDone()
{
    for (auto it = m_links.begin(); it != m_links.end();) {
        // Closing read 5 keeps stamps 5 and 4; stamp 3 goes, as 3 + 1 < 5.
        if (it->read + 1 < m_read)
            it = m_links.erase(it);
        else
            ++it;
    }
    ++m_read;
}

} // namespace tessel::menubar
