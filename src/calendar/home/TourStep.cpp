/*
 * Holds the walkthrough's texts and hands them out as one shared, read-only list. The first call
 * of all() builds it: tourCard() turns a card's literals into a TourStep, and a small lambda wraps
 * the name of the control to ring. Later calls return the same list. A card carries an anchor name
 * and no widget, so nothing here checks that a control of that name exists.
 */
#include "calendar/home/TourStep.h"

namespace tessel::calendar {

namespace {
// Decodes the literals as UTF-8, which the texts need: “11 AM” and “Needs a change” carry curly
// quotes that Latin-1 decoding would turn into several wrong characters each. The anchor comes by
// value and is moved on, so std::nullopt passes straight through for a card without a ring.
TourStep tourCard(const char *id, std::optional<QString> anchor, const char *title, const char *youSaid,
                  const char *changed, const char *tryIt, bool isNew)
{
    // The braces fill the struct by position. Five of the seven fields are QStrings, so swapping
    // two of them, here or in the struct, still compiles and puts a text in the wrong field. Keep
    // this order and the field order in step.
    return TourStep{QString::fromUtf8(id),
                    std::move(anchor),
                    QString::fromUtf8(title),
                    QString::fromUtf8(youSaid),
                    QString::fromUtf8(changed),
                    QString::fromUtf8(tryIt),
                    isNew};
}
} // namespace

// Returns a reference to the one list, so callers share it, and a copy is cheap through QList's
// implicit sharing. The position in the list is the walkthrough order: index 0 is "welcome", index
// 14 is "done".
const QList<TourStep> &TourStep::all()
{
    // A function-local static is built once, on the first call, and C++ makes a second thread wait
    // until it is ready. The lambda runs on the spot, which keeps the helper `a` local and lets
    // the list be const.
    static const QList<TourStep> steps = [] {
        // Wraps a name as a filled optional; std::nullopt stands for no control. A name has to
        // equal the one given to tourAnchor() letter for letter: WideMain registers itself as
        // "grid", and the "times" card refers to it by a("grid").
        const auto a = [](const char *name) { return std::optional<QString>(QString::fromLatin1(name)); };
        // Id and anchor are separate names and need not agree: the card with id "grid" rings
        // "badge", while "times" rings "grid". Two cards may share an anchor, as "days" and
        // "weather" do. Long texts are adjacent literals that the compiler joins with nothing
        // between them, so a piece has to end in its own space, as "so try each one, " does before
        // "then mark it."
        return QList<TourStep>{
            tourCard("welcome", std::nullopt, "What changed since your walkthrough",
                     "Walk me through my comments, what you built, and let me give revised comments as I go.",
                     "Each card rings the real control. The app keeps working underneath, so try each one, "
                     "then mark it.",
                     "Press Next to start. Settings, About, What's New tour replays it.", false),
            tourCard("today", a("today"), "Today, and Ctrl+T, bring you back to now",
                     "Ctrl+T should take me straight to today.",
                     "Ctrl+T and the Today button jump to the current week and scroll to the current hour.",
                     "Move a few weeks away, then press Ctrl+T.", false),
            tourCard("nav", a("nav"), "Ctrl+Left and Ctrl+Right move one week",
                     "A step should move a whole week, starting on its first day.",
                     "The arrows and Ctrl+Left or Ctrl+Right move a whole week, starting on your first day "
                     "of the week.",
                     "Press Ctrl+Right twice, then Ctrl+T.", false),
            tourCard("days", a("days"), "Today is circled in blue",
                     "I don't like the red circle around today's date. Make it blue.",
                     "Today's date is a blue circle in Week, Day, Month and the day strip. Red stays only "
                     "for the current-time line.",
                     "Look at today's date above its column, then switch to Month (Ctrl+3).", true),
            tourCard("weather", a("days"), "A larger forecast above each day",
                     "I want the weather in the calendar, and easy to read.",
                     "Each day's high, low and sky sit at the right of its header, larger than before.",
                     "Click a forecast to open that day's weather.", false),
            tourCard("grid", a("badge"), "Smaller call and travel icons, no pins",
                     "The call pictures are too big: a small circled icon would do. I don't know what the "
                     "pin means, and the car should be smaller.",
                     "The ringed circle is one: a white camera on Zoom blue, Meet green or Teams violet for "
                     "a call; a white walker or car on the calendar's color for a place close by or a "
                     "drive. Places not yet found on the map show nothing, so the pin is gone.",
                     "Look at the ringed corner, then find another call or a drive this week.", true),
            tourCard("times", a("grid"), "Times read “11 AM”, and weekends are shaded",
                     "Times should read the short way everyone knows, and the weekend should look "
                     "different.",
                     "Hours and event times use “11 AM” on one line, and Saturday and Sunday carry a slight "
                     "gray.",
                     "Look along the left edge and at Saturday's column.", false),
            tourCard("search", a("search"), "Search sits in the toolbar, with a scope menu",
                     "I miss a little dropdown to choose what search looks in.",
                     "Ctrl+F types right in the toolbar. The magnifier now opens a small menu: Title, Place, "
                     "People or All, remembered next time.",
                     "Click the magnifier, pick Place, then type a street or a city.", true),
            tourCard("tiveris", a("tiveris"), "Tiveris is one click away, top right",
                     "You should be encouraged to just start talking to Tiveris. Maybe the top right, or "
                     "near search.",
                     "Her button sits beside search. Click it and say or type what you need: add, move, "
                     "find, or ask about your day.",
                     "Click Tiveris and ask: what's my first meeting tomorrow?", true),
            tourCard("zone", a("zone"), "The time zone on the right is a small menu, with undo",
                     "I want to change the second time zone right where it is shown.",
                     "Click the zone above the right edge to pick another city, turn the right-hand hours "
                     "off, or undo the last change.",
                     "Click the zone name above the right-hand hours.", false),
            tourCard("views", a("views"), "Year shows January to December", "I want a real year view.",
                     "Year (Ctrl+5) lays out all twelve months, four across, with today circled.",
                     "Press Ctrl+5, then Ctrl+2 to come back to Week.", false),
            tourCard("sets", a("sets"), "Calendar sets switch at once", "Switching sets felt slow.",
                     "Picking a set redraws the calendar in the same moment, with no reload pause.",
                     "Pick another set here, then switch back.", false),
            tourCard("duplicates", a("duplicates"), "The “These look like” card shows each copy in full",
                     "I have two pairs of look-alike events and can't tell the copies apart.",
                     "Each copy shows its calendar, time and place in full, so you can see which one to "
                     "keep.",
                     "If the card is showing, open it and compare the two copies.", false),
            tourCard("brief", a("brief"), "A short brief on your day, every morning",
                     "Tessel Calendar should also act like an assistant and give you little updates in the "
                     "morning.",
                     "From 5am to noon, a one-line Good morning sits at the top of the sidebar. Click it for "
                     "your day: how many events, the first one, calls and drives, when you are free, and "
                     "the weather. Talk it over opens Tiveris.",
                     "Click Good morning, read the brief, then press Talk it over and ask what you can move.",
                     true),
            tourCard("done", std::nullopt, "That's the round",
                     "Give revised comments as I go so mistakes get fixed quickly.",
                     "Your marks and notes are saved on this computer, and the next build starts from them.",
                     "Press Finish. Anything you marked “Needs a change” goes first.", false),
        };
    }();
    // The list is const and lives until static objects are destroyed at exit, so a caller may keep
    // the reference until then.
    return steps;
}

} // namespace tessel::calendar
