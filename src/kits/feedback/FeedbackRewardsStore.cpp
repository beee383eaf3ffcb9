/*
 * Keeps the service's raw answer in the user defaults, one entry for each app key. refresh()
 * stores only bytes that decode, and current() decodes them again at every call, so a reader gets
 * either a complete stored copy or the built-in one.
 */
#include "kits/feedback/FeedbackRewardsStore.h"

#include "kits/feedback/FeedbackConfiguration.h"
#include "kits/feedback/FeedbackWire.h"
#include "platform/Defaults.h"

#include <QUrlQuery>

namespace tessel::FeedbackRewardsStore {

QString key(const QString &appKey)
{
    return QStringLiteral("kestrano.fb.rewards.") + appKey;
}

Feedback::Rewards current()
{
    const auto stored = Defaults::standard().dataValue(key(FeedbackConfiguration::current().appKey));
    if (stored) {
        if (auto rewards = Feedback::Rewards::decode(*stored)) return *rewards;
    }
    return Feedback::Rewards::builtin();
}

void refresh()
{
    const QString appKey = FeedbackConfiguration::current().appKey;
    if (appKey.isEmpty()) return;
    auto url = FeedbackWire::address(QStringLiteral("/rewards"));
    if (url) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("app"), appKey);
        url->setQuery(query);
    }
    FeedbackWire::send(url, QNetworkRequest(), "GET", QByteArray(), FeedbackWire::rewardsTimeoutMs,
                       [appKey](const WebAnswer &answer) {
                           if (!answer.http || answer.status != 200) return;
                           if (!Feedback::Rewards::decode(answer.body)) return;
                           // Filed under the app key captured at the request, even if the
                           // configuration has changed since. FeedbackRewardLine watches this key
                           // to reload its text.
                           Defaults::standard().setValue(key(appKey), answer.body);
                       });
}

} // namespace tessel::FeedbackRewardsStore
