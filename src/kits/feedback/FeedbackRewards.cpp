/*
 * Supplies the rewards copy, either from fixed texts or from the service's JSON. Decoding is all
 * or nothing: the fields are first read into optionals by two strict helpers, and a Rewards is put
 * together only once every one of them holds a value, so a caller never sees a half-filled one.
 */
#include "kits/feedback/FeedbackRewards.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tessel::Feedback {

namespace {
// A missing key, a null or a number gives none; an empty string counts as present.
std::optional<QString> rewardsText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// A JSON number that is a whole number.
std::optional<qint64> rewardsInteger(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // QJsonValue hands out numbers as doubles, so 10 and 10.0 both pass as 10, while 10.5 differs
    // from its truncation and gives none.
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    return qint64(number);
}
} // namespace

Rewards Rewards::builtin()
{
    Rewards rewards;
    rewards.base_usd = 10;
    rewards.max_usd = 50;
    rewards.source = QStringLiteral("builtin");
    rewards.copy.settings_line = QStringLiteral(
        "Confirmed bugs and ideas we build earn $10 in Kestrano Cash, good toward any Kestrano purchase.");
    rewards.copy.sheet_line = QStringLiteral(
        "Share an idea we build, or catch a bug we confirm, and $10 in Kestrano Cash lands in your "
        "account. A fully specced idea or a detailed walkthrough earns up to $50.");
    // Ends in "lands at", as does the idea text: the sentence is complete only with a destination
    // after it.
    rewards.copy.confirm_bug = QStringLiteral(
        "We triage every report. If this bug is confirmed, $10 or more in Kestrano Cash lands at");
    rewards.copy.confirm_idea =
        QStringLiteral("We read every idea. If we build it, $10 or more in Kestrano Cash lands at");
    return rewards;
}

std::optional<Rewards> Rewards::decode(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Bytes that do not parse give a null document, so this one test turns away broken JSON, empty
    // input and a top-level array.
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const auto baseUsd = rewardsInteger(object, QStringLiteral("base_usd"));
    const auto maxUsd = rewardsInteger(object, QStringLiteral("max_usd"));
    const auto source = rewardsText(object, QStringLiteral("source"));
    const QJsonValue copyValue = object.value(QStringLiteral("copy"));
    if (!baseUsd || !maxUsd || !source || !copyValue.isObject()) return std::nullopt;
    const QJsonObject copy = copyValue.toObject();
    const auto settingsLine = rewardsText(copy, QStringLiteral("settings_line"));
    const auto sheetLine = rewardsText(copy, QStringLiteral("sheet_line"));
    const auto confirmBug = rewardsText(copy, QStringLiteral("confirm_bug"));
    const auto confirmIdea = rewardsText(copy, QStringLiteral("confirm_idea"));
    if (!settingsLine || !sheetLine || !confirmBug || !confirmIdea) return std::nullopt;
    // Filled by position, so the order must match the declarations in Rewards and Copy. The four
    // texts share one type, and swapping two would still compile.
    return Rewards{*baseUsd, *maxUsd, *source, {*settingsLine, *sheetLine, *confirmBug, *confirmIdea}};
}

} // namespace tessel::Feedback
