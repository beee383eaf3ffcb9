/*
 * Fills the duplicate finder's seams with lambdas that forward to the hidden-events record, the
 * shared notice and the web session, then hands them over in one call. The lambdas capture
 * nothing, so each reaches its target when it is called, not at install.
 */
#include "calendar/shell/DuplicatesWiring.h"

#include "calendar/alerts/HandledSync.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/shell/Notice.h"
#include "calendar/understanding/Duplicates.h"

namespace tessel::calendar {

void DuplicatesWiring::install()
{
    Duplicates::Seams seams;
    seams.hide = [](const QString &eventID, const QString &title) { HiddenEvents::hide(eventID, title); };
    seams.show = [](const QString &eventID) { HiddenEvents::show(eventID); };
    seams.notify = [](const QString &text, std::function<void()> undo) {
        Notice::shared().show(text, std::move(undo));
    };
    seams.base = [] { return HandledSync::base(); };
    seams.sessionToken = [](std::function<void(std::optional<QString>)> done) {
        HandledSync::sessionToken(std::move(done));
    };
    seams.manager = [] { return &HandledSync::session(); };
    Duplicates::setSeams(std::move(seams));
}

} // namespace tessel::calendar
