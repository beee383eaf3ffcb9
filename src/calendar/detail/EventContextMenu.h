#pragma once

#include "calendar/model/Occurrence.h"

#include <QDate>
#include <QList>
#include <QMenu>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessel::calendar {

class CloudFill;

// The right-click menu of one occurrence in the week and day grid: "Get Info", "Join Call" when the
// event has a meeting link, "Get Directions" when it has a place that is not a web address, then
// "Copy as Text" and "Hide on This computer" (only for an event with an identifier). Hiding shows a
// notice with Undo. `dayText` is the text of a whole day for the clipboard. Made on a right click
// and dropped when it closes; main thread.
class EventContextMenu : public QMenu
{
    Q_OBJECT
public:
    static constexpr const char *getInfoTitle = "Get Info";
    static constexpr const char *joinTitle = "Join Call";
    static constexpr const char *directionsTitle = "Get Directions";
    static constexpr const char *copyTitle = "Copy as Text";
    static constexpr const char *nothingScheduled = "Nothing scheduled";
    static constexpr const char *allDayWord = "All day";
    static constexpr const char *hiddenLead = "Hidden: ";
    static constexpr const char *showingLead = "Showing again: ";

    // `reload` reloads the store after a change the menu made.
    EventContextMenu(const Occurrence &o, std::function<void()> open, std::function<void()> reload,
                     QWidget *parent = nullptr);

    [[nodiscard]] const Occurrence &occurrence() const { return m_o; }
    // "Hide on This computer".
    [[nodiscard]] static QString hideTitle();

    // The meeting link of an occurrence: the account feed's meeting link (http or https), else the
    // first link of the place that is a meeting link; none otherwise. `fill` stands in for the
    // shared feed.
    [[nodiscard]] static std::optional<QUrl> callLink(const Occurrence &o, const CloudFill *fill = nullptr);
    // Title, when line and place, the empty ones left out, one a line.
    [[nodiscard]] static QString text(const Occurrence &o);
    // The day's full date, then a line per occurrence, all-day ones first, then by start: "All day"
    // or the time span, two spaces, the title, and the place in brackets; "Nothing scheduled" when
    // none is given. Lines joined by line breaks.
    [[nodiscard]] static QString dayText(const QDate &day, const QList<Occurrence> &items);
    // Hides every occurrence of the event, reloads and offers Undo on the shared notice.
    static void hide(const Occurrence &o, const std::function<void()> &reload);

private:
    Occurrence m_o;
    std::function<void()> m_open;
    std::function<void()> m_reload;
};

} // namespace tessel::calendar
