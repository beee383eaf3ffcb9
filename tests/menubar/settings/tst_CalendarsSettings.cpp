#include "calendar/import/FantasticalImport.h"
#include "calendar/model/CalendarSets.h"
#include "calendar/shell/TesselCalendarPrefs.h"
#include "calendar/store/EventStore.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/kit/Card.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/settings/CalendarsSettings.h"
#include "menubar/settings/Choice.h"
#include "menubar/settings/SettingsModel.h"
#include "platform/Defaults.h"
#include "platform/DesktopApps.h"
#include "support/StandInTools.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;
namespace Prefs = calendar::TesselCalendarPrefs;

// The Calendars page over a real calendar folder: the account cards and their order, each calendar's
// colour and switch, the calendar link, the sets, the lagging accounts and the other app's import.
// The desktop is a recorder: what the page would open is written down, not opened.
class tst_CalendarsSettings : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each case and around each row of a data-driven one, so
    // no case sees another's page or recorded links.
    void init();
    void cleanup();
    void accountCardsInOrder();
    void groupsSortByAccountStably();
    void readOnlyKeepsItsControls();
    void colorPickStoresCountsAndReloads();
    void toggleKeepsIdsHiddenElsewhere();
    void subscribeLinks_data();
    void subscribeLinks();
    void blankLinkDoesNothing();
    void noSubscriberKeepsTheLink();
    void addButtonsOpenWhereAccountsLive();
    void setDetails_data();
    void setDetails();
    void setsCard();
    void laggingNameKeptWhole();
    void absentCardsWithoutData();
    void fantasticalNotes();
    void filesGoToTheCalendarApp();
    void subscribeAsksTheDesktopOffTheMainThread();
    void importAsksTheDesktopOffTheMainThread();

private:
    void installCalendars();
    CalendarsSettings &page();

    // Declared in the order of dependence: the page is built on a reference to the model, so it
    // must go before the model does.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<SettingsModel> m_model;
    std::unique_ptr<CalendarsSettings> m_page;
    // The links the page asked the desktop to open, in order.
    QList<QUrl> m_opened;
    // One entry for each handover, holding all the files of that handover.
    QList<QStringList> m_files;
    // The answer the recorder gives to each opened link; false plays a desktop where no app takes
    // it.
    bool m_openResult = true;
    // What the file chooser returns; left empty, it plays a cancelled dialog.
    QStringList m_chosen;
};

