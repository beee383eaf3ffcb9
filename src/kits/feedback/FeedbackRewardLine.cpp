/*
 * A label that pulls its text and colour: reload() takes the settings line from the rewards store,
 * and applyInk() puts the resolved colour into the palette. Both run at construction; later, a
 * change of the stored copy or a show event calls reload(), and a change of appearance calls
 * applyInk().
 */
#include "kits/feedback/FeedbackRewardLine.h"

#include "kits/feedback/FeedbackConfiguration.h"
#include "kits/feedback/FeedbackRewardsStore.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"

namespace tessel {

namespace {
// The caption size against the body size of the system's text styles.
constexpr double rewardLineCaptionScale = 10.0 / 13.0;
} // namespace

FeedbackRewardLine::FeedbackRewardLine(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * rewardLineCaptionScale);
    setFont(caption);
    connect(&Appearance::shared(), &Appearance::changed, this, &FeedbackRewardLine::applyInk);
    // The key is worked out at every change, not captured, so it follows the app key of the
    // configuration then current.
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &key) {
        if (key == FeedbackRewardsStore::key(FeedbackConfiguration::current().appKey)) reload();
    });
    reload();
    applyInk();
}

FeedbackRewardLine::FeedbackRewardLine(const QColor &ink, QWidget *parent) : FeedbackRewardLine(parent)
{
    setInk(ink);
}

void FeedbackRewardLine::setInk(const std::optional<QColor> &ink)
{
    m_ink = ink;
    applyInk();
}

QColor FeedbackRewardLine::resolvedInk() const
{
    if (m_ink) return *m_ink;
    QColor primary = Appearance::shared().labelColor();
    // Replaces the alpha of the label colour; it does not multiply it.
    primary.setAlphaF(float(defaultInkOpacity));
    return primary;
}

void FeedbackRewardLine::showEvent(QShowEvent *event)
{
    reload();
    QLabel::showEvent(event);
}

void FeedbackRewardLine::reload()
{
    setText(FeedbackRewardsStore::current().copy.settings_line);
}

void FeedbackRewardLine::applyInk()
{
    // Edits a copy of the palette so the other roles stay as they are.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, resolvedInk());
    setPalette(colours);
}

} // namespace tessel
