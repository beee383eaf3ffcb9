#pragma once

#include "calendar/detail/EventCardPreview.h"
#include "calendar/model/CalendarRef.h"
#include "calendar/model/Occurrence.h"

#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace tessel::calendar {

// A view made for one screenshot: built inside the render, under the render's appearance, and owned by
// the render from then on.
using ShotView = std::function<std::unique_ptr<QWidget>()>;
// Renders a view at a size in points, dark or light, to a PNG file; true when the file was written.
using ShotRender =
    std::function<bool(const ShotView &view, const QSizeF &size, bool dark, const QString &path)>;

// The calendar window's event-card screenshot hooks: one fixed event per card state, put into the
// shared cloud fill so the card looks its facts up as it would for a feed event. Main thread.
namespace TesselCalendarMenu {
// The card states in order: "invite", "optional", "solo", "allday", "links", "duplicate", "online".
[[nodiscard]] const QStringList &cardStates();
// The fixture's in-memory calendars, made on first use and kept for the process; never saved.
[[nodiscard]] const QList<CalendarRef> &fixtureStore();
// The occurrence and card data of a state (any other text: the invitation). The shared cloud fill
// then holds the state's row alone.
[[nodiscard]] std::pair<Occurrence, EventCardPreview> cardOccurrence(const QString &state);
// The full card of a state's fixture, with a calendar store of its own.
[[nodiscard]] std::unique_ptr<QWidget> cardFixture(const QString &state);
// Every card state light then dark, each as a pop-up, full and compact card, then the share sheet and
// the editor light and dark: 46 files "/card-<state>-<appearance>-<size>.png", "/share-…", "/editor-…"
// in `dir`. True when every render wrote its file; a failure does not stop the others.
[[nodiscard]] bool shotCardMatrix(const QString &dir, const ShotRender &render);
// One full card of a forum meeting (or, `optional`, of an optional screening) in a 400 × 1100 frame.
[[nodiscard]] std::unique_ptr<QWidget> shotEventCard(bool optional);
// Clears the cloud fill after a card shot.
void shotEventCardDone();
} // namespace TesselCalendarMenu

} // namespace tessel::calendar
