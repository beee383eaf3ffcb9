/*
 * Builds the right-click menu of one occurrence and the plain text it can copy. The constructor
 * decides once which entries exist, from the occurrence it was given and the shared account feed,
 * so later changes to either do not alter an open menu. Joining and directions are handed to
 * static helpers of EventDetailModel. Hiding goes through the static `hide`, which works without a
 * menu, reloads the store through the caller's function and leaves an Undo on the shared notice.
 */
#include "calendar/detail/EventContextMenu.h"

#include "calendar/detail/EventDetailModel.h"
#include "calendar/look/Format.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/shell/Notice.h"
#include "calendar/store/CloudFill.h"
#include "kits/diagnostics/Usage.h"
#include "platform/LinkFinder.h"
#include "platform/Platform.h"

#include <QIcon>

#include <algorithm>

namespace tessel::calendar {

namespace {

QIcon contextMenuIcon(const char *name)
{
    return QIcon(QStringLiteral(":/icons/menu/%1.svg").arg(QLatin1String(name)));
}

} // namespace

EventContextMenu::EventContextMenu(const Occurrence &o, std::function<void()> open,
                                   std::function<void()> reload, QWidget *parent)
    : QMenu(parent), m_o(o), m_open(std::move(open)), m_reload(std::move(reload))
{
    QAction *info = addAction(contextMenuIcon("info"), QString::fromLatin1(getInfoTitle));
    connect(info, &QAction::triggered, this, [this] {
        if (m_open) m_open();
    });
    // The link is looked up while the menu is built and copied into the action, so the click opens
    // that same address without asking the feed again.
    if (const std::optional<QUrl> link = callLink(m_o)) {
        QAction *join = addAction(contextMenuIcon("video"), QString::fromLatin1(joinTitle));
        connect(join, &QAction::triggered, this, [url = *link] { EventDetailModel::open(url); });
    }
    // The test for a web address ignores case and looks only at the start, so "HTTP..." gets no
    // directions while "Room 4, http..." does.
    if (m_o.location && !m_o.location->isEmpty() &&
        !m_o.location->toLower().startsWith(QLatin1String("http"))) {
        QAction *directions = addAction(contextMenuIcon("map"), QString::fromLatin1(directionsTitle));
        connect(directions, &QAction::triggered, this,
                [place = *m_o.location] { EventDetailModel::openMaps(place); });
    }
    addSeparator();
    QAction *copy = addAction(contextMenuIcon("doc.on.doc"), QString::fromLatin1(copyTitle));
    connect(copy, &QAction::triggered, this, [this] { Platform::copy(text(m_o)); });
    // Hiding is stored under the event's identifier, so an occurrence without one gets no such
    // entry.
    if (!m_o.eventID.isEmpty()) {
        QAction *hideAction = addAction(contextMenuIcon("eye.slash"), hideTitle());
        connect(hideAction, &QAction::triggered, this, [this] { hide(m_o, m_reload); });
    }
}

QString EventContextMenu::hideTitle()
{
    return QStringLiteral("Hide on This ") + QString::fromLatin1(Platform::deviceWord);
}

std::optional<QUrl> EventContextMenu::callLink(const Occurrence &o, const CloudFill *fill)
{
    // The feed is matched by title and start. A feed link that is neither http nor https is passed
    // over, and the search goes on in the place text.
    const CloudFill &feed = fill ? *fill : CloudFill::shared();
    if (const std::optional<CloudFill::Row> row = feed.origin(o.title, o.start); row && row->meetLink) {
        const QString scheme = row->meetLink->scheme();
        if (scheme == QLatin1String("https") || scheme == QLatin1String("http")) return row->meetLink;
    }
    if (!o.location) return std::nullopt;
    for (const QUrl &url : LinkFinder::urls(*o.location)) {
        if (EventDetailModel::isMeeting(url)) return url;
    }
    return std::nullopt;
}

QString EventContextMenu::text(const Occurrence &o)
{
    // An all-day start keeps the date as written, while a timed one is turned to local time first,
    // so that its date agrees with the viewer's day.
    const QString when = o.isAllDay ? Format::fullDate(o.start.date()) + QStringLiteral(", all day")
                                    : Format::fullDate(o.start.toLocalTime().date()) + QStringLiteral(", ") +
                                          Format::span(o.start, o.end);
    QStringList lines;
    for (const QString &part : {o.title, when, o.location.value_or(QString())}) {
        if (!part.isEmpty()) lines.append(part);
    }
    return lines.join(QLatin1Char('\n'));
}

void EventContextMenu::hide(const Occurrence &o, const std::function<void()> &reload)
{
    // The hidden mark is set before the reload, so the reloaded store can already take it into
    // account; Undo keeps the same order. The Undo function holds its own copies of the occurrence
    // and of `reload`, because the notice can outlast the menu.
    HiddenEvents::hide(o.eventID, o.title);
    Usage::record(Usage::Feature::hide);
    if (reload) reload();
    Notice::shared().show(QString::fromLatin1(hiddenLead) + o.title, [o, reload] {
        HiddenEvents::show(o.eventID);
        if (reload) reload();
        Notice::shared().show(QString::fromLatin1(showingLead) + o.title, {});
    });
}

QString EventContextMenu::dayText(const QDate &day, const QList<Occurrence> &items)
{
    QStringList lines{Format::fullDate(day)};
    if (items.isEmpty()) {
        lines.append(QString::fromLatin1(nothingScheduled));
        return lines.join(QLatin1Char('\n'));
    }
    QList<Occurrence> ordered = items;
    // The sort is stable, so all-day items that share a start, or timed ones that do, stay in the
    // order given.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Occurrence &a, const Occurrence &b) {
        if (a.isAllDay != b.isAllDay) return a.isAllDay;
        return a.start < b.start;
    });
    for (const Occurrence &o : ordered) {
        QString line = o.isAllDay ? QString::fromLatin1(allDayWord) : Format::span(o.start, o.end);
        line += QStringLiteral("  ") + o.title;
        // A place of blanks alone adds no brackets; any other place is written untrimmed.
        if (o.location && !o.location->trimmed().isEmpty())
            line += QStringLiteral(" (") + *o.location + QLatin1Char(')');
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace tessel::calendar
