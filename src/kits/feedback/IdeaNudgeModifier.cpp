/*
 * Runs the nudge card's timeline on one host widget. The host's show event leads to `begin`, a
 * deferred start and the show timer; when that fires and the rule agrees, the card slides in and
 * the hide timer starts. Hiding the host leads to `cancel`, which stops both timers. `setVisible`
 * is the one place that changes `m_visible`, and it moves the card through `m_offstage`, which
 * `place` turns into a position.
 */
#include "kits/feedback/IdeaNudgeModifier.h"

#include "kits/feedback/FeedbackConfiguration.h"
#include "kits/feedback/FeedbackReporter.h"
#include "kits/feedback/FeedbackSheet.h"
#include "kits/feedback/IdeaNudge.h"
#include "kits/feedback/IdeaNudgeCard.h"
#include "platform/Clock.h"
#include "platform/Spring.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tessel {

IdeaNudgeModifier *feedbackIdeaNudge(QWidget *host)
{
    return new IdeaNudgeModifier(host);
}

IdeaNudgeModifier::IdeaNudgeModifier(QWidget *host) : QObject(host), m_host(host)
{
    m_card = new IdeaNudgeCard(host);
    m_card->hide();
    m_motion = new Spring(this);
    m_showTimer = new QTimer(this);
    m_showTimer->setSingleShot(true);
    // The rule is asked at the end of the wait, so a report or dismissal recorded meanwhile
    // counts. The show is recorded before the card appears and uses up one of the allowed shows
    // however it ends.
    connect(m_showTimer, &QTimer::timeout, this, [this] {
        const QDateTime now = Clock::now();
        if (!IdeaNudge::eligible(now)) return;
        IdeaNudge::recordShown(now);
        setVisible(true, true);
        m_hideTimer->start(FeedbackReporter::scaledWait(visibleMs));
    });
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, [this] { setVisible(false, true); });
    connect(m_card, &IdeaNudgeCard::shareRequested, this, [this] {
        m_hideTimer->stop();
        // Sharing records no dismissal. The card goes at once, without a slide, before the sheet
        // opens.
        setVisible(false, false);
        m_sheet = FeedbackSheet::openComposer(m_host, FeedbackIntent::idea, std::nullopt, [] {});
    });
    connect(m_card, &IdeaNudgeCard::notNowRequested, this, [this] {
        IdeaNudge::recordDismissal(Clock::now());
        m_hideTimer->stop();
        setVisible(false, true);
    });
    host->installEventFilter(this);
    // A host already on screen may send no further show event, so the timeline starts here.
    if (host->isVisible()) begin();
}

void IdeaNudgeModifier::begin()
{
    // A show event during a pending start, a wait or a showing is ignored, so it can't count a
    // session or restart the wait.
    if (m_starting || m_showTimer->isActive() || m_visible) return;
    // The timeline starts on the next turn of the event loop, after whatever showed the host: a
    // window opened by the launch sequence is counted once that sequence has configured the hub.
    m_starting = true;
    QTimer::singleShot(0, this, [this] {
        m_starting = false;
        // Checked again because the host may have been hidden since this was queued; `cancel` does
        // not clear `m_starting`.
        if (!m_host->isVisible() || m_showTimer->isActive() || m_visible) return;
        // A hub without its application key has no nudge, and no counters to keep.
        if (FeedbackConfiguration::current().appKey.isEmpty()) return;
        IdeaNudge::noteSession(Clock::now());
        m_showTimer->start(FeedbackReporter::scaledWait(showAfterMs));
    });
}

void IdeaNudgeModifier::cancel()
{
    m_showTimer->stop();
    m_hideTimer->stop();
    setVisible(false, false);
}

void IdeaNudgeModifier::setVisible(bool visible, bool animated)
{
    if (m_visible == visible) return;
    m_visible = visible;
    emit visibleChanged(visible);
    const double target = visible ? 0 : 1;
    const auto apply = [this](double offstage) {
        m_offstage = offstage;
        m_card->setOffstage(offstage);
        place();
    };
    if (visible) {
        m_card->adjustSize();
        m_card->show();
        m_card->raise();
    }
    if (!animated) {
        // A slide still under way would otherwise go on writing `m_offstage` after the jump to the
        // target.
        m_motion->stop();
        apply(target);
        m_card->setVisible(visible);
        return;
    }
    const Spring::Motion motion =
        visible ? Spring::Motion::response(0.4, 0.8) : Spring::Motion::easeOut(0.35);
    // Starts from the current offset, so a card turned back midway doesn't jump. A leaving card
    // stays shown until the motion ends, or the slide would not be seen.
    m_motion->start(m_offstage, target, motion, apply, [this, visible] {
        if (!visible) m_card->hide();
    });
}

void IdeaNudgeModifier::place()
{
    const QSize size = m_card->sizeHint().boundedTo(QSize(m_host->width() - 24, 400));
    m_card->resize(size);
    const int inset = m_bottomInset ? m_bottomInset() : 0;
    const int restingY = m_host->height() - size.height() - bottomGap - inset;
    const int travel = size.height() + bottomGap + inset;
    // With a host 600 high, a card 70 high and no inset, the card rests at 512 and travels 88, so
    // an offset of 1 puts its top at 600, just below the host's edge.
    m_card->move((m_host->width() - size.width()) / 2, restingY + int(travel * m_offstage));
    // Over the host's own bars, which it may raise again as it lays them out.
    if (m_card->isVisible()) m_card->raise();
}

bool IdeaNudgeModifier::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host) {
        switch (event->type()) {
        case QEvent::Show:
            begin();
            break;
        case QEvent::Hide:
            cancel();
            break;
        case QEvent::Resize:
            if (m_card->isVisible()) place();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessel
