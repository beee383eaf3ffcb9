#pragma once

#include "engine/JoinLink.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>

#include <optional>

namespace tessel::menubar {

// The join links of the feed's events, as the rules find them, judged once for each event as the
// service wrote it. Every read brings the whole window back, nearly all of it as it was; judging each
// event again in the script engine made a read of a crowded feed cost a second of the main thread.
// An event whose text changed in any way is judged afresh, so the answer is always the rules' own.
// What no event of the last two reads asked about is let go.
//
// One process-wide instance, made on first use. Main thread, as the rules' link engine is.
class FeedJoinLinks
{
public:
    [[nodiscard]] static FeedJoinLinks &shared();

    // The join link of one event object (`AlertEngine::joinOf` through the links engine).
    [[nodiscard]] std::optional<JoinLink> of(const QJsonObject &event);
    // Ends one read: the links neither it nor the read before it asked about are let go.
    void readDone();
    // How many events the rules have judged since the start.
    [[nodiscard]] qint64 judged() const { return m_judged; }
    // How many links are kept.
    [[nodiscard]] qsizetype size() const { return m_links.size(); }

private:
    struct Entry
    {
        std::optional<JoinLink> join;
        quint64 read = 0;
    };
    // By the event's compact JSON text, the very text the rules are handed.
    QHash<QByteArray, Entry> m_links;
    quint64 m_read = 0;
    qint64 m_judged = 0;
};

} // namespace tessel::menubar
