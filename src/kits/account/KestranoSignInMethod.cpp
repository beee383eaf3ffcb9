/*
 * Maps each sign-in method to its stored text, its title and subtitle, and the query items that
 * steer the hub, and works out the order in which methods are shown. The fixed list in allCases()
 * drives both the lookup from text and the ordering, so a method left out of it could be neither
 * parsed nor shown. The functions keep no state.
 */
#include "kits/account/KestranoSignInMethod.h"

namespace tessel::KestranoSignInMethods {

QList<KestranoSignInMethod> allCases()
{
    return {KestranoSignInMethod::link, KestranoSignInMethod::google, KestranoSignInMethod::apple,
            KestranoSignInMethod::passkey, KestranoSignInMethod::password};
}

// The inverse of fromText(): changing one of these words makes a value stored under the old one
// unreadable.
QString text(KestranoSignInMethod method)
{
    switch (method) {
    case KestranoSignInMethod::link:
        return QStringLiteral("link");
    case KestranoSignInMethod::google:
        return QStringLiteral("google");
    case KestranoSignInMethod::apple:
        return QStringLiteral("apple");
    case KestranoSignInMethod::passkey:
        return QStringLiteral("passkey");
    case KestranoSignInMethod::password:
        return QStringLiteral("password");
    }
    // Reached only by a value outside the enum, since the switch names each enumerator; having no
    // default lets a compiler warn when a new one is not handled.
    return {};
}

std::optional<KestranoSignInMethod> fromText(const QString &value)
{
    for (KestranoSignInMethod method : allCases()) {
        if (text(method) == value) return method;
    }
    return std::nullopt;
}

QString title(KestranoSignInMethod method)
{
    switch (method) {
    case KestranoSignInMethod::link:
        return QStringLiteral("Email me a sign-in link");
    case KestranoSignInMethod::google:
        return QStringLiteral("Continue with Google");
    case KestranoSignInMethod::apple:
        return QStringLiteral("Continue with Apple");
    case KestranoSignInMethod::passkey:
        return QStringLiteral("Use a passkey");
    case KestranoSignInMethod::password:
        return QStringLiteral("Use a password");
    }
    return {};
}

QString subtitle(KestranoSignInMethod method)
{
    switch (method) {
    case KestranoSignInMethod::link:
        return QStringLiteral("One tap from your inbox, no password needed");
    case KestranoSignInMethod::google:
        return QStringLiteral("Use your Google account");
    case KestranoSignInMethod::apple:
        return QStringLiteral("Use your Apple Account");
    case KestranoSignInMethod::passkey:
        return QStringLiteral("A security key, no password");
    case KestranoSignInMethod::password:
        return QStringLiteral("Sign in with your email and password");
    }
    return {};
}

// Google and Apple are named as a provider, the link and the password as a door. A passkey adds no
// item, so a request for it carries no hint.
QList<QueryItem> hubHint(KestranoSignInMethod method)
{
    switch (method) {
    case KestranoSignInMethod::link:
        return {{QStringLiteral("door"), QStringLiteral("link")}};
    case KestranoSignInMethod::google:
        return {{QStringLiteral("provider"), QStringLiteral("google")}};
    case KestranoSignInMethod::apple:
        return {{QStringLiteral("provider"), QStringLiteral("apple")}};
    case KestranoSignInMethod::passkey:
        return {};
    case KestranoSignInMethod::password:
        return {{QStringLiteral("door"), QStringLiteral("password")}};
    }
    return {};
}

// With `last` apple and link, apple and password available, the loop collects link and password,
// and apple is then put in front: apple, link, password. Duplicates in `available` do no harm, as
// it is only searched.
QList<KestranoSignInMethod> ordered(std::optional<KestranoSignInMethod> last,
                                    const QList<KestranoSignInMethod> &available)
{
    QList<KestranoSignInMethod> rows;
    for (KestranoSignInMethod method : allCases()) {
        // An empty `last` differs from every method, so nothing is held back then.
        if (available.contains(method) && method != last) rows.append(method);
    }
    // A last method that is no longer offered is ignored.
    if (last && available.contains(*last)) rows.prepend(*last);
    return rows;
}

} // namespace tessel::KestranoSignInMethods
