// The state half of CalendarStore: creation, access, change notices and settings.
#include "calendar/store/CalendarStore.h"

#include "calendar/look/CalendarColors.h"
#include "calendar/store/CloudFill.h"
#include "calendar/rules/CombineIdentical.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/FixtureCalendar.h"
#include "calendar/rules/LayerOverrides.h"
#include "calendar/store/MappingSeam.h"
#include "calendar/rules/WorkingLocation.h"
#include "kits/diagnostics/Usage.h"
#include "kits/feedback/CalendarRecords.h"
#include "kits/feedback/Feedback.h"
#include "platform/Defaults.h"
#include "platform/NetworkPath.h"

#include <mutex>

namespace tessel::calendar {

namespace {

QSet<QString> storeHiddenStored()
{
    QSet<QString> out;
    for (const QVariant &v : Defaults::standard()
                                 .arrayValue(QString::fromLatin1(CalendarStore::hiddenKey))
                                 .value_or(QVariantList{}))
        if (v.typeId() == QMetaType::QString) out.insert(v.toString());
    return out;
}

bool storeDeclinedStored()
{
    return Defaults::standard().boolOr(QString::fromLatin1(CalendarStore::declinedKey), false);
}

CalendarStore::Access storeAccessFrom(EventStore::Access a)
{
    switch (a) {
    case EventStore::Access::notDetermined:
        return CalendarStore::Access::notDetermined;
    case EventStore::Access::restricted:
        return CalendarStore::Access::restricted;
    case EventStore::Access::fullAccess:
        return CalendarStore::Access::full;
    case EventStore::Access::writeOnly:
        return CalendarStore::Access::writeOnly;
    case EventStore::Access::denied:
        return CalendarStore::Access::denied;
    }
    return CalendarStore::Access::denied;
}

} // namespace

void CalendarStore::installMappingSeam()
{
    static std::once_flag once;
    std::call_once(once, [] {
        MappingSeam seam;
        seam.isMeetingLink = [](const QString &text) { return AttendanceLayers::isMeetingLink(text); };
        seam.readAll = [](const QList<AttendanceLayers::Input> &inputs,
                          const AttendanceLayers::Owner &owner) {
            return AttendanceLayers::readAll(inputs, owner, LayerOverrides::all());
        };
        MappingSeam::set(seam);
    });
}

CalendarStore::CalendarStore(QObject *parent) : CalendarStore(Setup{}, parent) {}

CalendarStore::CalendarStore(const Setup &setup, QObject *parent) : CalendarSource(parent)
{
    installMappingSeam();
    if (setup.events)
        m_events = std::shared_ptr<EventStore>(setup.events, [](EventStore *) {});
    else
        // Fetches still running on the worker hold it; it goes on the main thread after the last.
        m_events = std::shared_ptr<EventStore>(new EventStore, [](EventStore *e) { e->deleteLater(); });
    m_cloud = setup.cloud ? setup.cloud : &CloudFill::shared();
    m_now = setup.now ? setup.now : [] { return QDateTime::currentDateTime(); };

    m_combineSeen = CombineIdentical::on();
    m_workingSeen = WorkingLocation::shown();
    m_colorsSeen = CalendarColors::overrides();

    const QDate today = now().toLocalTime().date();
    m_windowStart = today.addDays(-14).startOfDay();
    m_windowEnd = today.addDays(75).startOfDay();
    if (setup.window) {
        m_windowStart = setup.window->first;
        m_windowEnd = setup.window->second;
    }

    m_hidden = storeHiddenStored();
    m_showDeclined = storeDeclinedStored();

    m_pending.setSingleShot(true);
    m_pending.setTimerType(Qt::PreciseTimer);
    m_pending.setInterval(debounceMs);
    connect(&m_pending, &QTimer::timeout, this, [this] {
        ++m_syncCount;
        emit syncCountChanged();
        reload(false);
    });
    connect(m_events.get(), &EventStore::changed, this, &CalendarStore::storeChanged);

    m_network = setup.network ? setup.network : NetworkPath::system(this);
    setOffline(!m_network->satisfied());
    connect(m_network, &NetworkPath::satisfiedChanged, this,
            [this](bool satisfied) { setOffline(!satisfied); });

    readAccess();
}

CalendarStore::~CalendarStore() = default;

QString CalendarStore::rawValue(Access access)
{
    switch (access) {
    case Access::notDetermined:
        return QStringLiteral("notDetermined");
    case Access::denied:
        return QStringLiteral("denied");
    case Access::restricted:
        return QStringLiteral("restricted");
    case Access::writeOnly:
        return QStringLiteral("writeOnly");
    case Access::full:
        return QStringLiteral("full");
    }
    return {};
}

std::optional<CalendarStore::Access> CalendarStore::accessFromRaw(const QString &raw)
{
    for (Access a :
         {Access::notDetermined, Access::denied, Access::restricted, Access::writeOnly, Access::full})
        if (rawValue(a) == raw) return a;
    return std::nullopt;
}

QDateTime CalendarStore::now() const
{
    return m_now();
}

QList<CalendarRef> CalendarStore::visibleCalendars() const
{
    QList<CalendarRef> out;
    for (const CalendarRef &c : m_calendars)
        if (!m_hidden.contains(c.id)) out.append(c);
    return out;
}

StoreFacts CalendarStore::diagnosticsFacts() const
{
    StoreFacts facts;
    facts.access = rawValue(m_access);
    QSet<QString> accounts;
    for (const CalendarRef &c : m_calendars)
        if (!c.sourceTitle.isEmpty()) accounts.insert(c.sourceTitle);
    facts.accounts = int(accounts.size());
    facts.calendars = int(m_calendars.size());
    facts.hidden = int(m_hidden.size());
    facts.occurrences = int(m_occurrences.size());
    facts.windowStart = m_windowStart;
    facts.windowEnd = m_windowEnd;
    facts.syncCount = int(m_syncCount);
    facts.lastSync = m_lastSync;
    facts.offline = m_offline;
    facts.lastError = m_lastError;
    return facts;
}

void CalendarStore::setAccess(Access access)
{
    if (m_access == access) return;
    m_access = access;
    emit accessChanged();
}

void CalendarStore::setCalendarList(const QList<CalendarRef> &calendars)
{
    if (m_calendars == calendars) return;
    m_calendars = calendars;
    emit calendarsChanged();
}

void CalendarStore::setOccurrences(const QList<Occurrence> &occurrences)
{
    if (m_occurrences == occurrences) return;
    m_occurrences = occurrences;
    emit occurrencesChanged();
}

void CalendarStore::setWindow(const QDateTime &start, const QDateTime &end)
{
    if (m_windowStart != start) {
        m_windowStart = start;
        emit windowStartChanged();
    }
    if (m_windowEnd != end) {
        m_windowEnd = end;
        emit windowEndChanged();
    }
}

void CalendarStore::setLoaded(bool loaded)
{
    if (m_loaded == loaded) return;
    m_loaded = loaded;
    emit loadedChanged();
}

void CalendarStore::setLoadedRange(const std::optional<Range> &range)
{
    if (m_loadedRange == range) return;
    m_loadedRange = range;
    emit loadedRangeChanged();
}

void CalendarStore::bumpLoadCount()
{
    ++m_loadCount;
    emit loadCountChanged();
}

void CalendarStore::setDots(const Dots &dots)
{
    if (m_dots == dots) return;
    m_dots = dots;
    emit dotsChanged();
}

void CalendarStore::setOffline(bool offline)
{
    if (m_offline == offline) return;
    m_offline = offline;
    emit offlineChanged();
}

void CalendarStore::readAccess()
{
    if (FixtureCalendar::on()) {
        const bool wasLoaded = m_loaded;
        setAccess(Access::full);
        if (m_calendars.isEmpty()) setCalendarList(FixtureCalendar::calendars());
        if (!wasLoaded) reload(false);
        return;
    }
    const Access old = m_access;
    setAccess(storeAccessFrom(m_events->authorizationStatus()));
    if (m_access != old) {
        if (m_access == Access::denied)
            CalendarRecords::accessRefused(QStringLiteral("calendar_denied"));
        else if (m_access == Access::restricted)
            CalendarRecords::accessRefused(QStringLiteral("calendar_restricted"));
        else if (m_access == Access::writeOnly)
            CalendarRecords::accessRefused(QStringLiteral("calendar_write_only"));
    }
    if (m_access == Access::full) {
        if (old == Access::full && m_loaded) return;
        reload(true);
        return;
    }
    setCalendarList({});
    setOccurrences({});
    setDots({});
    setLoaded(false);
    setLoadedRange(std::nullopt);
}

void CalendarStore::requestAccess()
{
    if (const auto error = m_events->requestAccess()) {
        m_lastError = *error;
        emit lastErrorChanged();
        Feedback::failed(recordFeatureText(RecordFeature::permission), std::nullopt,
                         Feedback::Error{QStringLiteral("EventStore"), 1, *error},
                         QStringLiteral("permission_denied"));
    }
    Usage::record(Usage::Feature::accessAsked);
    readAccess();
}

void CalendarStore::storeChanged()
{
    // Restarting the single-shot timer is the cancel-and-rearm of a burst: one reload, 0.35 s after
    // the last notice.
    m_pending.start();
}

void CalendarStore::setHidden(const QSet<QString> &ids)
{
    const bool changed = m_hidden != ids;
    m_hidden = ids;
    if (changed) emit hiddenChanged();
    QVariantList stored;
    for (const QString &id : ids)
        stored.append(id);
    Defaults::standard().setValue(QString::fromLatin1(hiddenKey), stored);
    quickApply();
    reload(false);
}

void CalendarStore::setShowDeclined(bool on)
{
    if (m_showDeclined != on) {
        m_showDeclined = on;
        emit showDeclinedChanged();
    }
    Defaults::standard().setValue(QString::fromLatin1(declinedKey), on);
    reload(false);
}

void CalendarStore::syncPrefs()
{
    if (const bool d = storeDeclinedStored(); d != m_showDeclined) setShowDeclined(d);
    if (const QSet<QString> h = storeHiddenStored(); h != m_hidden) setHidden(h);
    if (const bool combine = CombineIdentical::on(); combine != m_combineSeen) {
        m_combineSeen = combine;
        reload(false);
    }
    if (const bool working = WorkingLocation::shown(); working != m_workingSeen) {
        m_workingSeen = working;
        reload(false);
    }
    if (const auto colors = CalendarColors::overrides(); colors != m_colorsSeen) {
        m_colorsSeen = colors;
        reload(false);
    }
}

} // namespace tessel::calendar
