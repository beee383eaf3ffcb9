/*
 * Builds a page of two cards whose rows pair a title and a detail with a switch bound to one
 * stored key and its default. The constructor hands `rebuild` to the page content and then runs it
 * once itself; each run replaces the content between `start` and `finish`. No stored value is read
 * here: key and default go straight to the switch.
 */
#include "menubar/settings/EventsSettings.h"

#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/shell/TesselCalendarPrefs.h"
#include "menubar/kit/Card.h"
#include "menubar/kit/Row.h"
#include "menubar/settings/BoundSwitch.h"

#include <QVBoxLayout>

namespace tessel::menubar {

namespace Prefs = calendar::TesselCalendarPrefs;

namespace {
const QString eventsAddressDetail = QStringLiteral(
    "When a place is only a name and the address comes from a primary source (the invitation or email "
    "itself, or a place name that can only be one place), she adds it to your own events with no other "
    "guests, marked \"Added by Tiveris\" with Undo. Everything else stays a suggestion in the event.");
} // namespace

EventsSettings::EventsSettings(QWidget *parent) : QWidget(parent), m_page(this, [this] { rebuild(); })
{
    setObjectName(QStringLiteral("EventsSettings"));
    rebuild();
}

void EventsSettings::rebuild()
{
    // `start` puts a new content widget in place of the old one, so `widget` has to be asked after
    // it; a pointer from an earlier build leads to a widget already set for deletion.
    QVBoxLayout *column = m_page.start();
    QWidget *content = m_page.widget();

    auto *shows = new Card(QStringLiteral("What the calendar shows"), std::nullopt, content);
    shows->addContent(
        new Row(QStringLiteral("Show declined events"),
                QStringLiteral("Shown with a line through them, so you can still see what you turned down."),
                false, new BoundSwitch(QLatin1String(Prefs::showDeclined), showDeclinedDefault)));
    shows->addContent(new Row(
        QStringLiteral("Combine identical events"),
        QStringLiteral("One meeting invited to two of your accounts shows once, from your default calendar."),
        false, new BoundSwitch(QLatin1String(Prefs::combineIdentical), combineDefault)));
    // The third argument is true just for a card's last row, so a row added below this one has to
    // take it over.
    shows->addContent(
        new Row(QStringLiteral("Show working location"),
                QStringLiteral("Google's all-day Home or Office entry on each workday. Off keeps "
                               "the top of each day clear."),
                true, new BoundSwitch(QLatin1String(Prefs::showWorkingLocation), workingDefault)));
    column->addWidget(shows);

    auto *tiveris = new Card(QStringLiteral("Tiveris"), std::nullopt, content);
    tiveris->addContent(
        new Row(QStringLiteral("Fill in addresses on my events"), eventsAddressDetail, true,
                new BoundSwitch(QLatin1String(calendar::AddressSuggestStore::autoKey), addressesDefault)));
    column->addWidget(tiveris);
    m_page.finish();
}

} // namespace tessel::menubar