namespace {
// Pending events run first, so a change the page has posted to itself is in before the rows are
// gathered. isVisibleTo asks about the row relative to the page, so rows hidden inside the page
// are left out whatever the state of the window itself.
QList<Row *> calendarsRows(QWidget *page)
{
    QApplication::processEvents();
    QList<Row *> rows;
    for (Row *r : page->findChildren<Row *>())
        if (r->isVisibleTo(page)) rows.append(r);
    return rows;
}

// The label must match in full, and the first match wins, so a title is a usable key only while no
// other visible row carries it.
Row *calendarsRow(QWidget *page, const QString &label)
{
    for (Row *r : calendarsRows(page))
        if (r->labelWidget()->text() == label) return r;
    return nullptr;
}

// The order is that of the object tree, which findChildren walks, not of positions on the screen.
QStringList calendarsCardTitles(QWidget *page)
{
    QApplication::processEvents();
    QStringList titles;
    for (const KitLabel *label : page->findChildren<KitLabel *>(QStringLiteral("cardTitle")))
        if (label->isVisibleTo(page)) titles.append(label->text());
    return titles;
}

// Three outcomes are kept apart: the note's text, nullopt for a card without a note, and "<no
// card>" when no visible card has the title. A missing card therefore cannot pass for one without
// a note.
std::optional<QString> calendarsNote(QWidget *page, const QString &title)
{
    QApplication::processEvents();
    for (Card *card : page->findChildren<Card *>()) {
        if (!card->isVisibleTo(page)) continue;
        const auto *label = card->findChild<KitLabel *>(QStringLiteral("cardTitle"));
        if (!label || label->text() != title) continue;
        return card->noteLabel() ? std::optional<QString>(card->noteLabel()->text()) : std::nullopt;
    }
    return QStringLiteral("<no card>");
}

// Gives the first T anywhere below the row, or null when either the row or the control is missing.
template <typename T> T *calendarsTrailing(QWidget *page, const QString &label)
{
    Row *row = calendarsRow(page, label);
    return row ? row->findChild<T *>() : nullptr;
}

// The color is the same for each calendar, as the case using these looks only at ids and accounts.
Prefs::Cal calendarsCal(const QString &id, const QString &title, const QString &account, bool writable)
{
    return {id, title, QStringLiteral("#2F7FD8"), account, writable};
}

// While a case holds xdg-mime, the program waits for it as long as the case may wait for anything: a
// busy machine can spend the program's usual 3 s before the case lets the run answer. Made before the
// case's tools, so the run they let go at their end is waited for with the case's wait.
struct CalendarsHeldToolWait
{
    CalendarsHeldToolWait() { DesktopApps::setWaitForTests(test::mustComeMs); }
    ~CalendarsHeldToolWait() { DesktopApps::setWaitForTests(-1); }
    // A copy's destructor would end the longer wait while the first object still needs it.
    CalendarsHeldToolWait(const CalendarsHeldToolWait &) = delete;
    CalendarsHeldToolWait &operator=(const CalendarsHeldToolWait &) = delete;
};

// Picks as a user does: a click opens the list, the cursor goes to the entry and Return takes it.
// The checks return from this function only, so after a failure here the calling case still runs
// on, already marked as failed.
void calendarsPickColor(Choice *choice, const QString &label)
{
    QTest::mouseClick(choice, Qt::LeftButton);
    ChoiceList *list = choice->list();
    QVERIFY(list);
    int index = -1;
    for (int i = 0; i < list->shown().size(); ++i)
        if (list->shown().at(i).label == label) index = i;
    QVERIFY(index >= 0);
    list->setCursor(index);
    // The key goes to the list's own focus target, since the open list takes the keyboard, not the
    // Choice.
    QTest::keyClick(list->focusTarget(), Qt::Key_Return);
    // Lets the page finish reacting to the pick. Callers look the control up again afterwards
    // instead of keeping their old pointer.
    QApplication::processEvents();
}
} // namespace

void tst_CalendarsSettings::init()
{
    // The home comes before the model, so anything the model reads while being built comes from
    // the temporary home.
    m_home = std::make_unique<test::TempHome>();
    m_model = std::make_unique<SettingsModel>();
    m_opened.clear();
    m_files.clear();
    m_chosen.clear();
    m_openResult = true;
    // The record is shared by the whole process, and the color case compares all of it, so it has
    // to start empty.
    Stats::clearRecorded();
    // The recorder calls done before it returns, so the page has its answer within the click. The
    // fields are read at the call, not here, so a case may change them after init has run.
    CalendarsSettings::desktop().openUrl = [this](const QUrl &url, QObject *,
                                                  std::function<void(bool)> done) {
        m_opened.append(url);
        done(m_openResult);
    };
    CalendarsSettings::desktop().chooseFiles = [this](QWidget *) { return m_chosen; };
    CalendarsSettings::desktop().openCalendarFiles = [this](const QStringList &files, QObject *) {
        m_files.append(files);
    };
    // Both values of the flag are cleared. With neither source set and no subscriptions, the page
    // has no Fantastical card, which the exact title lists in other cases rely on.
    calendar::FantasticalImport::setSourceForTests(true, std::nullopt);
    calendar::FantasticalImport::setSourceForTests(false, std::nullopt);
    calendar::FantasticalImport::setSubscriptionsForTests({});
}

// Undoes init from the user of things down to what it uses: page, model, then home. Qt Test calls
// it after a failed case too.
void tst_CalendarsSettings::cleanup()
{
    m_page.reset();
    m_model.reset();
    m_home.reset();
    // The recorders capture this test object but sit in state shared by all pages, so they are
    // taken out again after each case.
    CalendarsSettings::resetDesktop();
    calendar::FantasticalImport::setSourceForTests(true, std::nullopt);
    calendar::FantasticalImport::setSourceForTests(false, std::nullopt);
    calendar::FantasticalImport::setSubscriptionsForTests({});
}

