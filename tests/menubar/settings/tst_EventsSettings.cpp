/*
 * Checks the Events page by reading its visible rows back from the widget tree. The rows are
 * addressed by position, so their order on the page is part of what is tested. Page and defaults
 * are followed in both directions: a click must store a value, and a stored value must turn the
 * switch.
 */
#include "calendar/assistant/AddressSuggestStore.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/settings/EventsSettings.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The Events page: its four switches on a fresh system, what each one writes, and that a write from
// elsewhere shows.
class tst_EventsSettings : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }
    void freshDefaults();
    void eachSwitchWritesItsKey_data();
    void eachSwitchWritesItsKey();
    void addressSwitchIsTheAssistants();

private:
    std::unique_ptr<test::TempHome> m_home;
};

namespace {
// Pending events run first so that a change after a write is finished before the rows are
// collected. Hidden rows are left out, which keeps positions 0 to 3 equal to what the user sees.
// Call it again after a change instead of keeping its pointers.
QList<Row *> eventsRows(QWidget *page)
{
    QApplication::processEvents();
    QList<Row *> rows;
    for (Row *r : page->findChildren<Row *>())
        if (r->isVisibleTo(page)) rows.append(r);
    return rows;
}
} // namespace

// Each row becomes one string, with " (last)" where it has no divider. Two rows end that way
// because each of the two cards closes with one.
void tst_EventsSettings::freshDefaults()
{
    EventsSettings page;
    page.show();
    QStringList shown;
    for (Row *r : eventsRows(&page))
        shown.append(r->labelWidget()->text() + ": " +
                     (qobject_cast<GoldSwitch *>(r->trailing())->isChecked() ? "on" : "off") +
                     (r->hasDivider() ? "" : " (last)"));
    QCOMPARE(shown,
             (QStringList{"Show declined events: off", "Combine identical events: on",
                          "Show working location: off (last)", "Fill in addresses on my events: on (last)"}));
    const Row *address = eventsRows(&page).last();
    QCOMPARE(address->detailWidget()->text(),
             QStringLiteral(
                 "When a place is only a name and the address comes from a primary source (the invitation "
                 "or email itself, or a place name that can only be one place), she adds it to your own "
                 "events with no other guests, marked \"Added by Tiveris\" with Undo. Everything else "
                 "stays a suggestion in the event."));
    QStringList titles;
    for (const KitLabel *label : page.findChildren<KitLabel *>(QStringLiteral("cardTitle")))
        titles.append(label->text());
    QCOMPARE(titles, (QStringList{"WHAT THE CALENDAR SHOWS", "TIVERIS"}));
    QVERIFY(page.findChildren<KitLabel *>(QStringLiteral("cardNote")).isEmpty());
}

// "after" is the opposite of the fresh default, so one click gets there: combining starts on and
// is stored as false.
void tst_EventsSettings::eachSwitchWritesItsKey_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("after");
    QTest::addRow("declined") << 0 << "agenda.showDeclined" << true;
    QTest::addRow("identical") << 1 << "agenda.combineIdentical" << false;
    QTest::addRow("working location") << 2 << "agenda.showWorkingLocation" << true;
    QTest::addRow("addresses") << 3 << "tiveris.address.auto" << false;
}

void tst_EventsSettings::eachSwitchWritesItsKey()
{
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(bool, after);
    EventsSettings page;
    page.show();
    // Taken once the page is up, so the difference is what the click stored. Had opening the page
    // already written the switch's key, the key would be missing from the difference and the test
    // would fail.
    const QStringList before = Defaults::standard().keys();
    QTest::mouseClick(eventsRows(&page).at(index)->trailing(), Qt::LeftButton);
    QCOMPARE(Defaults::standard().boolValue(key), std::optional(after));
    QStringList added = Defaults::standard().keys();
    for (const QString &k : before)
        added.removeAll(k);
    QCOMPARE(added, QStringList{key});
    // A write from elsewhere (the calendar window's sheet) shows at once.
    Defaults::standard().setValue(key, !after);
    QCOMPARE(qobject_cast<GoldSwitch *>(eventsRows(&page).at(index)->trailing())->isChecked(), !after);
}

// The page and the assistant's store must share one key. The text "no" is not a Boolean, so both
// read it as on, and the click then stores a real false.
void tst_EventsSettings::addressSwitchIsTheAssistants()
{
    QVERIFY(calendar::AddressSuggestStore::autoOn());
    Defaults::standard().setValue(calendar::AddressSuggestStore::autoKey, QStringLiteral("no"));
    QVERIFY(calendar::AddressSuggestStore::autoOn()); // not a Boolean: on
    EventsSettings page;
    page.show();
    auto *address = qobject_cast<GoldSwitch *>(eventsRows(&page).last()->trailing());
    QVERIFY(address->isChecked());
    address->click();
    QVERIFY(!calendar::AddressSuggestStore::autoOn());
    // The literal pins the stored name, since a changed key would no longer find settings already
    // saved.
    QCOMPARE(QString::fromLatin1(calendar::AddressSuggestStore::autoKey),
             QStringLiteral("tiveris.address.auto"));
}

QTEST_MAIN(tst_EventsSettings)
#include "tst_EventsSettings.moc"
