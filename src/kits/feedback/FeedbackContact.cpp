/*
 * Finds the reply address in two steps: the value held in memory wins, and when that is empty the
 * stored defaults are searched key by key, with `usable` as the filter. `rememberContact` feeds
 * both places, `setContactEmail` the one in memory alone and without the filter.
 */
#include "kits/feedback/FeedbackContact.h"

#include "platform/Defaults.h"
#include "platform/Guarded.h"

namespace tessel::FeedbackContact {

namespace {
Guarded<QString> &feedbackAssignedContactEmail()
{
    static Guarded<QString> address;
    return address;
}

bool feedbackContactHasBlank(const QString &text)
{
    for (const QChar character : text) {
        if (character.isSpace()) return true;
    }
    return false;
}
} // namespace

QStringList contactEmailDefaultsKeys()
{
    return {QStringLiteral("kestrano.account.email"), QStringLiteral("kestranoAccountEmail"),
            QStringLiteral("account.email"), QStringLiteral("signedInEmail")};
}

bool usable(const QString &address)
{
    const QString trimmed = address.trimmed();
    return trimmed.contains(QLatin1Char('@')) && trimmed.contains(QLatin1Char('.')) &&
           !trimmed.startsWith(QLatin1Char('@')) && !feedbackContactHasBlank(trimmed);
}

QString resolveContactEmail(const Defaults &defaults, const std::optional<QStringList> &keys)
{
    QStringList tried = keys.value_or(QStringList());
    // An empty list from the caller stays empty and finds nothing; just a missing one brings in
    // the default keys.
    if (!keys) tried = QStringList{QString::fromLatin1(rememberedContactKey)} + contactEmailDefaultsKeys();
    for (const QString &key : tried) {
        const auto value = defaults.stringValue(key);
        if (value && usable(*value)) return value->trimmed();
    }
    return {};
}

QString contactEmail()
{
    const QString assigned = feedbackAssignedContactEmail().get();
    if (!assigned.isEmpty()) return assigned;
    return resolveContactEmail(Defaults::standard());
}

void setContactEmail(const QString &address)
{
    feedbackAssignedContactEmail().set(address);
}

void rememberContact(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (!usable(trimmed)) return;
    Defaults::standard().setValue(QString::fromLatin1(rememberedContactKey), trimmed);
    // Otherwise an address assigned earlier in this run would go on hiding the one just stored.
    feedbackAssignedContactEmail().set(trimmed);
}

} // namespace tessel::FeedbackContact