// Two accounts: Work with "beta" and a read-only "Alpha", Home with "Family".
void tst_CalendarsSettings::installCalendars()
{
    // The root is asked for here, once init has set the home; asked for earlier, it could name a
    // folder outside it. Below it the layout is account, then calendar, then one small file for
    // each property.
    const QString root = calendar::EventStore::mainRoot() + QLatin1Char('/');
    QVERIFY(test::VdirFixture::write(root + "Work/beta/displayname", "beta"));
    QVERIFY(test::VdirFixture::write(root + "Work/alpha/displayname", "Alpha"));
    // The file is empty: its being there is what marks the calendar as read only.
    QVERIFY(test::VdirFixture::write(root + "Work/alpha/.read-only", ""));
    QVERIFY(test::VdirFixture::write(root + "Home/family/displayname", "Family"));
    QVERIFY(test::VdirFixture::write(root + "Home/family/color", "#46A758"));
}

// Each call builds a new page and then destroys the one before, so a reference from an earlier
// call is dead afterwards. Cases that call it twice keep the first reference in a block of its
// own. Data the page should start with has to be in place before the call.
CalendarsSettings &tst_CalendarsSettings::page()
{
    m_page = std::make_unique<CalendarsSettings>(*m_model);
    m_page->resize(640, 1600);
    m_page->show();
    QApplication::processEvents();
    return *m_page;
}

void tst_CalendarsSettings::accountCardsInOrder()
{
    installCalendars();
    CalendarsSettings &p = page();
    // Home comes before Work although Work was written first, and the account names are shown in
    // capitals.
    QCOMPARE(calendarsCardTitles(&p), (QStringList{"ADD CALENDARS", "CALENDAR SETS", "HOME", "WORK"}));
    QStringList titles;
    for (const Prefs::Cal &cal : p.calendars())
        titles.append(cal.title);
    // Alpha follows beta although its name sorts first with or without regard to case, so the
    // order within an account is not by title alone.
    QCOMPARE(titles, (QStringList{"Family", "beta", "Alpha"}));
    // The last row of a card has no divider: Family is alone in its card, while beta has Alpha
    // below it.
    QVERIFY(!calendarsRow(&p, "Family")->hasDivider());
    QVERIFY(calendarsRow(&p, "beta")->hasDivider());
    QVERIFY(!calendarsRow(&p, "Alpha")->hasDivider());
    auto *family = calendarsTrailing<Choice>(&p, "Family");
    QCOMPARE(family->accessibleName(), QStringLiteral("Color for Family"));
    // Family's color comes from its folder, not from a pick, so the picker names it as the
    // account's while its dot shows the actual color.
    QCOMPARE(family->label(), QStringLiteral("Account color"));
    QCOMPARE(family->dotColor(), std::optional<QColor>(QColor("#46A758")));
    QCOMPARE(family->width(), 150);
    QCOMPARE(calendarsTrailing<GoldSwitch>(&p, "Family")->accessibleName(), QStringLiteral("Show Family"));
}

void tst_CalendarsSettings::groupsSortByAccountStably()
{
    // Standup and Reviews stand apart in this list with other accounts between them, so finding w1
    // and w2 together shows that grouping does not depend on neighbours. The empty account is a
    // group as well and sorts first.
    const QList<Prefs::Cal> cals{
        calendarsCal("w1", "Standup", "Work", true), calendarsCal("h1", "Family", "Home", true),
        calendarsCal("m1", "Birthdays", "", false), calendarsCal("w2", "Reviews", "Work", false),
        calendarsCal("x1", "Other", "work", true)};
    QStringList seen;
    for (const auto &[account, group] : CalendarsSettings::accountGroups(cals)) {
        QStringList ids;
        for (const Prefs::Cal &cal : group)
            ids.append(cal.id);
        seen.append(account + ": " + ids.join(','));
    }
    // "Work" and "work" are two groups; compared without case they tie and keep their order.
    QCOMPARE(seen, (QStringList{": m1", "Home: h1", "Work: w1,w2", "work: x1"}));
}

