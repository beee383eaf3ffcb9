#include "menubar/kit/JoinOpener.h"

#include "platform/DesktopOpener.h"
#include "platform/Platform.h"

namespace tessel::menubar::JoinOpener {

void join(const JoinLink &link, const std::optional<QUrl> &address)
{
    if (!address) {
        notice()(QString::fromLatin1(joinFailedTitle), joinRefusedText(link));
        return;
    }
    // The launcher's answer comes later: a desktop without a browser still starts it.
    urlOpener()(*address, [url = *address, link](bool opened) {
        if (opened) return;
        Platform::copy(url.toString());
        notice()(QString::fromLatin1(joinFailedTitle), joinUnopenedText(link));
    });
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
