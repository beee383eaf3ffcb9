#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace tessel {

// The one detector of links in free text (event places and notes): web addresses with a scheme,
// "www." hosts and bare domains followed by a path (read as "http://"), "mailto:" addresses and bare
// e-mail addresses (read as "mailto:"). Punctuation that ends a sentence and a closing bracket
// without its opening one stay outside the link. Pure; any thread.
class LinkFinder
{
public:
    struct Match
    {
        qsizetype start = 0;  // in UTF-16 units of the text
        qsizetype length = 0; // of the matched text, as written
        QUrl url;
        friend bool operator==(const Match &, const Match &) = default;
    };

    // Every link of `text`, in text order.
    [[nodiscard]] static QList<Match> find(const QString &text);
    // Only the addresses, in text order.
    [[nodiscard]] static QList<QUrl> urls(const QString &text);
};

} // namespace tessel
