/*
 * Shows the alert settings in two groups and passes each change on to its owner. Switches for this
 * computer write to the app state, and some also tell the alert controller; account rules go
 * through save(), which hands one key to the feed, counts the change and runs an alert pass.
 * rebuild() reads the rules as one loosely typed map through the static readers, which replace
 * missing or mistyped values with defaults. Change signals from the feed and the state schedule
 * another rebuild, so the controls follow changes made elsewhere too.
 */
#include "menubar/settings/AlertsPage.h"

#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/Card.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/Segments.h"
#include "menubar/presence/AppState.h"
#include "platform/Clock.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tessel::menubar {

namespace {
bool alertsPageIsNumber(const QVariant &v)
{
    // Tests the stored type, not whether the value could be converted: the text "5" is no number
    // here, though QVariant would convert it.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool alertsPageIsInteger(const QVariant &v)
{
    // Floating types are left out on purpose of the test, so a value such as 7.5 is never cut to 7
    // by toLongLong().
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

GoldSwitch *alertsPageSwitch(bool on, QObject *context, std::function<void(bool)> changed)
{
    auto *toggle = new GoldSwitch(on);
    // Connected after the switch was built with its starting value, so drawing the page does not
    // count as a flip and saves nothing. The context object ends the connection when it is
    // destroyed.
    QObject::connect(toggle, &QAbstractButton::toggled, context, [changed](bool value) { changed(value); });
    return toggle;
}
} // namespace

double AlertsPage::lead(const QVariantMap &p)
{
    const QVariant v = p.value(QStringLiteral("lead"));
    // Accepts whole and fractional types alike: an integer 5 reads as 5.0, while a missing key or
    // text gives 2.5, which is one of the choices offered below.
    return alertsPageIsNumber(v) ? v.toDouble() : 2.5;
}

QString AlertsPage::scope(const QVariantMap &p)
{
    const QVariant v = p.value(QStringLiteral("scope"));
    // Just the type is checked, not the word: an unknown text is returned unchanged and need not
    // match a choice in the picker.
    return v.typeId() == QMetaType::QString ? v.toString() : QStringLiteral("smart");
}

qint64 AlertsPage::snooze(const QVariantMap &p)
{
    const QVariant v = p.value(QStringLiteral("snooze"));
    // Stricter than lead(): a value held as a double gives 5, even if it is whole.
    return alertsPageIsInteger(v) ? v.toLongLong() : 5;
}

bool AlertsPage::b(const QVariantMap &p, const QString &key, bool fallback)
{
    const QVariant v = p.value(key);
    // No truthiness is applied: a stored 0 or "false" is not a bool, so the fallback is returned.
    return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
}

QStringList AlertsPage::calendarsOff(const QVariantMap &p)
{
    const QVariant v = p.value(QStringLiteral("calendarsOff"));
    // The list may be held as a string list or as a list of variants, so both forms are read;
    // another type counts as no calendar switched off.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList();
    if (v.typeId() != QMetaType::QVariantList) return {};
    QStringList out;
    for (const QVariant &item : v.toList()) {
        // One entry that is not text discards the whole list, including the entries already read,
        // so a half-read list is never returned.
        if (item.typeId() != QMetaType::QString) return {};
        out.append(item.toString());
    }
    return out;
}

QStringList AlertsPage::flipped(const QStringList &off, const QString &id, bool on)
{
    // Works on a copy and removes duplicates as well. With off = [a, b, a], switching a on gives
    // [b], and switching it off gives [b, a], so the id is in the list at most once afterwards.
    QStringList out = off;
    out.removeAll(id);
    if (!on) out.append(id);
    return out;
}

AlertsPage::AlertsPage(AppState &state, CalendarFeed &feed, QWidget *parent)
    : QWidget(parent), m_state(state), m_feed(feed), m_page(this, [this] { rebuild(); })
{
    // Both loops rely on the listed signals having the same signature. The page is the context
    // object, so these connections end with it, while the feed and the state may live on.
    for (auto signal : {&CalendarFeed::alertPrefsChanged, &CalendarFeed::calendarsChanged})
        connect(&m_feed, signal, this, [this] { m_page.schedule(); });
    for (auto signal : {&AppState::macOnChanged, &AppState::alertStyleChanged, &AppState::quietOnCallChanged,
                        &AppState::zoomInAppChanged})
        connect(&m_state, signal, this, [this] { m_page.schedule(); });
    rebuild();
}

void AlertsPage::save(const QString &key, const QVariant &value)
{
    // Sends a map with the one changed key, not the full set of rules. The alert pass comes last,
    // after the feed has been given the new value, and takes its time in UTC.
    m_feed.saveAlertPrefs({{key, value}});
    Stats::record(QStringLiteral("rules.change"));
    AlertController::shared().tick(Clock::now().toUTC());
}

void AlertsPage::rebuild()
{
    QVBoxLayout *cards = m_page.start();
    QWidget *content = m_page.widget();
    // The lambdas below copy this pointer, so they depend on the state outliving the page's
    // controls rather than on a local variable.
    AppState *st = &m_state;

    auto *mine =
        new Card(QStringLiteral("On this computer"),
                 QStringLiteral("Alerts show over full-screen apps. Keys wake a moment after the alert "
                                "appears, so a word you are typing never snoozes it."),
                 content);
    mine->addContent(new Row(QStringLiteral("Meeting alerts on this computer"),
                             QStringLiteral("A card for meetings, a small one for reminders."), false,
                             alertsPageSwitch(m_state.macOn(), this, [st](bool on) { st->setMacOn(on); })));
    mine->addContent(new Row(
        QStringLiteral("Meeting alert"),
        QStringLiteral(
            "A card in the middle of the display you're looking at, or the whole screen on every display."),
        false,
        new Segments({{QStringLiteral("card"), QStringLiteral("Centered card")},
                      {QStringLiteral("full"), QStringLiteral("Full screen")}},
                     m_state.alertStyle(), [st](const QVariant &v) { st->setAlertStyle(v.toString()); })));
    mine->addContent(
        new Row(QStringLiteral("Quieter while you're on a call"),
                QStringLiteral("While another app is using the microphone, alerts come as the small card."),
                false, alertsPageSwitch(m_state.quietOnCall(), this, [st](bool on) {
                    // The choice goes to two places: the state, which this page reads when it
                    // draws the switch, and the controller, which is told separately. Dropping
                    // either call would let the two differ.
                    st->setQuietOnCall(on);
                    AlertController::setQuietOnCall(on);
                })));
    mine->addContent(new Row(QStringLiteral("Open Zoom links in the Zoom app"),
                             QStringLiteral("Skips the browser page when Zoom is installed."), false,
                             alertsPageSwitch(m_state.zoomInApp(), this, [st](bool on) {
                                 // Follows the same pattern as the quiet switch: state first, then
                                 // the controller.
                                 st->setZoomInApp(on);
                                 AlertController::setOpenZoomInApp(on);
                             })));
    mine->addContent(new Row(QStringLiteral("See what it looks like"), std::nullopt, true,
                             new GoldButton(QStringLiteral("Show a test alert"), false,
                                            [] { AlertController::shared().showTest(); })));
    cards->addWidget(mine);

    // One reading of the rules serves both cards below, so their rows show the same moment even if
    // the feed changes later.
    const QVariantMap p = m_feed.alertPrefs();
    auto *rules =
        new Card(QStringLiteral("Your alert rules"),
                 QStringLiteral("Shared with Tessel Calendar on the web, so every device alerts the same "
                                "way. All-day events and other people's plans never alert. Tiveris decides "
                                "which events without guests or a call link deserve the full screen."),
                 content);
    // Builds a picker bound to one rule. The key is captured by value because the lambda runs long
    // after this call has returned.
    auto segments = [this](const QString &key, const QList<Segments::Option> &options,
                           const QVariant &selected) {
        return new Segments(options, selected, [this, key](const QVariant &v) { save(key, v); });
    };
    // The choices are written as doubles, the type lead() returns, so the selected value and the
    // options compare as like with like.
    rules->addContent(new Row(QStringLiteral("Alert me"), std::nullopt, false,
                              segments(QStringLiteral("lead"),
                                       {{0.0, QStringLiteral("At start")},
                                        {1.0, QStringLiteral("1 min")},
                                        {2.0, QStringLiteral("2 min")},
                                        {2.5, QStringLiteral("2\u00BD min")},
                                        {5.0, QStringLiteral("5 min")},
                                        {10.0, QStringLiteral("10 min")}},
                                       lead(p))));
    rules->addContent(new Row(QStringLiteral("Full screen for"), std::nullopt, false,
                              segments(QStringLiteral("scope"),
                                       {{QStringLiteral("smart"), QStringLiteral("Meetings")},
                                        {QStringLiteral("calls"), QStringLiteral("Call links")},
                                        {QStringLiteral("all"), QStringLiteral("Everything")}},
                                       scope(p))));
    // The qint64 casts match the return type of snooze(). They also keep a picked value acceptable
    // to alertsPageIsInteger() when it is read back.
    rules->addContent(new Row(QStringLiteral("Snooze for"), std::nullopt, false,
                              segments(QStringLiteral("snooze"),
                                       {{qint64(1), QStringLiteral("1 min")},
                                        {qint64(5), QStringLiteral("5 min")},
                                        {qint64(10), QStringLiteral("10 min")}},
                                       snooze(p))));
    const struct
    {
        const char *label;
        const char *key;
    } switches[] = {{"Play a soft chime", "chime"},
                    {"Skip events I declined", "skipDeclined"},
                    {"Skip events shown as free", "skipFree"},
                    {"Skip focus and hold blocks", "skipFocus"}};
    // The bound and the last-row test i == 3 both follow the length of the table above; adding a
    // switch means changing both. Each of these rules counts as on when its key is missing.
    for (int i = 0; i < 4; ++i) {
        const QString key = QString::fromLatin1(switches[i].key);
        rules->addContent(
            new Row(QString::fromLatin1(switches[i].label), std::nullopt, i == 3,
                    alertsPageSwitch(b(p, key, true), this, [this, key](bool on) { save(key, on); })));
    }
    cards->addWidget(rules);

    const QList<FeedCalendar> calendars = m_feed.calendars();
    // With no calendars the card is left out altogether, rather than shown empty.
    if (!calendars.isEmpty()) {
        auto *which = new Card(QStringLiteral("Alert for these calendars"), std::nullopt, content);
        // The rule lists the calendars that are off, so a calendar not named in it, such as a
        // newly added one, starts with its switch on.
        const QStringList off = calendarsOff(p);
        for (int i = 0; i < calendars.size(); ++i) {
            const FeedCalendar &calendar = calendars.at(i);
            // Copied out because calendar refers into a local list that is gone by the time the
            // switch is flipped.
            const QString id = calendar.id;
            which->addContent(new Row(calendar.name, std::nullopt, i == calendars.size() - 1,
                                      alertsPageSwitch(!off.contains(id), this, [this, off, id](bool on) {
                                          save(QStringLiteral("calendarsOff"), flipped(off, id, on));
                                      })));
        }
        cards->addWidget(which);
    }
    m_page.finish();
}

} // namespace tessel::menubar
