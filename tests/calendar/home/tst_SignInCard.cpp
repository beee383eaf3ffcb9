#include "calendar/home/HomeButton.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/SignInCard.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "platform/Defaults.h"
#include "support/ColourContrast.h"

#include <QImage>
#include <QScopeGuard>
#include <QTest>

#include <cmath>

using namespace tessel;
using namespace tessel::calendar;
using test::HomeWorld;

namespace {
QList<SyncProblem> accounts(const QStringList &names)
{
    QList<SyncProblem> out;
    for (const QString &name : names)
        out << SyncProblem{name};
    return out;
}

qreal cardDistance(const QColor &a, const QColor &b)
{
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}
} // namespace

class tst_SignInCard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void texts_data();
    void texts();
    void dismissalHoldsForTheSet();
    void emptiedListForgetsTheDismissal();
    void showErrorsCountsFirst();
    void longListIsCut();
    void focusRingReadsOnBothButtons_data();
    void focusRingReadsOnBothButtons();
};

void tst_SignInCard::texts_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("key");
    QTest::addRow("one account") << QStringList{"ann@work.com"} << "Sign in again to keep syncing"
                                 << "ann@work.com"
                                 << "ann@work.com";
    QTest::addRow("three accounts, listed as given, keyed sorted")
        << QStringList{"zed@home.org", "Ann@work.com", "bo@work.com"} << "3 accounts need a sign-in"
        << "zed@home.org, Ann@work.com, bo@work.com"
        << "Ann@work.com,bo@work.com,zed@home.org";
    QTest::addRow("the same name twice stays twice")
        << QStringList{"b", "a", "b"} << "3 accounts need a sign-in"
        << "b, a, b"
        << "a,b,b";
}

void tst_SignInCard::texts()
{
    QFETCH(QStringList, names);
    QFETCH(QString, title);
    QFETCH(QString, line);
    QFETCH(QString, key);
    HomeWorld world;
    SignInCard card(accounts(names), {});
    QVERIFY(card.shown());
    QCOMPARE(card.title(), title);
    QCOMPARE(card.names(), line);
    QCOMPARE(SignInCard::key(card.problems()), key);
    QCOMPARE(SignInCard::footnote(), QStringLiteral("Events from it stop updating until then."));
    QCOMPARE(card.dismissButton()->text(), QStringLiteral("Dismiss"));
    QCOMPARE(card.showButton()->text(), QStringLiteral("Show Errors"));
    QCOMPARE(SignInCard::key({}), QString());
}

void tst_SignInCard::dismissalHoldsForTheSet()
{
    HomeWorld world;
    SignInCard card(accounts({"b@x", "a@x"}), {});
    card.resize(420, card.heightForWidth(420));
    card.show();
    QVERIFY(card.isVisible());
    QVERIFY(card.heightForWidth(420) > 0);
    QTest::mouseClick(card.dismissButton(), Qt::LeftButton);
    QVERIFY(!card.shown());
    QVERIFY(card.isHidden());
    QCOMPARE(card.heightForWidth(420), 0);
    QCOMPARE(SignInCard::dismissed(), QStringLiteral("a@x,b@x"));
    // The same accounts in another order: still dismissed.
    card.setProblems(accounts({"a@x", "b@x"}));
    QVERIFY(!card.shown());
    // A relaunch with the same accounts: still dismissed.
    SignInCard again(accounts({"b@x", "a@x"}), {});
    QVERIFY(!again.shown());
    // One more, or one fewer: back.
    card.setProblems(accounts({"a@x", "b@x", "c@x"}));
    QVERIFY(card.shown());
    card.setProblems(accounts({"a@x"}));
    QVERIFY(card.shown());
    // Every card of the window follows the stored dismissal.
    QTest::mouseClick(card.dismissButton(), Qt::LeftButton);
    again.setProblems(accounts({"a@x"}));
    QVERIFY(!again.shown());
}

void tst_SignInCard::emptiedListForgetsTheDismissal()
{
    HomeWorld world;
    Defaults::standard().setValue(QString::fromLatin1(SignInCard::dismissedKey), QStringLiteral("a@x"));
    // Made with an empty list: nothing changes at first display.
    SignInCard card({}, {});
    QVERIFY(!card.shown());
    QCOMPARE(SignInCard::dismissed(), QStringLiteral("a@x"));
    card.setProblems(accounts({"a@x"}));
    QVERIFY(!card.shown());
    // The list empties while the card is held (hidden or not): the stored key goes.
    card.setProblems({});
    QCOMPARE(SignInCard::dismissed(), QString());
    card.setProblems(accounts({"a@x"}));
    QVERIFY(card.shown());
}

