// What the person can do with an alert (join, snooze, open, dismiss, the panel's keys), the card's
// content, and the per-alert state that the rules read back: kept in "tc-alert-state" for 48 hours
// and shared with the person's other computers through the feed's handled-alert marks.
#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/feed/CalendarFeed.h"
#include "platform/Defaults.h"
#include "platform/ServiceEndpoints.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>

#include <cmath>

namespace tessel::menubar {

namespace {
// Turns a button or key of an alert into its effects: a mark in the per-alert state, then the
// alert taken off the screen, with a link opened where the action calls for one. The callbacks
// built for a card and the key handling end in the same four action methods, so both routes leave
// the same marks. Marks are written to the defaults store as JSON at once, and a dismissal with a
// share key is also recorded with the feed. Dismissals from elsewhere enter the same map and
// trigger a new pass.
const QString actionsStateKey = QStringLiteral("tc-alert-state");
const QString actionsDismissed = QStringLiteral("dismissed");
const QString actionsSnoozeUntil = QStringLiteral("snoozeUntil");
const QString actionsMarkTime = QStringLiteral("t");
constexpr int actionsDefaultSnoozeMinutes = 5;
// "At the start" is offered only when the start is further away than this (ms).
constexpr double actionsAtStartMinimumMs = 90000;
// Opening the event snoozes the alert for two minutes.
constexpr double actionsOpenSnoozeMs = 120000;

// Checks the type first because QVariant would also convert a number or the text "true".
bool actionsIsTrue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// The entries younger than the age limit at `nowMs`; a missing or non-numeric "t" counts as 0.
QVariantMap actionsPruned(const QVariantMap &state, double nowMs)
{
    // An entry exactly at the limit is dropped. One without a usable time counts as marked in
    // 1970, so it goes too, while a time ahead of the clock gives a negative age and stays.
    QVariantMap kept;
    for (auto it = state.begin(); it != state.end(); ++it) {
        const double t = AlertController::numberOf(it.value().toMap().value(actionsMarkTime)).value_or(0);
        if (nowMs - t < AlertController::stateAgeLimitMs) kept.insert(it.key(), it.value());
    }
    return kept;
}
} // namespace

std::optional<double> AlertController::numberOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

int AlertController::snoozeMinutes() const
{
    // For example 7 or 7.0 gives 7, while 2.5, 0 or a text gives 5. The upper bound also keeps the
    // conversion to int in range.
    const std::optional<double> minutes = numberOf(rules().value(QStringLiteral("snooze")));
    // A whole number of at least one minute; anything else is the default.
    if (!minutes || *minutes != std::floor(*minutes) || *minutes < 1 || *minutes > 100000)
        return actionsDefaultSnoozeMinutes;
    return int(*minutes);
}

AlertActions AlertController::actions(const DueAlert &alert)
{
    // The callbacks can outlive the controller, so each checks this guarded pointer, which turns
    // null on destruction. Each also holds its own copy of the alert and does not depend on the
    // current one.
    QPointer<AlertController> self(this);
    AlertActions act;
    act.join = [self, alert] {
        if (self) self->join(alert);
    };
    act.snooze = [self, alert](double until) {
        if (self) self->snooze(alert, until);
    };
    act.open = [self, alert] {
        if (self) self->openEvent(alert);
    };
    act.dismiss = [self, alert] {
        if (self) self->dismiss(alert);
    };
    return act;
}

AlertCardModel AlertController::model(const DueAlert &alert, int more, double nowMs, bool primary)
{
    AlertCardModel m;
    m.countdown = m_engine->countdown(alert.startMs, nowMs);
    m.title = alert.title;
    m.span = m_engine->span(alert.startMs, alert.endMs);
    m.who = alert.whoLine;
    m.place = alert.place;
    m.calendarName = alert.calendarName;
    m.calendarColor = alert.calendarColor;
    if (alert.join) m.joinLabel = QStringLiteral("Join ") + alert.join->name;
    // The ends are absolute instants counted from nowMs, when the model is built: five minutes
    // gives nowMs + 300000.
    for (int minutes : {1, 5, 10})
        m.snoozes.append(
            AlertSnooze{QString::number(minutes) + QStringLiteral(" min"), nowMs + minutes * 60000.0});
    if (alert.startMs - nowMs > actionsAtStartMinimumMs)
        m.snoozes.append(AlertSnooze{QStringLiteral("At the start"), alert.startMs});
    m.snoozeMinutes = snoozeMinutes();
    m.more = std::max(0, more);
    // The same test as in handleKey, so the card shows keys as live exactly when they are acted
    // on, from 1500 ms after the presentation.
    m.keysLive = m_shownAt.isValid() && m_shownAt.msecsTo(now()) >= qint64(keyGrace * 1000);
    m.primary = primary;
    return m;
}

bool AlertController::handleKey(QKeyEvent *event, const DueAlert &alert)
{
    // Keys pressed while the alert appears were meant for something else.
    if (!m_shownAt.isValid() || m_shownAt.msecsTo(now()) < qint64(keyGrace * 1000)) return true;
    // Shortcuts are left to others, but only after the grace period. Shift is not in the list, so
    // a capital S still snoozes.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (alert.join) join(alert);
        return true;
    case Qt::Key_Escape:
        dismiss(alert);
        return true;
    default:
        break;
    }
    // Compares the typed text, not the key code, so it follows the keyboard layout. Any other
    // plain key is swallowed below without effect.
    if (event->text().toLower() == QStringLiteral("s"))
        snooze(alert, double(now().toMSecsSinceEpoch()) + snoozeMinutes() * 60000.0);
    return true;
}