void tst_CalendarsSettings::readOnlyKeepsItsControls()
{
    installCalendars();
    CalendarsSettings &p = page();
    Row *alpha = calendarsRow(&p, "Alpha");
    QVERIFY(alpha && alpha->detailWidget());
    QCOMPARE(alpha->detailWidget()->text(), QStringLiteral("Read only"));
    // Color and visibility are preferences kept by this program, not changes to the calendar, so
    // both controls stay usable.
    QVERIFY(calendarsTrailing<Choice>(&p, "Alpha")->isEnabled());
    QVERIFY(calendarsTrailing<GoldSwitch>(&p, "Alpha")->isEnabled());
    // A writable calendar has no detail widget at all, rather than an empty one.
    QCOMPARE(calendarsRow(&p, "beta")->detailWidget(), nullptr);
}

void tst_CalendarsSettings::colorPickStoresCountsAndReloads()
{
    installCalendars();
    CalendarsSettings &p = page();
    QString betaId;
    for (const Prefs::Cal &cal : p.calendars())
        if (cal.title == "beta") betaId = cal.id;
    calendarsPickColor(calendarsTrailing<Choice>(&p, "beta"), "Blue");
    QVERIFY(Prefs::calendarHasOwnColor(betaId));
    QCOMPARE(Stats::recorded(), QStringList{"calendar.color"});
    // Fetched afresh, because a pick reloads the page and the earlier Choice may be gone.
    auto *picker = calendarsTrailing<Choice>(&p, "beta");
    QCOMPARE(picker->label(), QStringLiteral("Blue"));
    // The search starts from the row's parent, not the row, and findChild returns the first match
    // there.
    const QLabel *dot =
        calendarsRow(&p, "beta")->parentWidget()->findChild<QLabel *>(QStringLiteral("calendarDot"));
    QVERIFY(dot);
    // The centre pixel is clear of the dot's smoothed edge. A pixmap's width and height count
    // device pixels, as the image does, so the centre is right at any screen scale.
    QCOMPARE(dot->pixmap().toImage().pixelColor(dot->pixmap().width() / 2, dot->pixmap().height() / 2),
             QColor("#2F7FD8"));

    // The value already chosen writes and counts again.
    calendarsPickColor(calendarsTrailing<Choice>(&p, "beta"), "Blue");
    QCOMPARE(Stats::recorded(), (QStringList{"calendar.color", "calendar.color"}));

    // Going back to the account's color removes the stored choice instead of storing a copy, so
    // the calendar would follow its account again.
    calendarsPickColor(calendarsTrailing<Choice>(&p, "beta"), "Account color");
    QVERIFY(!Prefs::calendarHasOwnColor(betaId));
    QCOMPARE(calendarsTrailing<Choice>(&p, "beta")->label(), QStringLiteral("Account color"));
}

void tst_CalendarsSettings::toggleKeepsIdsHiddenElsewhere()
{
    installCalendars();
    CalendarsSettings &p = page();
    QString familyId;
    for (const Prefs::Cal &cal : p.calendars())
        if (cal.title == "Family") familyId = cal.id;
    // Hidden elsewhere after the page loaded.
    Defaults::standard().setValue(QLatin1String(Prefs::hidden), QStringList{"elsewhere"});
    // The page was loaded before "elsewhere" was stored. Its switch must therefore add to the list
    // as stored now; writing back the list it loaded would lose that id.
    auto *shown = calendarsTrailing<GoldSwitch>(&p, "Family");
    QVERIFY(shown->isChecked());
    QTest::mouseClick(shown, Qt::LeftButton);
    QStringList stored = *Defaults::standard().stringArrayValue(QLatin1String(Prefs::hidden));
    // Both lists are sorted, so the order in which the ids are stored does not matter.
    stored.sort();
    QStringList expected{"elsewhere", familyId};
    expected.sort();
    QCOMPARE(stored, expected);

    // The same pointer is clicked a second time, so a toggle has to leave its row in place. This
    // click must take out Family's id alone.
    QTest::mouseClick(shown, Qt::LeftButton);
    QCOMPARE(*Defaults::standard().stringArrayValue(QLatin1String(Prefs::hidden)), QStringList{"elsewhere"});
    // Shown again after a reload, from the stored list.
    p.reload();
    QVERIFY(calendarsTrailing<GoldSwitch>(&p, "Family")->isChecked());
}

