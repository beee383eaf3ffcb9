/*
 * Runs the settings tabs' static lookups and a fresh model against expected values written out
 * here. The list from SettingsTabs::all() sets the order: the tests walk it to gather titles,
 * tooltips and symbols, then compare whole lists, so adding, renaming or moving a tab means
 * changing these lists too. The model tests build their own SettingsModel and share no state, so
 * they can run in any order.
 */
#include "menubar/settings/SettingsModel.h"
#include "menubar/settings/SettingsTab.h"
#include "menubar/settings/SettingsTabButton.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace tessel::menubar;

// The settings window's tabs and its model: titles, symbols, order, making a tab from its title, and
// what a new model holds.
class tst_SettingsModel : public QObject
{
    Q_OBJECT
private slots:
    void tabsInBarOrder();
    void fromTitle_data();
    void fromTitle();
    void everySymbolIsBundled();
    void newModelIsGeneralWithNoNote();
    void modelAnnouncesOnlyChanges();
};

void tst_SettingsModel::tabsInBarOrder()
{
    QStringList titles, tooltips;
    for (SettingsTab tab : SettingsTabs::all()) {
        titles.append(SettingsTabs::title(tab));
        tooltips.append(SettingsTabButton::tooltipFor(tab));
        // The id must equal the title, so a renamed tab gets a new id as well.
        QCOMPARE(SettingsTabs::id(tab), SettingsTabs::title(tab));
    }
    QCOMPARE(titles, (QStringList{"General", "Appearance", "Events", "Alerts", "Calendars", "Weather",
                                  "Updates", "About"}));
    QCOMPARE(tooltips.first(), QStringLiteral("General (Ctrl+1)"));
    QCOMPARE(tooltips.at(4), QStringLiteral("Calendars (Ctrl+5)"));
    QCOMPARE(tooltips.last(), QStringLiteral("About (Ctrl+8)"));
    // Positions count from one: Weather is at index 5 in the list, so its position is 6.
    QCOMPARE(SettingsTabs::position(SettingsTab::weather), 6);
}

void tst_SettingsModel::fromTitle_data()
{
    QTest::addColumn<QString>("title");
    // Each row wraps its value in std::optional because the data's type must match the column's
    // exactly; a bare SettingsTab would not.
    QTest::addColumn<std::optional<SettingsTab>>("tab");
    QTest::addRow("Weather is the sixth tab") << "Weather" << std::optional(SettingsTab::weather);
    QTest::addRow("About") << "About" << std::optional(SettingsTab::about);
    QTest::addRow("lower case is no tab") << "general" << std::optional<SettingsTab>();
    QTest::addRow("the window's name is no tab") << "Settings" << std::optional<SettingsTab>();
    QTest::addRow("a trailing blank is no tab") << "General " << std::optional<SettingsTab>();
    QTest::addRow("empty") << "" << std::optional<SettingsTab>();
}

void tst_SettingsModel::fromTitle()
{
    QFETCH(QString, title);
    QFETCH(std::optional<SettingsTab>, tab);
    QCOMPARE(SettingsTabs::fromTitle(title), tab);
    // Ties position to list order: for Weather, index 5 equals 6 - 1. Rows that expect no tab have
    // nothing to look up.
    if (tab) QCOMPARE(SettingsTabs::all().indexOf(*tab), qsizetype(SettingsTabs::position(*tab) - 1));
}

void tst_SettingsModel::everySymbolIsBundled()
{
    QStringList symbols;
    for (SettingsTab tab : SettingsTabs::all()) {
        symbols.append(SettingsTabs::symbol(tab));
        QVERIFY2(QFile::exists(":/icons/settings/" + SettingsTabs::symbol(tab) + ".svg"),
                 qPrintable(SettingsTabs::symbol(tab)));
    }
    // The file check alone would still pass if two tabs swapped symbols; this pins each symbol to
    // its tab.
    QCOMPARE(symbols, (QStringList{"gearshape", "paintpalette", "list.bullet.rectangle", "bell.badge",
                                   "calendar", "cloud.sun", "arrow.down.circle", "info.circle"}));
}

void tst_SettingsModel::newModelIsGeneralWithNoNote()
{
    const SettingsModel model;
    QCOMPARE(model.tab(), SettingsTab::general);
    QCOMPARE(model.importNote(), std::nullopt);
}

void tst_SettingsModel::modelAnnouncesOnlyChanges()
{
    SettingsModel model;
    // The spies count only signals sent after they are made, so they come before the first setter.
    QSignalSpy tabs(&model, &SettingsModel::tabChanged);
    QSignalSpy notes(&model, &SettingsModel::importNoteChanged);
    // A new model is already on General, so this sends nothing; of the three calls only the first
    // move to About counts.
    model.setTab(SettingsTab::general);
    model.setTab(SettingsTab::about);
    model.setTab(SettingsTab::about);
    model.setImportNote(QStringLiteral("Imported 3 sets."));
    model.setImportNote(QStringLiteral("Imported 3 sets."));
    // Clearing the note is a change too: one signal for the text, none for its repeat, one for the
    // clearing, two in all.
    model.setImportNote(std::nullopt);
    QCOMPARE(tabs.count(), 1);
    QCOMPARE(tabs.first().first().value<SettingsTab>(), SettingsTab::about);
    QCOMPARE(notes.count(), 2);
}

QTEST_MAIN(tst_SettingsModel)
#include "tst_SettingsModel.moc"
