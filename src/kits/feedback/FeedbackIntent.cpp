/*
 * Keeps the fixed texts of the intents in one table and turns them into QStrings on request. The
 * getters all reach their row through feedbackIntentTexts(), while fromId() goes the other way by
 * comparing ids.
 */
#include "kits/feedback/FeedbackIntent.h"

namespace tessel {

namespace {
struct FeedbackIntentTexts
{
    const char *id;
    const char *label;
    const char *shortLabel;
    const char *icon;
    const char *prompt;
    const char *noun;
};

// Rows must stand in the order of FeedbackIntent::Kind, whose value is the index: bug is 1 and
// reads the second row. A new kind needs its row at the matching place, as the lookup has no
// bounds check.
constexpr FeedbackIntentTexts feedbackIntentTable[] = {
    {"idea", "Share an idea", "Idea", "lightbulb.fill", "What would make this better for you?", "idea"},
    {"bug", "Report a bug", "Bug", "ladybug.fill", "What went wrong? What did you expect to happen instead?",
     "report"},
    {"praise", "Send feedback", "Feedback", "text.bubble.fill", "What's on your mind? We read every word.",
     "feedback"},
};

const FeedbackIntentTexts &feedbackIntentTexts(FeedbackIntent intent)
{
    return feedbackIntentTable[int(intent.kind())];
}
} // namespace

std::optional<FeedbackIntent> FeedbackIntent::fromId(const QString &id)
{
    // The comparison is case-sensitive, so "Bug" finds nothing.
    for (const FeedbackIntent intent : allCases()) {
        if (intent.id() == id) return intent;
    }
    return std::nullopt;
}

QList<FeedbackIntent> FeedbackIntent::allCases()
{
    return {idea, bug, praise};
}

QString FeedbackIntent::id() const
{
    return QString::fromLatin1(feedbackIntentTexts(*this).id);
}

QString FeedbackIntent::label() const
{
    return QString::fromUtf8(feedbackIntentTexts(*this).label);
}

QString FeedbackIntent::shortLabel() const
{
    return QString::fromUtf8(feedbackIntentTexts(*this).shortLabel);
}

QString FeedbackIntent::icon() const
{
    return QString::fromLatin1(feedbackIntentTexts(*this).icon);
}

QString FeedbackIntent::prompt() const
{
    return QString::fromUtf8(feedbackIntentTexts(*this).prompt);
}

QString FeedbackIntent::noun() const
{
    return QString::fromUtf8(feedbackIntentTexts(*this).noun);
}

} // namespace tessel
