#include "calendar/entry/EntryStore.h"
#include "calendar/entry/EntryTemplateRow.h"
#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/home/DupeWorld.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/CloudNote.h"
#include "calendar/shell/MonthHeader.h"
#include "calendar/shell/NavCapsule.h"
#include "calendar/shell/SidebarBottomBar.h"
#include "calendar/shell/SidebarPill.h"
#include "calendar/shell/SidebarRow.h"
#include "calendar/shell/UpNextList.h"
#include "calendar/shell/WideBar.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/understanding/DuplicateRow.h"
#include "calendar/understanding/DuplicatesButton.h"
#include "calendar/understanding/DuplicatesCard.h"
#include "calendar/understanding/DuplicatesHeader.h"
#include "calendar/understanding/MorningBrief.h"
#include "calendar/understanding/MorningBriefButton.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::cutBy;
using test::dupeClick;
using test::dupeKey;
using test::DupeWindow;
using test::dupeXdo;
using test::HomeWorld;
using test::writeDupes;

namespace {
// A control of the sidebar and what a person would call it.
struct TabStop
{
    QWidget *widget;
    QString name;
};

QString tabNameOf(const QWidget *widget)
{
    if (!widget) return QStringLiteral("nothing");
    if (auto *row = qobject_cast<const SidebarRow *>(widget))
        return QStringLiteral("row \"%1\" at %2")
            .arg(row->occurrence().title, row->occurrence().start.toString(u"MMM d HH:mm"));
    if (auto *pill = qobject_cast<const SidebarPill *>(widget))
        return QStringLiteral("pill \"%1\"").arg(pill->occurrence().title);
    QString label = widget->accessibleName();
    if (label.isEmpty())
        if (auto *button = qobject_cast<const QAbstractButton *>(widget)) label = button->text();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), label);
}

// The up-next list's pills and rows as they stand in it, top to bottom and left to right.
QList<QWidget *> tabListed(const UpNextList &list)
{
    QList<QWidget *> listed;
    for (SidebarPill *pill : list.pills())
        listed << pill;
    for (SidebarRow *row : list.rows())
        listed << row;
    std::sort(listed.begin(), listed.end(), [&list](const QWidget *a, const QWidget *b) {
        const QPoint at = a->mapTo(&list, QPoint(0, 0));
        const QPoint bt = b->mapTo(&list, QPoint(0, 0));
        return at.y() != bt.y() ? at.y() < bt.y() : at.x() < bt.x();
    });
    return listed;
}

// The controls Tab should reach after the month header's plus, in the column's order: the cloud-fill
// note's button, the morning brief's, the duplicates card's, the up-next list's pills and rows and the
// bottom bar's "Ask AI". Only those on show count: Tab passes hidden ones by.
QList<TabStop> tabColumn(const WideSidebar &side)
{
    QList<TabStop> column;
    const auto add = [&column](QWidget *widget, const QString &name) {
        if (widget && widget->isVisible()) column.append({widget, name});
    };
    add(side.cloudNote()->gotItButton(), QStringLiteral("the note's Got it"));
    if (MorningBriefCard *brief = side.briefCard()) {
        add(brief->foldButton(), QStringLiteral("the brief's Good morning"));
        add(brief->dismissButton(), QStringLiteral("the brief's put-away cross"));
        add(brief->askButton(), QStringLiteral("the brief's Talk it over"));
    }
    const DuplicatesCard &card = *side.duplicatesCard();
    add(card.foldingHeader(), QStringLiteral("the card's header"));
    for (int i = 0; i < card.rows().size(); ++i) {
        add(card.rows()[i]->showOnceButton(), QStringLiteral("Show once of pair %1").arg(i + 1));
        add(card.rows()[i]->keepBothButton(), QStringLiteral("Keep both of pair %1").arg(i + 1));
    }
    if (card.moreButton()) add(card.moreButton(), card.moreButton()->text());
    for (QWidget *control : tabListed(*side.upNext()))
        add(control, tabNameOf(control));
    add(side.bottomBar()->askButton(), QStringLiteral("Ask AI"));
    return column;
}

// The stops' names in order, one line each, so that a comparison shows where two walks part.
QString tabNames(const QList<TabStop> &stops)
{
    QStringList names;
    for (const TabStop &stop : stops)
        names << stop.name;
    return names.join(QLatin1Char('\n'));
}