void tst_SignInCard::showErrorsCountsFirst()
{
    HomeWorld world;
    QStringList countedWhenShown;
    SignInCard card(accounts({"a@x"}), [&] { countedWhenShown = world.counted(); });
    card.resize(420, card.heightForWidth(420));
    card.show();
    QTest::mouseClick(card.showButton(), Qt::LeftButton);
    QCOMPARE(countedWhenShown, QStringList{"signin.card"});
    // The two buttons share the width, each at least 44 high.
    QCOMPARE(card.dismissButton()->width(), card.showButton()->width());
    QVERIFY(card.showButton()->height() >= 44);
    QCOMPARE(card.dismissButton()->y(), card.showButton()->y());
}

void tst_SignInCard::longListIsCut()
{
    HomeWorld world;
    QStringList names;
    for (int i = 0; i < 30; ++i)
        names << QStringLiteral("account-number-%1@example.com").arg(i);
    SignInCard card(accounts(names), {});
    SignInCard one(accounts({"a@x"}), {});
    const int height = card.heightForWidth(420);
    // Two lines of names at most, however many accounts: one line more than a single account.
    QVERIFY(height > one.heightForWidth(420));
    QVERIFY(height - one.heightForWidth(420) < 30);
}

void tst_SignInCard::focusRingReadsOnBothButtons_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("dark");
    for (const TesselTheme &theme : TesselTheme::all())
        for (const bool dark : {false, true})
            QTest::addRow("%s, %s", qPrintable(theme.id), dark ? "dark" : "light") << theme.id << dark;
}

// Tab to either button shows a ring that reads as the other focus rings of the window do (it changes a
// good part of the button's outline clearly), and that stands apart from what lies on both sides of it,
// the card around the button and what the button shows inside the ring: on "Show Errors", a capsule
// filled in the ring's own accent.
void tst_SignInCard::focusRingReadsOnBothButtons()
{
    QFETCH(QString, theme);
    QFETCH(bool, dark);
    HomeWorld world;
    TesselTheme::activate(theme);
    const auto back = qScopeGuard([] { TesselTheme::activate(QLatin1String(TesselTheme::defaultId)); });
    SignInCard card(accounts({"ann@work.com"}), {});
    card.setPalette(TesselCalendarWindow::themePalette(dark));
    card.resize(420, card.heightForWidth(420));
    card.show();
    card.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&card, tessel::test::mustComeMs));
    const QColor accent = Theme::accent().resolve(dark);
    const qreal clear = cardDistance(accent, Theme::card().resolve(dark)) * 2 / 3;
    // The button and 4 pixels round it, as the card draws them.
    constexpr int around = 4;
    const auto picture = [&card](const HomeButton *button) {
        return card.grab(button->geometry().adjusted(-around, -around, around, around)).toImage();
    };
    for (HomeButton *button : {card.dismissButton(), card.showButton()}) {
        const QString name = button->text();
        card.setFocus(Qt::OtherFocusReason);
        QVERIFY(!button->hasFocus());
        const QImage off = picture(button);
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        const QImage on = picture(button);
        QCOMPARE(on.size(), off.size());

        int changed = 0;
        for (int y = 0; y < on.height(); ++y)
            for (int x = 0; x < on.width(); ++x)
                if (cardDistance(off.pixelColor(x, y), on.pixelColor(x, y)) > clear) ++changed;
        const int outline = 2 * (button->width() + button->height());
        QVERIFY2(changed >= outline / 4, qPrintable(QStringLiteral("%1: the focus changed %2 pixels clearly, "
                                                                   "fewer than %3")
                                                        .arg(name)
                                                        .arg(changed)
                                                        .arg(outline / 4)));

        // Down through the middle of the button's top edge: the card above it, the 2-pixel ring, then
        // what lies just inside the ring.
        const int x = on.width() / 2;
        const QColor outside = on.pixelColor(x, around - 2);
        const QColor ring = on.pixelColor(x, around + 1);
        const QColor inside = on.pixelColor(x, around + 3);
        const QString colours = QStringLiteral("%1: outside %2, ring %3, inside %4")
                                    .arg(name, outside.name(), ring.name(), inside.name());
        QVERIFY2(cardDistance(ring, accent) < 24, qPrintable(colours));
        QVERIFY2(test::contrastRatio(ring, outside) >= 3, qPrintable(colours));
        QVERIFY2(test::contrastRatio(ring, inside) >= 3, qPrintable(colours));
    }
}

QTEST_MAIN(tst_SignInCard)
#include "tst_SignInCard.moc"