void tst_CalendarsSettings::subscribeLinks_data()
{
    // Each row gives the typed text, the link the desktop should receive (empty when none should
    // be), the note shown afterwards, and the text left in the field.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("left");
    const QString confirm = CalendarsSettings::confirmLink;
    const QString refused = CalendarsSettings::notALink;
    QTest::addRow("https") << "https://example.com/h.ics"
                           << "webcal://example.com/h.ics" << confirm << "";
    QTest::addRow("http") << "http://example.com/h.ics"
                          << "webcal://example.com/h.ics" << confirm << "";
    QTest::addRow("webcal as typed") << "  webcal://example.com/h.ics\n"
                                     << "webcal://example.com/h.ics" << confirm << "";
    // The scheme is matched with regard to case, so HTTPS is refused and the text stays in the
    // field to be corrected.
    QTest::addRow("upper-case scheme") << "HTTPS://example.com/h.ics"
                                       << "" << refused << "HTTPS://example.com/h.ics";
    QTest::addRow("bare file name") << "a.ics"
                                    << "" << refused << "a.ics";
}

void tst_CalendarsSettings::subscribeLinks()
{
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    QFETCH(QString, note);
    QFETCH(QString, left);
    CalendarsSettings &p = page();
    QTest::keyClicks(p.linkField(), typed.trimmed());
    // Text with blanks around it goes in whole, as a paste would. setText does not emit
    // textEdited, so the signal is sent by hand for the page to notice the edit.
    if (typed != typed.trimmed()) {
        p.linkField()->setText(typed);
        emit p.linkField()->textEdited(typed);
    }
    // The button asks only for text that is not blank. Whether it is a link is decided on Return,
    // so refused rows start out enabled too.
    QVERIFY(p.subscribeButton()->isEnabled());
    QTest::keyClick(p.linkField(), Qt::Key_Return);
    QApplication::processEvents();
    // An empty expectation means that nothing was opened, not that an empty link was.
    QCOMPARE(m_opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    QCOMPARE(calendarsRow(&p, "Subscribe to a calendar link")->detailWidget()->text(), note);
    QCOMPARE(p.linkField()->text(), left);
    // The button follows the field: off once a taken link has cleared it, still on while a refused
    // one stays.
    QCOMPARE(p.subscribeButton()->isEnabled(), !left.isEmpty());
}

// Blanks count as no text: the button stays off, and Return, which does not go through the button,
// must not open anything or replace the help text with a note.
void tst_CalendarsSettings::blankLinkDoesNothing()
{
    CalendarsSettings &p = page();
    QTest::keyClicks(p.linkField(), "   ");
    QVERIFY(!p.subscribeButton()->isEnabled());
    QTest::keyClick(p.linkField(), Qt::Key_Return);
    QApplication::processEvents();
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(p.linkNote(), std::nullopt);
    QCOMPARE(
        calendarsRow(&p, "Subscribe to a calendar link")->detailWidget()->text(),
        QStringLiteral("Paste a calendar link (.ics or webcal:) for holidays, sports, school, or TripIt."));
}

void tst_CalendarsSettings::noSubscriberKeepsTheLink()
{
    // Set after init, yet in force, as the recorder reads it when a link is opened.
    m_openResult = false;
    CalendarsSettings &p = page();
    QTest::keyClicks(p.linkField(), "https://example.com/h.ics");
    QTest::mouseClick(p.subscribeButton(), Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(m_opened, QList<QUrl>{QUrl("webcal://example.com/h.ics")});
    QCOMPARE(
        calendarsRow(&p, "Subscribe to a calendar link")->detailWidget()->text(),
        QStringLiteral("No app here subscribes to calendar links. Add it in your calendar sync instead."));
    // The field keeps the link as typed, with https and not the webcal form that was tried, so the
    // user can still copy it elsewhere.
    QCOMPARE(p.linkField()->text(), QStringLiteral("https://example.com/h.ics"));
}

void tst_CalendarsSettings::addButtonsOpenWhereAccountsLive()
{
    // Set before the page is built and kept until after the click, so it holds at whichever of the
    // two the address is read. Nothing connects to it, since the recorder takes the link.
    qputenv("TESSEL_WEB_URL", "http://127.0.0.1:9/");
    CalendarsSettings &p = page();
    auto *google = calendarsRow(&p, "Google");
    QList<GoldButton *> buttons = google->findChildren<GoldButton *>();
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("Open Calendar Folder"));
    QVERIFY(!buttons.at(0)->filled());
    QCOMPARE(buttons.at(1)->text(), QStringLiteral("Connect to Tessel"));
    QVERIFY(buttons.at(1)->filled());
    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    // Unset ahead of the checks on the link, so a failure in those does not leave the variable to
    // later cases.
    qunsetenv("TESSEL_WEB_URL");
    QCOMPARE(m_opened.size(), 1);
    QVERIFY2(m_opened.first().toString().endsWith("/connect/google/add"),
             qPrintable(m_opened.first().toString()));
    QVERIFY(m_opened.first().toString().startsWith("http://127.0.0.1:9"));
}

void tst_CalendarsSettings::setDetails_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("detail");
    // Alt+1 belongs to All Calendars, so the set at index i gets Alt+(i + 2): index 0 gives Alt+2
    // and index 9 gives Alt+11. Only a count of 1 takes the singular; 0 reads "0 calendars".
    QTest::addRow("first, one calendar") << 1 << 0 << "1 calendar · Alt+2";
    QTest::addRow("second, three") << 3 << 1 << "3 calendars · Alt+3";
    QTest::addRow("tenth, none") << 0 << 9 << "0 calendars · Alt+11";
}

