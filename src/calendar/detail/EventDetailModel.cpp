#include "calendar/detail/EventDetailModel.h"

#include "calendar/detail/LinkHosts.h"
#include "calendar/detail/Zones.h"
#include "calendar/look/Format.h"
#include "calendar/understanding/EventKinds.h"
#include "platform/Defaults.h"
#include "platform/LinkFinder.h"
#include "platform/LocaleDates.h"

#include <QSet>
#include <QTimeZone>

namespace tessel::calendar {

namespace {

// Only web addresses reach the desktop's opener from the card.
bool detailIsWeb(const QUrl &url)
{
    return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
}

QString detailAbsolute(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

QString detailHostOrWhole(const QUrl &url)
{
    const QString host = url.host(QUrl::FullyEncoded);
    return host.isEmpty() ? detailAbsolute(url) : host;
}

std::optional<QUrl> detailEventUrl(const std::optional<EventRecord> &event)
{
    if (!event) return std::nullopt;
    const QString written = event->url.trimmed();
    if (written.isEmpty()) return std::nullopt;
    const QUrl url(written, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// Which text of a source or organizer is worth a line: present and not empty.
bool detailHasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

EventDetailModel::EventDetailModel(Occurrence occurrence, std::optional<EventCardPreview> preview,
                                   bool compact, const CloudFill *cloudFill)
    : m_occurrence(std::move(occurrence)), m_preview(std::move(preview)), m_compact(compact),
      m_cloudFill(cloudFill), m_extras(Zones::extras())
{
}

void EventDetailModel::changed() const
{
    if (m_onChange) m_onChange();
}

void EventDetailModel::setEvent(std::optional<EventRecord> event)
{
    m_event = std::move(event);
    changed();
}

bool EventDetailModel::zonesHidden() const
{
    return Defaults::standard().boolOr(Zones::hiddenKey(), false);
}

void EventDetailModel::setZonesHidden(bool hidden)
{
    if (zonesHidden() == hidden && Defaults::standard().contains(Zones::hiddenKey())) return;
    Defaults::standard().setValue(Zones::hiddenKey(), hidden);
    changed();
}

void EventDetailModel::setExtras(const QStringList &extras)
{
    if (m_extras == extras) return;
    m_extras = extras;
    changed();
}

void EventDetailModel::setZonesAsked(bool asked)
{
    if (m_zonesAsked == asked) return;
    m_zonesAsked = asked;
    changed();
}

std::optional<CloudFill::Row> EventDetailModel::cloud() const
{
    const CloudFill &fill = m_cloudFill ? *m_cloudFill : CloudFill::shared();
    return fill.origin(m_occurrence.title, m_occurrence.start);
}

bool EventDetailModel::isMeeting(const QUrl &url)
{
    if (!detailIsWeb(url)) return false;
    if (!url.userName().isEmpty() || !url.password().isEmpty()) return false;
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty()) return false;
    for (const LinkHosts::MeetingHost &entry : LinkHosts::meetingHosts()) {
        if (entry.host.isEmpty()) continue;
        if (host != entry.host && !host.endsWith(QLatin1Char('.') + entry.host)) continue;
        if (!entry.zoomPathsOnly) return true;
        const QString path = url.path(QUrl::FullyEncoded).toLower();
        if (path == QLatin1String("/zoom") || path.startsWith(QLatin1String("/zoom/"))) return true;
    }
    return false;
}

std::optional<QString> EventDetailModel::notes(const std::optional<CloudFill::Row> &row) const
{
    if (m_event && !m_event->notes.isEmpty()) return m_event->notes;
    if (row && row->notes) return row->notes;
    return std::nullopt;
}

std::optional<QUrl> EventDetailModel::callLink() const
{
    return callLink(cloud());
}

std::optional<QUrl> EventDetailModel::callLink(const std::optional<CloudFill::Row> &row) const
{
    if (const std::optional<QUrl> own = detailEventUrl(m_event); own && isMeeting(*own)) return own;
    if (row && row->meetLink && detailIsWeb(*row->meetLink)) return row->meetLink;
    const QString text =
        m_occurrence.location.value_or(QString()) + QLatin1Char('\n') + notes(row).value_or(QString());
    for (const QUrl &url : LinkFinder::urls(text)) {
        if (isMeeting(url)) return url;
    }
    return std::nullopt;
}

std::optional<QUrl> EventDetailModel::webLink() const
{
    return webLink(cloud());
}

std::optional<QUrl> EventDetailModel::webLink(const std::optional<CloudFill::Row> &row) const
{
    std::optional<QUrl> candidate = detailEventUrl(m_event);
    if (!candidate && row && row->htmlLink &&
        !LinkHosts::googleCalendarPageHosts().contains(row->htmlLink->host(QUrl::FullyEncoded).toLower()))
        candidate = row->htmlLink;
    if (candidate && detailIsWeb(*candidate) && !isMeeting(*candidate)) return candidate;
    return std::nullopt;
}

std::optional<QUrl> EventDetailModel::pageLink() const
{
    const std::optional<CloudFill::Row> row = cloud();
    return pageLink(row, webLink(row));
}

std::optional<QUrl> EventDetailModel::pageLink(const std::optional<CloudFill::Row> &row,
                                               const std::optional<QUrl> &web) const
{
    if (web) return web;
    const std::optional<QString> text = notes(row);
    if (!text) return std::nullopt;
    for (const QUrl &url : LinkFinder::urls(*text)) {
        if (detailIsWeb(url) && !isMeeting(url)) return url;
    }
    return std::nullopt;
}

QList<EventDetailModel::OriginLine> EventDetailModel::originLines() const
{
    const std::optional<CloudFill::Row> row = cloud();
    QList<OriginLine> lines;
    if (row && row->source) {
        const CloudFill::Source &source = *row->source;
        QString added = QStringLiteral("Added by ") + source.by;
        if (source.at) {
            added += QStringLiteral(" on ") + LocaleDates::formatSkeleton(*source.at, QStringLiteral("MMM d"),
                                                                          QTimeZone::systemTimeZone());
        }
        lines.append(
            {source.isAutomated() ? QStringLiteral("sparkles") : QStringLiteral("person"), added, {}});
        if (detailHasText(source.org)) lines.append({QStringLiteral("building.2"), *source.org, {}});
        if (detailHasText(source.why)) lines.append({QStringLiteral("text.quote"), *source.why, {}});
        if (source.from && detailIsWeb(*source.from)) {
            lines.append({QStringLiteral("link"),
                          QStringLiteral("Source · ") + detailHostOrWhole(*source.from), source.from});
        } else if (detailHasText(source.fromText)) {
            lines.append({QStringLiteral("text.bubble"), QStringLiteral("From ") + *source.fromText, {}});
        }
    }
    if (lines.isEmpty()) {
        if (m_event && m_event->organizer && !m_event->organizer->isCurrentUser) {
            const Participant &organizer = *m_event->organizer;
            QString name = organizer.name;
            if (name.isEmpty()) {
                name = organizer.url;
                name.remove(QStringLiteral("mailto:"), Qt::CaseInsensitive);
            }
            lines.append({QStringLiteral("envelope"), QStringLiteral("Invited by ") + name, {}});
        } else if (row && detailHasText(row->organizer)) {
            const QString lower = row->organizer->toLower();
            const bool calendarItself =
                lower == row->calendarId.toLower() || lower.endsWith(LinkHosts::sharedCalendarSuffix());
            if (!calendarItself)
                lines.append(
                    {QStringLiteral("envelope"), QStringLiteral("Organized by ") + *row->organizer, {}});
        }
    }

    // Links already shown elsewhere on the card are not repeated as note lines.
    const std::optional<QUrl> call = callLink(row);
    const std::optional<QUrl> web = webLink(row);
    QSet<QString> known;
    if (call) known.insert(detailAbsolute(*call));
    if (web) known.insert(detailAbsolute(*web));
    if (m_occurrence.location && EventKinds::isVirtualPlace(*m_occurrence.location) && !call) {
        if (const std::optional<QUrl> page = pageLink(row, web)) known.insert(detailAbsolute(*page));
    }
    for (const OriginLine &line : lines) {
        if (line.url) {
            known.insert(detailAbsolute(*line.url));
            break;
        }
    }

    const std::optional<QString> text = notes(row);
    if (!text) return lines;
    int noteLines = 0;
    for (const QUrl &url : LinkFinder::urls(*text)) {
        if (noteLines == 2) break;
        if (!detailIsWeb(url) || isMeeting(url) || known.contains(detailAbsolute(url))) continue;
        lines.append(
            {QStringLiteral("link"), QStringLiteral("Link in notes · ") + detailHostOrWhole(url), url});
        ++noteLines;
    }
    return lines;
}

QString EventDetailModel::when() const
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const auto day = [&](const QDateTime &moment) { return moment.toTimeZone(zone).date(); };
    const QDateTime &start = m_occurrence.start;
    const QDateTime &end = m_occurrence.end;
    if (m_occurrence.isAllDay) {
        // An end at or before the start still names the first day alone.
        const QDateTime last = std::max(end.addSecs(-1), start);
        QString text = Format::fullDate(day(start));
        if (day(last) != day(start)) text += QStringLiteral(" to ") + Format::fullDate(day(last));
        return text + QStringLiteral(", all day");
    }
    const QDateTime adjustedEnd = end > start ? end.addSecs(-1) : end;
    if (day(start) != day(adjustedEnd)) {
        return Format::fullDate(day(start)) + QLatin1Char(' ') + Format::clock(start, zone) +
               QStringLiteral(" to ") + Format::fullDate(day(end)) + QLatin1Char(' ') +
               Format::clock(end, zone);
    }
    return Format::fullDate(day(start)) + QStringLiteral(", ") + Format::span(start, end, zone) +
           QStringLiteral(" (") + Format::duration(double(start.secsTo(end))) + QLatin1Char(')');
}

QList<ZoneRow> EventDetailModel::zoneRows() const
{
    return Zones::rows(m_occurrence.start, m_occurrence.end, m_occurrence.timeZoneID, m_extras,
                       QTimeZone::systemTimeZone());
}

bool EventDetailModel::showZones() const
{
    if (m_occurrence.isAllDay) return false;
    if (zonesHidden()) return false;
    if (m_zonesAsked) return true;
    return zoneRows().size() > 1;
}

std::optional<QString> EventDetailModel::zoneNote() const
{
    if (m_occurrence.isAllDay || !m_occurrence.timeZoneID) return std::nullopt;
    const std::optional<QTimeZone> zone = Zones::known(*m_occurrence.timeZoneID);
    if (!zone) return std::nullopt;
    const QDateTime &start = m_occurrence.start;
    if (zone->offsetFromUtc(start) == QTimeZone::systemTimeZone().offsetFromUtc(start)) return std::nullopt;
    return Format::span(start, m_occurrence.end, *zone) + QLatin1Char(' ') +
           Zones::city(*m_occurrence.timeZoneID) + QStringLiteral(" time");
}

} // namespace tessel::calendar
