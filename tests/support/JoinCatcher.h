#pragma once

#include "menubar/kit/JoinOpener.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace tessel::test {

// Stands in for the desktop while it lives: a Join's link is caught instead of reaching a browser,
// which opens it or not as `browserOpens` says, and the notice a failed Join shows is kept as
// "title: text". What it replaced comes back when it goes; the joins of the run are forgotten when it
// comes, when it is cleared and when it goes.
class JoinCatcher
{
public:
    JoinCatcher()
        : m_savedOpener(menubar::JoinOpener::urlOpener()), m_savedNotice(menubar::JoinOpener::notice())
    {
        menubar::JoinOpener::urlOpener() = [this](const QUrl &url, const std::function<void(bool)> &done) {
            opened.append(url);
            done(browserOpens);
        };
        menubar::JoinOpener::notice() = [this](const QString &title, const QString &text) {
            notices << title + QStringLiteral(": ") + text;
        };
        menubar::JoinOpener::forgetJoins();
    }
    ~JoinCatcher()
    {
        menubar::JoinOpener::urlOpener() = m_savedOpener;
        menubar::JoinOpener::notice() = m_savedNotice;
        menubar::JoinOpener::forgetJoins();
    }
    JoinCatcher(const JoinCatcher &) = delete;
    JoinCatcher &operator=(const JoinCatcher &) = delete;

    // Back to a browser that opens, with nothing caught.
    void clear()
    {
        opened.clear();
        notices.clear();
        browserOpens = true;
        menubar::JoinOpener::forgetJoins();
    }

    QList<QUrl> opened;
    QStringList notices;
    bool browserOpens = true;

private:
    menubar::JoinOpener::UrlOpener m_savedOpener;
    std::function<void(const QString &, const QString &)> m_savedNotice;
};

} // namespace tessel::test