void tst_CalendarsSettings::setDetails()
{
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(QString, detail);
    QCOMPARE(CalendarsSettings::setDetail(count, index), detail);
}

void tst_CalendarsSettings::setsCard()
{
    {
        CalendarsSettings &p = page();
        // With no sets and no calendars the page holds two labels of this name; findChild returns
        // the one in the sets card, which comes first.
        const auto *empty = p.findChild<KitLabel *>(QStringLiteral("emptyText"));
        QVERIFY(empty);
        QCOMPARE(empty->text(),
                 QStringLiteral("Sets group your calendars. Import yours from Fantastical below, or "
                                "make one from the button at the foot of the sidebar."));
    }
    // No calendars are installed here, so x, y and z match none. The details still say 1 and 3, as
    // a set's count is of the ids it lists.
    calendar::CalendarSets::setSaved({{"A", "Focus", {"x"}}, {"B", "Team", {"x", "y", "z"}}});
    CalendarsSettings &p = page();
    QCOMPARE(calendarsRow(&p, "Focus")->detailWidget()->text(), QStringLiteral("1 calendar · Alt+2"));
    QVERIFY(calendarsRow(&p, "Focus")->hasDivider());
    QCOMPARE(calendarsRow(&p, "Team")->detailWidget()->text(), QStringLiteral("3 calendars · Alt+3"));
    QVERIFY(!calendarsRow(&p, "Team")->hasDivider());
    QCOMPARE(calendarsNote(&p, "CALENDAR SETS"),
             std::optional<QString>(
                 "Pick a set from the button at the bottom of the sidebar, or with Alt+1 for All "
                 "Calendars and Alt+2 onward for your sets."));
}