// Presses `key` from `from` until the focus comes to `to`: the controls reached on the way, `to` the
// last, each named as `known` names it. Fails when a control reached is not whole in view, or when
// the walk takes more steps than the column has.
QList<TabStop> tabWalk(const WideSidebar &side, QWidget *from, QWidget *to, const QString &key,
                       const QList<TabStop> &known)
{
    const auto nameOf = [&known](const QWidget *widget) {
        for (const TabStop &stop : known)
            if (stop.widget == widget) return stop.name;
        return tabNameOf(widget);
    };
    QList<TabStop> reached;
    from->setFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([from] { return QApplication::focusWidget() == from; }, tessel::test::mustComeMs)) {
        QTest::qFail("the walk's first control does not take the focus", __FILE__, __LINE__);
        return reached;
    }
    while (QApplication::focusWidget() != to) {
        if (reached.size() > known.size() + 2) {
            QTest::qFail(
                qPrintable(QStringLiteral("%1 never comes to %2 past: %3")
                               .arg(key, nameOf(to),
                                    tabNames(reached).replace(QLatin1Char('\n'), QStringLiteral(", ")))),
                __FILE__, __LINE__);
            return reached;
        }
        QWidget *before = QApplication::focusWidget();
        dupeKey(key);
        if (!QTest::qWaitFor([before] { return QApplication::focusWidget() != before; },
                             tessel::test::mustComeMs)) {
            QTest::qFail(qPrintable(key + QStringLiteral(" does not move the focus from ") + nameOf(before)),
                         __FILE__, __LINE__);
            return reached;
        }
        QWidget *focused = QApplication::focusWidget();
        // The list's scroll view is no stop of the column: reached, it shows in the comparison.
        if (focused == side.upNextScroll()) {
            reached.append({focused, QStringLiteral("the up-next list's scroll view")});
            continue;
        }
        reached.append({focused, nameOf(focused)});
        if (!QTest::qWaitFor([focused] { return cutBy(focused).isEmpty(); }, tessel::test::mustComeMs)) {
            QTest::qFail(qPrintable(nameOf(focused) + QStringLiteral(" is not in view: ") + cutBy(focused)),
                         __FILE__, __LINE__);
            return reached;
        }
    }
    return reached;
}

// Tab from the month header's plus walks the column to "Ask AI", and Shift+Tab walks it back from
// there.
void tabWalkBothWays(const WideSidebar &side)
{
    const QList<TabStop> column = tabColumn(side);
    QVERIFY2(column.size() > 10, qPrintable(tabNames(column)));
    const QList<TabStop> forth = tabWalk(side, side.header()->addButton(), side.bottomBar()->askButton(),
                                         QStringLiteral("Tab"), column);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(tabNames(forth), tabNames(column));

    // The wheel takes the list back to its top, so that Shift+Tab from "Ask AI" comes to its last row
    // out of view, and the list has to follow.
    QScrollBar *list = side.upNextScroll()->verticalScrollBar();
    QVERIFY2(list->maximum() > 0, "the up-next list does not scroll");
    const QPoint over = side.upNextScroll()->mapToGlobal(side.upNextScroll()->rect().center());
    dupeXdo({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});
    for (int turns = 0; list->value() > 0; ++turns) {
        QVERIFY2(turns < 200, "the wheel does not take the list to its top");
        const int before = list->value();
        dupeXdo({QStringLiteral("click"), QStringLiteral("4")});
        QTRY_VERIFY(list->value() < before);
    }

    QList<TabStop> backward{{side.header()->addButton(), QStringLiteral("the header's plus")}};
    backward += column.mid(0, column.size() - 1);
    std::reverse(backward.begin(), backward.end());
    const QList<TabStop> back = tabWalk(side, side.bottomBar()->askButton(), side.header()->addButton(),
                                        QStringLiteral("shift+Tab"), backward);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(tabNames(back), tabNames(backward));
}

// Whether the sidebar stands still: the store loaded, the list made whole and on show (a layout shows
// what it is given a turn later), the card not moving.
bool tabSettled(const HomeWorld &world, const WideSidebar &side)
{
    if (!world.store->loaded() || side.upNext()->building() || side.duplicatesCard()->moving()) return false;
    const QList<QWidget *> listed = tabListed(*side.upNext());
    return std::all_of(listed.begin(), listed.end(),
                       [](const QWidget *control) { return control->isVisible(); });
}
} // namespace

// The sidebar of the calendar window on screens of the sizes people have, over today's morning brief,
// look-alike pairs and today's meetings: Tab walks the column top to bottom, from the month header's
// plus through the brief, the duplicates card and every row of the up-next list to "Ask AI", and
// Shift+Tab walks it back, whichever of them were made last; the list's scroll view is never the
// focus and brings each row Tab comes to into view. So it stays after the store reloads and after the
// person pages. Quick entry, opened, leads the column.
class gui_SidebarTabOrder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        HomeWorld::setUpProcess();
        MorningBrief::setAnyHourForTests(true);
    }
    void cleanupTestCase() { MorningBrief::setAnyHourForTests(std::nullopt); }
    void tabWalksTheColumn_data();
    void tabWalksTheColumn();
    void quickEntryLeadsTheColumn();
};

void gui_SidebarTabOrder::tabWalksTheColumn_data()
{
    test::addDupeScreens();
}