void AlertController::open(const QUrl &url)
{
    if (m_opener)
        m_opener(url);
    else
        QDesktopServices::openUrl(url);
}

void AlertController::closeAlert()
{
    hidePanels();
    dropBanner();
    setCurrent(std::nullopt);
}

// Without a link nothing happens, not even a mark. With one the alert counts as dismissed even
// when joinURL refuses the address. The sample passes an empty share key, so it stays on this
// computer, and its link is not opened.
void AlertController::join(const DueAlert &alert)
{
    if (!alert.join) return;
    mark(alert.key, alert.isTest ? QString() : alert.share, {{actionsDismissed, true}});
    Stats::record(QStringLiteral("alert.join"), now());
    if (!alert.isTest) {
        if (const std::optional<QUrl> url = joinURL(*alert.join)) open(*url);
    }
    closeAlert();
    if (alert.isTest) clearTestEvent();
}

void AlertController::snooze(const DueAlert &alert, double until)
{
    // The empty share key keeps a snooze local to this computer.
    mark(alert.key, QString(), {{actionsSnoozeUntil, until}});
    Stats::record(QStringLiteral("alert.snooze"), now());
    // A snoozed sample stays armed, so it can come back.
    closeAlert();
}

void AlertController::openEvent(const DueAlert &alert)
{
    mark(alert.key, QString(),
         {{actionsSnoozeUntil, double(now().toMSecsSinceEpoch()) + actionsOpenSnoozeMs}});
    closeAlert();
    if (alert.isTest) {
        clearTestEvent();
        return;
    }
    // Only an https address from the event is used; anything else leads to the calendar page.
    const QString address = alert.htmlLink.startsWith(QStringLiteral("https://"))
                                ? alert.htmlLink
                                : ServiceEndpoints::web() + QStringLiteral("/calendar");
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && !url.isEmpty()) open(url);
}

void AlertController::dismiss(const DueAlert &alert)
{
    mark(alert.key, alert.isTest ? QString() : alert.share, {{actionsDismissed, true}});
    Stats::record(QStringLiteral("alert.dismiss"), now());
    closeAlert();
    if (alert.isTest) clearTestEvent();
}

// The new entry replaces the old one whole, so a snooze after a dismissal clears the dismissed
// flag. One instant serves as both the mark's time and the pruning time.
void AlertController::mark(const QString &key, const QString &share, QVariantMap entry)
{
    const QDateTime at = now();
    entry.insert(actionsMarkTime, double(at.toMSecsSinceEpoch()));
    m_state.insert(key, entry);
    saveState(m_state, at);
    if (actionsIsTrue(entry.value(actionsDismissed)) && !share.isEmpty()) feed().recordHandled(share);
}

void AlertController::mergeHandled(const QHash<QString, double> &handled)
{
    bool changed = false;
    for (auto it = handled.begin(); it != handled.end(); ++it) {
        // Skipping known dismissals means that merging the same marks again neither saves nor
        // starts another pass. A snoozed entry is overwritten by the dismissal.
        if (actionsIsTrue(m_state.value(it.key()).toMap().value(actionsDismissed))) continue;
        // Keeps the time given with the mark, so the age limit counts from then and not from the
        // merge.
        m_state.insert(it.key(), QVariantMap{{actionsDismissed, true}, {actionsMarkTime, it.value()}});
        changed = true;
    }
    if (!changed) return;
    const QDateTime at = now();
    saveState(m_state, at);
    Stats::record(QStringLiteral("alert.handledElsewhere"), at);
    tick(at);
}

QVariantMap AlertController::loadState(const QDateTime &now)
{
    const QVariant stored = Defaults::standard().value(actionsStateKey);
    if (stored.typeId() != QMetaType::QString) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8());
    if (!doc.isObject()) return {};
    const QJsonObject object = doc.object();
    // One entry that is not an object makes the whole stored state count as damaged.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!it.value().isObject()) return {};
    return actionsPruned(object.toVariantMap(), double(now.toMSecsSinceEpoch()));
}

void AlertController::saveState(const QVariantMap &state, const QDateTime &now)
{
    // Prunes only what is written; the caller's map keeps its old entries.
    Defaults::standard().setValue(actionsStateKey,
                                  AlertEngine::json(actionsPruned(state, double(now.toMSecsSinceEpoch()))));
}

} // namespace tessel::menubar
