#include "menubar/kit/JoinOpener.h"

#include "platform/DesktopOpener.h"
#include "platform/Platform.h"

#include <QSet>

namespace tessel::menubar::JoinOpener {

namespace {
QSet<QString> &joinedMeetings()
{
    static QSet<QString> meetings;
    return meetings;
}

// One meeting: its call's link and its start.
QString joinedKey(const JoinLink &link, const QDateTime &start)
{
    return QString::number(start.toMSecsSinceEpoch()) + QLatin1Char(' ') + link.url;
}
} // namespace

void join(const JoinLink &link, const std::optional<QUrl> &address, const QDateTime &start)
{
    if (!address) {
        notice()(QString::fromLatin1(joinFailedTitle), joinRefusedText(link));
        return;
    }
    // The launcher's answer comes later: a desktop without a browser still starts it.
    urlOpener()(*address, [url = *address, link, key = joinedKey(link, start)](bool opened) {
        if (opened) {
            joinedMeetings().insert(key);
            return;
        }
        joinedMeetings().remove(key);
        Platform::copy(url.toString());
        notice()(QString::fromLatin1(joinFailedTitle), joinUnopenedText(link));
    });
}

bool joined(const JoinLink &link, const QDateTime &start)
{
    return joinedMeetings().contains(joinedKey(link, start));
}

void forgetJoins()
{
    joinedMeetings().clear();
}

QString joinRefusedText(const JoinLink &link)
{
    return QStringLiteral("The %1 link is not a secure web address, so it was not opened.").arg(link.name);
}

QString joinUnopenedText(const JoinLink &link)
{
    return QStringLiteral("No browser opened the %1 link. It is on the clipboard: paste it into a browser "
                          "to join.")
        .arg(link.name);
}

UrlOpener &urlOpener()
{
    // xdg-open may take longer than the settle time to find that no browser is there (it tries a
    // dozen by name on a busy computer): a failure after the first answer still tells the person.
    static UrlOpener opener = [](const QUrl &url, std::function<void(bool)> done) {
        DesktopOpener::shared().open(url, &DesktopOpener::shared(), std::move(done),
                                     DesktopOpener::LateFailure::report);
    };
    return opener;
}

std::function<void(const QString &, const QString &)> &notice()
{
    static std::function<void(const QString &, const QString &)> show = [](const QString &title,
                                                                           const QString &text) {
        qWarning("%s: %s", qPrintable(title), qPrintable(text));
    };
    return show;
}

} // namespace tessel::menubar::JoinOpener
