/*
 * Decides from four plain values whether a sheet closes: cover rules out everything, then place
 * decides, and composing holds back Escape but not a click.
 */
#include "calendar/shell/EasyDismissRule.h"

namespace tessel::calendar::EasyDismissRule {

bool closes(Event event, Place place, bool covered, bool composing)
{
    if (covered) return false;
    switch (event) {
    case Event::escape:
        return place == Place::thisSheet && !composing;
    case Event::click:
        return place == Place::windowBehind;
    case Event::otherKey:
        return false;
    }
    return false;
}

} // namespace tessel::calendar::EasyDismissRule
