#include "DuplicateFixtures.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/DuplicatesWiring.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/understanding/DuplicateRow.h"
#include "calendar/understanding/Duplicates.h"
#include "calendar/understanding/DuplicatesButton.h"
#include "calendar/understanding/DuplicatesCard.h"
#include "calendar/understanding/DuplicatesHeader.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::at;
using tessel::test::dupe;

namespace {
// Five look-alike pairs (invitations on Work, holds on Home) and one the web service suggested.
QList<Occurrence> guiOccurrences()
{
    QList<Occurrence> out = test::lookAlikePairs(5);
    Occurrence a = dupe(QStringLiteral("m1"), QStringLiteral("Roadmap alpha"), at(9, 0, 0, 1),
                        at(10, 0, 0, 1), QStringLiteral("home"));
    a.calendarTitle = QStringLiteral("Home");
    out << a << dupe(QStringLiteral("m2"), QStringLiteral("Roadmap gamma"), at(9, 0, 0, 1), at(9, 45, 0, 1));
    return out;
}

// A window as the calendar window holds the two cards: the sidebar's foldable card in a 300-wide
// column and the agenda's plain card beside it, with the shell's notice toast over both.
struct CardWindow
{
    explicit CardWindow(Duplicates &finder)
    {
        const bool dark = Defaults::standard().stringOr(QStringLiteral("appearance"), QString()) == "dark";
        window.setPalette(test::themedPalette(dark));
        window.setAutoFillBackground(true);
        auto *columns = new QHBoxLayout(&window);
        columns->setContentsMargins(0, 0, 0, 0);
        auto *sidebarColumn = new QVBoxLayout;
        sidebar = new DuplicatesCard(true, finder, &window);
        sidebarColumn->addWidget(sidebar);
        sidebarColumn->addStretch(1);
        auto *side = new QWidget(&window);
        side->setFixedWidth(300);
        side->setLayout(sidebarColumn);
        columns->addWidget(side);
        auto *agendaColumn = new QVBoxLayout;
        agendaColumn->setContentsMargins(16, 0, 16, 0);
        agenda = new DuplicatesCard(false, finder, &window);
        agendaColumn->addWidget(agenda);
        agendaColumn->addStretch(1);
        columns->addLayout(agendaColumn, 1);
        new NoticeToast(Notice::shared(), &window);
        window.setWindowTitle(QStringLiteral("Duplicates"));
        const QSize available = QGuiApplication::primaryScreen()->availableSize();
        window.resize(std::min(900, available.width()), std::min(900, available.height() - 40));
    }
    void settle() const { QTest::qWait(700); }
    QWidget window;
    DuplicatesCard *sidebar = nullptr;
    DuplicatesCard *agenda = nullptr;
};
} // namespace

// The duplicates cards on a real display: opening the sidebar's card and folding a pair with the
// mouse, Tab and Space from the keyboard, the notice's Undo, and (with TESSEL_DUPLICATES_DEMO set) a
// window left open for a person to drive.
class gui_DuplicatesCard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Notice::setAnnouncer([](const QString &) {});
        DuplicatesWiring::install();
    }
    void mouseAndKeyboard();
    void demo();
};

void gui_DuplicatesCard::mouseAndKeyboard()
{
    test::TempHome home;
    test::ShotFolder shots(QStringLiteral("gui_DuplicatesCard"));
    Defaults::standard().setValue(QLatin1String(Duplicates::verdictsKey),
                                  QVariantMap{{"m1|m2", "suggested"}});
    Duplicates finder;
    finder.scan(guiOccurrences(), test::scanTime());
    QCOMPARE(finder.pairs().size(), 6);
    CardWindow cards(finder);
    cards.window.show();
    // Keys reach the window the window manager made active: wait for that, not only for it to show.
    cards.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&cards.window, 60000));
    cards.settle();
    QVERIFY(cards.window.grab().save(shots.file(QStringLiteral("start.png"))));
    QVERIFY(cards.sidebar->rows().isEmpty());
    QCOMPARE(cards.agenda->rows().size(), 2);

    // Open the sidebar's card with the mouse.
    QTest::mouseClick(cards.sidebar->foldingHeader(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return cards.sidebar->rows().size() == 2; }, 60000));
    cards.settle();
    QVERIFY(cards.window.grab().save(shots.file(QStringLiteral("sidebar-open.png"))));

    // Tab from the header reaches the first row's Show once; Space presses it.
    cards.sidebar->foldingHeader()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(cards.sidebar->foldingHeader()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    DuplicatesButton *showOnce = cards.sidebar->rows().constFirst()->showOnceButton();
    QVERIFY(QTest::qWaitFor([&] { return showOnce->hasFocus(); }, 60000));
    QVERIFY(showOnce->keyboardFocused());
    QVERIFY(cards.window.grab().save(shots.file(QStringLiteral("keyboard-focus.png"))));
    QTest::keyClick(showOnce, Qt::Key_Space);
    QVERIFY(QTest::qWaitFor([&] { return finder.pairs().size() == 5; }, 60000));
    QCOMPARE(Notice::shared().text(),
             std::optional<QString>(QStringLiteral("Showing Atlas Review Meeting once")));
    // Both cards follow the finder.
    QCOMPARE(cards.agenda->headerText(), QStringLiteral("These look like 5 events, each shown twice"));
    cards.settle();
    QVERIFY(cards.window.grab().save(shots.file(QStringLiteral("after-show-once.png"))));

    // Undo in the notice brings the pair back to both cards.
    Notice::shared().runUndo();
    QVERIFY(QTest::qWaitFor([&] { return finder.pairs().size() == 6; }, 60000));
    QCOMPARE(cards.sidebar->headerText(), QStringLiteral("These look like 6 events, each shown twice"));

    // Show all with the mouse, then Keep both on the suggested pair.
    QTest::mouseClick(cards.agenda->moreButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return cards.agenda->rows().size() == 6; }, 60000));
    DuplicateRow *suggested = nullptr;
    for (DuplicateRow *row : cards.agenda->rows())
        if (row->pair().byModel) suggested = row;
    QVERIFY(suggested);
    QTest::mouseClick(suggested->keepBothButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return cards.agenda->rows().size() == 5; }, 60000));
    cards.settle();
    QVERIFY(cards.window.grab().save(shots.file(QStringLiteral("after-keep-both.png"))));
}

void gui_DuplicatesCard::demo()
{
    if (qEnvironmentVariableIsEmpty("TESSEL_DUPLICATES_DEMO")) QSKIP("TESSEL_DUPLICATES_DEMO is not set");
    TesselTheme::activateStored();
    Defaults::standard().setValue(QLatin1String(Duplicates::verdictsKey),
                                  QVariantMap{{"m1|m2", "suggested"}});
    Duplicates finder;
    finder.scan(guiOccurrences(), test::scanTime());
    CardWindow cards(finder);
    cards.window.show();
    (void)QTest::qWaitFor([&] { return !cards.window.isVisible(); }, 24 * 3600 * 1000);
}

QTEST_MAIN(gui_DuplicatesCard)
#include "gui_DuplicatesCard.moc"