void gui_SidebarTabOrder::tabWalksTheColumn()
{
    QFETCH(QSize, screen);
    test::ShotFolder shots(
        QStringLiteral("gui_SidebarTabOrder-%1x%2").arg(screen.width()).arg(screen.height()));
    HomeWorld world;
    writeDupes(world);
    DupeWindow w(world.makeStore(), screen);
    test::waitForDupeCard(w);
    if (QTest::currentTestFailed()) return;
    WideSidebar &side = *w.sidebar();
    DuplicatesCard &card = *side.duplicatesCard();
    QTRY_VERIFY(side.briefCard());
    QTRY_VERIFY(tabSettled(world, side));

    // The brief and the card opened with the mouse, so that each shows all its controls.
    dupeClick(side.briefCard()->foldButton());
    QTRY_VERIFY(side.briefCard()->isOpen() && side.briefCard()->askButton()->isVisible());
    dupeClick(card.foldingHeader());
    QTRY_COMPARE(card.rows().size(), 2);
    QTRY_VERIFY(tabSettled(world, side));
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("1-open.png"))));
    tabWalkBothWays(side);
    if (QTest::currentTestFailed()) return;
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("2-walked.png"))));

    // A new event file for this afternoon: the store reloads, the list and the brief are made anew.
    const qint64 loads = world.store->loadCount();
    const MorningBrief brief = side.briefCard()->brief();
    const QDate today = world.now.date();
    const QDateTime call = berlin(today.year(), today.month(), today.day(), 14);
    world.write(
        test::HomeEvent(QStringLiteral("call-bo"), QStringLiteral("Call with Bo"), call, call.addSecs(1800)));
    QVERIFY(world.waitForLoad(loads));
    const auto listsCall = [&side] {
        const QList<SidebarRow *> rows = side.upNext()->rows();
        return std::any_of(rows.begin(), rows.end(), [](const SidebarRow *row) {
            return row->occurrence().title == QLatin1String("Call with Bo");
        });
    };
    QTRY_VERIFY(listsCall());
    QTRY_VERIFY(side.briefCard() && side.briefCard()->brief() != brief);
    QTRY_VERIFY(tabSettled(world, side));
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("3-reloaded.png"))));
    tabWalkBothWays(side);
    if (QTest::currentTestFailed()) return;

    // The person pages the mini month on and back, and the week on: the months around load.
    const QString march = side.header()->monthText();
    dupeClick(side.header()->nextButton());
    QTRY_VERIFY(side.header()->monthText() != march);
    dupeClick(side.header()->previousButton());
    QTRY_COMPARE(side.header()->monthText(), march);
    WideBar *bar = w.window.findChild<WideBar *>();
    QVERIFY(bar);
    const QDateTime focus = w.home->state().focus();
    dupeClick(bar->nav()->nextButton());
    QTRY_VERIFY(w.home->state().focus() != focus);
    QTRY_VERIFY(tabSettled(world, side));
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("4-paged.png"))));
    tabWalkBothWays(side);
    if (QTest::currentTestFailed()) return;
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("5-walked-again.png"))));
}

void gui_SidebarTabOrder::quickEntryLeadsTheColumn()
{
    test::ShotFolder shots(QStringLiteral("gui_SidebarTabOrder-entry"));
    HomeWorld world;
    writeDupes(world);
    EventTemplate standup;
    standup.title = QStringLiteral("Standup");
    EventTemplate lunch;
    lunch.title = QStringLiteral("Lunch");
    lunch.hour = 12;
    EntryStore::setTemplates({standup, lunch});
    DupeWindow w(world.makeStore(), QSize(1366, 768));
    QVERIFY(w.ready());
    QTRY_VERIFY(w.sidebar());
    WideSidebar &side = *w.sidebar();
    QTRY_VERIFY(side.briefCard());
    QTRY_VERIFY(tabSettled(world, side));

    // The plus opens quick entry at the column's top with the keys in its field.
    dupeClick(side.header()->addButton());
    QTRY_VERIFY(side.quickEntry());
    QuickEntryPanel &entry = *side.quickEntry();
    QTRY_VERIFY(entry.field()->hasFocus());
    QTRY_COMPARE(entry.templateRows().size(), 2);
    QTRY_VERIFY(entry.templateRows().constLast()->isVisible());
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("1-entry.png"))));

    // Tab walks the field, the two templates, then the month header; Shift+Tab walks back.
    const QList<TabStop> column{{entry.templateRows()[0], QStringLiteral("template Standup")},
                                {entry.templateRows()[1], QStringLiteral("template Lunch")},
                                {side.header()->titleButton(), QStringLiteral("the month's title")}};
    const QList<TabStop> forth =
        tabWalk(side, entry.field(), side.header()->titleButton(), QStringLiteral("Tab"), column);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(tabNames(forth), tabNames(column));
    const QList<TabStop> backward{{entry.templateRows()[1], QStringLiteral("template Lunch")},
                                  {entry.templateRows()[0], QStringLiteral("template Standup")},
                                  {entry.field(), QStringLiteral("the entry's field")}};
    const QList<TabStop> back =
        tabWalk(side, side.header()->titleButton(), entry.field(), QStringLiteral("shift+Tab"), backward);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(tabNames(back), tabNames(backward));
}

QTEST_MAIN(gui_SidebarTabOrder)
#include "gui_SidebarTabOrder.moc"
