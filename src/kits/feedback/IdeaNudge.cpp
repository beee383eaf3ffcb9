/*
 * Decides when the prompt may appear from a few counters and times kept in the standard defaults.
 * `noteSession` and the `record` functions move those values; `eligible` reads them and changes
 * nothing. Apart from `prefix`, the public calls take one lock and then work through the unlocked
 * helpers at the top, so none of them sees another's half-finished update.
 */
#include "kits/feedback/IdeaNudge.h"

#include "kits/feedback/FeedbackConfiguration.h"
#include "platform/Defaults.h"

#include <QMutex>
#include <QMutexLocker>

namespace tessel::IdeaNudge {

namespace {
// QMutex is not recursive: a function holding this lock must use the `ideaNudge` helpers, since
// calling `shownAt` or another locking function would deadlock. `prefix` takes no lock, so the
// helpers can call it.
QMutex &ideaNudgeLock()
{
    static QMutex lock;
    return lock;
}

QString ideaNudgeKey(const QString &name)
{
    return prefix() + name;
}

double ideaNudgeNumber(const QString &name)
{
    return Defaults::standard().doubleOr(ideaNudgeKey(name), 0);
}

void ideaNudgeSet(const QString &name, const QVariant &value)
{
    Defaults::standard().setValue(ideaNudgeKey(name), value);
}

double ideaNudgeSeconds(const QDateTime &now)
{
    return double(now.toMSecsSinceEpoch()) / 1000.0;
}

QList<double> ideaNudgeShows()
{
    const std::optional<QVariantList> stored =
        Defaults::standard().arrayValue(ideaNudgeKey(QStringLiteral("shownAt")));
    if (!stored) return {};
    QList<double> times;
    for (const QVariant &entry : *stored) {
        // One entry of another type, such as a string, makes the whole list read empty, not just
        // that entry.
        const auto type = entry.typeId();
        if (type != QMetaType::Double && type != QMetaType::Int && type != QMetaType::LongLong &&
            type != QMetaType::UInt && type != QMetaType::ULongLong && type != QMetaType::Float)
            return {};
        times.append(entry.toDouble());
    }
    return times;
}

void ideaNudgeStoreShows(QList<double> times)
{
    if (times.size() > keptShows) times = times.mid(times.size() - keptShows);
    QVariantList stored;
    for (double time : times)
        stored.append(time);
    ideaNudgeSet(QStringLiteral("shownAt"), stored);
}
} // namespace

QString prefix()
{
    return QStringLiteral("kestrano.fbnudge.") + FeedbackConfiguration::current().appKey + QLatin1Char('.');
}

int noteSession(const QDateTime &now)
{
    const QMutexLocker locker(&ideaNudgeLock());
    const double t = ideaNudgeSeconds(now);
    if (ideaNudgeNumber(QStringLiteral("firstSeen")) == 0) ideaNudgeSet(QStringLiteral("firstSeen"), t);
    // `lastSession` moves only when a session is counted, so short visits don't push the next one
    // back: after one counted at 0 h, a call at 5 h adds nothing and one at 7 h counts. On first
    // use it reads 0, so the gap is huge and the count becomes 1.
    if (t - ideaNudgeNumber(QStringLiteral("lastSession")) > sessionGapSeconds) {
        ideaNudgeSet(QStringLiteral("sessions"), ideaNudgeNumber(QStringLiteral("sessions")) + 1);
        ideaNudgeSet(QStringLiteral("lastSession"), t);
    }
    return int(ideaNudgeNumber(QStringLiteral("sessions")));
}

bool eligible(const QDateTime &now)
{
    const QMutexLocker locker(&ideaNudgeLock());
    const double t = ideaNudgeSeconds(now);
    if (Defaults::standard().boolOr(ideaNudgeKey(QStringLiteral("off")), false)) return false;
    const double sessions = ideaNudgeNumber(QStringLiteral("sessions"));
    if (sessions < 3) return false;
    if (t - ideaNudgeNumber(QStringLiteral("firstSeen")) < settleSeconds) return false;
    const double lastSubmit = ideaNudgeNumber(QStringLiteral("lastSubmitAt"));
    if (lastSubmit > 0 && t - lastSubmit < afterSubmitSeconds) return false;
    const double lastDismiss = ideaNudgeNumber(QStringLiteral("lastDismissAt"));
    if (lastDismiss > 0 && t - lastDismiss < afterDismissSeconds) return false;
    QList<double> recent;
    for (double shown : ideaNudgeShows())
        if (t - shown < showWindowSeconds) recent.append(shown);
    if (recent.size() >= 3) return false;
    if (recent.isEmpty()) return true;
    // Relies on the newest show being at the end, where `recordShown` puts it.
    if (t - recent.last() < betweenShowsSeconds) return false;
    // After one show in the past year, a second needs at least 8 sessions; after two, the third
    // needs only the gap checked above. With one show 20 days ago, 5 sessions give false and 8
    // give true.
    return recent.size() == 2 || sessions >= 8;
}

QList<double> shownAt()
{
    const QMutexLocker locker(&ideaNudgeLock());
    return ideaNudgeShows();
}

void setShownAt(const QList<double> &times)
{
    const QMutexLocker locker(&ideaNudgeLock());
    ideaNudgeStoreShows(times);
}

void recordShown(const QDateTime &now)
{
    const QMutexLocker locker(&ideaNudgeLock());
    ideaNudgeStoreShows(ideaNudgeShows() << ideaNudgeSeconds(now));
}

void recordDismissal(const QDateTime &now)
{
    const QMutexLocker locker(&ideaNudgeLock());
    ideaNudgeSet(QStringLiteral("lastDismissAt"), ideaNudgeSeconds(now));
    const double dismissals = ideaNudgeNumber(QStringLiteral("dismissals")) + 1;
    ideaNudgeSet(QStringLiteral("dismissals"), dismissals);
    if (dismissals >= 3) ideaNudgeSet(QStringLiteral("off"), true);
}

void recordSubmission(const QDateTime &now)
{
    const QMutexLocker locker(&ideaNudgeLock());
    ideaNudgeSet(QStringLiteral("lastSubmitAt"), ideaNudgeSeconds(now));
    // Two dismissals before a report and one after it therefore don't add up to three.
    ideaNudgeSet(QStringLiteral("dismissals"), 0.0);
}

} // namespace tessel::IdeaNudge