void tst_CalendarsSettings::laggingNameKeptWhole()
{
    // The name may hold colons itself, so the split is at the last one; at the first, this would
    // give "Work" and lose "Projects".
    QCOMPARE(CalendarsSettings::lagging("Work: Projects: 12"),
             (QPair<QString, QString>{"Work: Projects", "12"}));
    // Tabs and blanks around the number are dropped as well.
    QCOMPARE(CalendarsSettings::lagging("ann@example.com:\t3 "),
             (QPair<QString, QString>{"ann@example.com", "3"}));
}

void tst_CalendarsSettings::absentCardsWithoutData()
{
    CalendarsSettings &p = page();
    // Without any account, a single CALENDARS card takes the place of the account cards.
    QCOMPARE(calendarsCardTitles(&p), (QStringList{"ADD CALENDARS", "CALENDAR SETS", "CALENDARS"}));
    QCOMPARE(
        calendarsNote(&p, "ADD CALENDARS"),
        std::optional<QString>("Tessel shows the calendars in its calendar folder, which a calendar sync "
                               "program such as vdirsyncer fills from your online accounts. The From "
                               "Fantastical card brings in your sets and templates."));
    // Nothing on this page promises accounts that appear by themselves: a sync program puts them there.
    for (const QLabel *label : p.findChildren<QLabel *>())
        QVERIFY2(!label->text().contains(QLatin1String("automatically")), qPrintable(label->text()));
    // The last label of this name belongs to the calendars card; the one before it is the text for
    // having no sets.
    QList<KitLabel *> texts = p.findChildren<KitLabel *>(QStringLiteral("emptyText"));
    QCOMPARE(texts.last()->text(),
             QStringLiteral("Your calendars appear here after you allow calendar access."));
}

void tst_CalendarsSettings::fantasticalNotes()
{
    installCalendars();
    // The source has a path but no contents, so it is enough for the card to appear, while an
    // import from it fails and names the path.
    calendar::FantasticalImport::setSourceForTests(false,
                                                   calendar::FantasticalImport::Source{"seed.plist", {}});
    calendar::FantasticalImport::setSubscriptionsForTests({{"Holidays", "webcal://example.com/h.ics"}});
    {
        // Found, no report yet: no note; the subscription row is the last.
        CalendarsSettings &p = page();
        QVERIFY(calendarsCardTitles(&p).contains("FROM FANTASTICAL"));
        QCOMPARE(calendarsNote(&p, "FROM FANTASTICAL"), std::nullopt);
        QVERIFY(calendarsRow(&p, "Bring in Fantastical's settings")->hasDivider());
        QVERIFY(!calendarsRow(&p, "Holidays")->hasDivider());
        QList<QUrl> opened;
        // The opener holds a reference to a local list, so it is taken out before that list goes
        // out of scope.
        calendar::FantasticalImport::setOpenerForTests([&opened](const QUrl &url) { opened.append(url); });
        calendarsRow(&p, "Holidays")->findChild<GoldButton *>()->click();
        calendar::FantasticalImport::setOpenerForTests({});
        QCOMPARE(opened, QList<QUrl>{QUrl("webcal://example.com/h.ics")});
    }
    // Only the first line of the stored report becomes the note: "More." is not shown.
    Defaults::standard().setValue(QLatin1String(calendar::FantasticalImport::reportKey),
                                  "Matched 3 sets.\nMore.");
    {
        CalendarsSettings &p = page();
        QCOMPARE(calendarsNote(&p, "FROM FANTASTICAL"), std::optional<QString>("Matched 3 sets."));
        calendarsRow(&p, "Bring in Fantastical's settings")->findChild<GoldButton *>()->click();
        QApplication::processEvents();
        QCOMPARE(m_model->importNote(),
                 std::optional<QString>("Could not read Fantastical's settings at seed.plist."));
        // The failure replaces the stored report's line on the page already open, without a
        // rebuild.
        QCOMPARE(calendarsNote(&p, "FROM FANTASTICAL"),
                 std::optional<QString>("Could not read Fantastical's settings at seed.plist."));
    }
    // No subscriptions left: the import row is the last.
    calendar::FantasticalImport::setSubscriptionsForTests({});
    CalendarsSettings &p = page();
    QVERIFY(!calendarsRow(&p, "Bring in Fantastical's settings")->hasDivider());
    // The model's note outlives the page.
    QCOMPARE(calendarsNote(&p, "FROM FANTASTICAL"),
             std::optional<QString>("Could not read Fantastical's settings at seed.plist."));
}

