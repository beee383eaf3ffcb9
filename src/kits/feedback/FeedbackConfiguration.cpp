/*
 * Creates the shared settings on the first call of `current` or `update`, starting from `initial`;
 * later calls copy that one value out or change it in place.
 */
#include "kits/feedback/FeedbackConfiguration.h"

#include "platform/AppBundle.h"
#include "platform/Guarded.h"

namespace tessel {

namespace {
Guarded<FeedbackConfiguration> &feedbackConfigurationShared()
{
    // C++ lets a single thread run this initialiser while others wait, and the bundle is read at
    // first use, not at program start.
    static Guarded<FeedbackConfiguration> shared(FeedbackConfiguration::initial());
    return shared;
}
} // namespace

QColor FeedbackConfiguration::defaultAccent()
{
    return QColor::fromRgbF(0.784f, 0.659f, 0.447f, 1.0f);
}

FeedbackConfiguration FeedbackConfiguration::initial()
{
    FeedbackConfiguration configuration;
    const QString displayName = AppBundle::displayName();
    // A bundle without a name still leaves texts something to show.
    configuration.productName = displayName.isEmpty() ? QStringLiteral("this app") : displayName;
    configuration.version = AppBundle::shortVersion();
    configuration.build = AppBundle::buildNumber();
    return configuration;
}

FeedbackConfiguration FeedbackConfiguration::current()
{
    return feedbackConfigurationShared().get();
}

void FeedbackConfiguration::update(const std::function<void(FeedbackConfiguration &)> &change)
{
    feedbackConfigurationShared().with(change);
}

} // namespace tessel