void tst_CalendarsSettings::filesGoToTheCalendarApp()
{
    CalendarsSettings &p = page();
    auto *choose = calendarsRow(&p, "Import a file")->findChild<GoldButton *>();
    QCOMPARE(choose->text(), QStringLiteral("Choose File…"));
    choose->click();
    QVERIFY(m_files.isEmpty()); // cancelled
    // The chooser reads this list at each click, so the same button now returns two files.
    m_chosen = {"/tmp/a.ics", "/tmp/b.ics"};
    choose->click();
    // Both files go over in one handover, not one for each file.
    QCOMPARE(m_files, (QList<QStringList>{{"/tmp/a.ics", "/tmp/b.ics"}}));
}

// The desktop's own answer, from a real `xdg-mime` run (a stand-in held until the test lets it answer):
// the click is back while the tool still runs, and the note follows its answer.
void tst_CalendarsSettings::subscribeAsksTheDesktopOffTheMainThread()
{
    const CalendarsHeldToolWait wait;
    test::StandInTools tools;
    tools.hold(QStringLiteral("xdg-mime"), ""); // no application takes calendar links
    CalendarsSettings::resetDesktop();
    CalendarsSettings &p = page();
    // Kept to show that the row says nothing new until the tool has answered.
    const QString before = calendarsRow(&p, "Subscribe to a calendar link")->detailWidget()->text();
    QTest::keyClicks(p.linkField(), "https://example.com/h.ics");
    QTest::mouseClick(p.subscribeButton(), Qt::LeftButton);
    // Reached only if the click returned while the tool was held; a click that waited for the
    // answer would not let the case get here to release it.
    QTRY_VERIFY(tools.running(QStringLiteral("xdg-mime")));
    QCOMPARE(calendarsRow(&p, "Subscribe to a calendar link")->detailWidget()->text(), before);
    QVERIFY(tools.release(QStringLiteral("xdg-mime")));
    QTRY_COMPARE(calendarsRow(&p, "Subscribe to a calendar link")->detailWidget()->text(),
                 QString::fromLatin1(CalendarsSettings::noSubscriber));
    QCOMPARE(p.linkField()->text(), QStringLiteral("https://example.com/h.ics"));
}

void tst_CalendarsSettings::importAsksTheDesktopOffTheMainThread()
{
    const CalendarsHeldToolWait wait;
    test::StandInTools tools;
    tools.hold(QStringLiteral("xdg-mime"), "othercal.desktop");
    tools.record(QStringLiteral("gtk-launch"));
    CalendarsSettings::resetDesktop();
    // The reset removed the chooser as well. It is put back, since a real file dialog would wait
    // for a user.
    CalendarsSettings::desktop().chooseFiles = [this](QWidget *) { return m_chosen; };
    m_chosen = {"/tmp/a.ics", "/tmp/b.ics"};
    CalendarsSettings &p = page();
    calendarsRow(&p, "Import a file")->findChild<GoldButton *>()->click();
    QTRY_VERIFY(tools.running(QStringLiteral("xdg-mime")));
    // nullopt means that the launcher has not run: the files must not go out before the desktop
    // has named an application.
    QCOMPARE(tools.arguments(QStringLiteral("gtk-launch")), std::nullopt);
    QVERIFY(tools.release(QStringLiteral("xdg-mime")));
    // The answer othercal.desktop reaches the launcher as othercal, without its suffix, followed
    // by the files in the order chosen.
    QTRY_COMPARE(tools.arguments(QStringLiteral("gtk-launch")),
                 std::optional<QStringList>({"othercal", "/tmp/a.ics", "/tmp/b.ics"}));
}

// The class is defined in a .cpp file, so the code moc generates for it is included at the end,
// where the class is complete.
QTEST_MAIN(tst_CalendarsSettings)
#include "tst_CalendarsSettings.moc"
