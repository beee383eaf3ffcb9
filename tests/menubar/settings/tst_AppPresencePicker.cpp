/*
 * Checks the presence picker as a live widget and through its contrast functions. init() gives
 * every test a new temporary home and a new AppPresence, so the choice starts at the menu bar
 * whatever an earlier test picked. The key and click tests act on the picker's switch and read the
 * result from AppPresence; the caption test goes the other way, changing AppPresence and reading
 * the picker.
 */
#include "menubar/presence/AppPresence.h"
#include "menubar/settings/AppPresencePicker.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The presence picker: its contrast rule, keyboard stepping, clicks and caption.
class tst_AppPresencePicker : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void labelOn_data();
    void labelOn();
    void threshold();
    void arrowsWrap();
    void clickingTheCurrentChoiceChangesNothing();
    void captionFollowsTheChoice();

private:
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppPresence> m_presence;
};

void tst_AppPresencePicker::init()
{
    m_home = std::make_unique<test::TempHome>();
    m_presence = AppPresence::makeForTesting();
    m_presence->appName = QStringLiteral("Tessel Calendar");
}

void tst_AppPresencePicker::cleanup()
{
    // The presence object goes first, so it is destroyed while the temporary home still exists.
    m_presence.reset();
    m_home.reset();
}

void tst_AppPresencePicker::labelOn_data()
{
    QTest::addColumn<QColor>("accent");
    QTest::addColumn<QColor>("label");
    QTest::addRow("white accent: black") << QColor(Qt::white) << QColor(Qt::black);
    QTest::addRow("black accent: white") << QColor(Qt::black) << QColor(Qt::white);
    // This blue has a relative luminance of about 0.14, under the crossover near 0.179, so white
    // contrasts more. The gold below comes to about 0.40 and takes black.
    QTest::addRow("classic blue: white") << QColor(0x0A, 0x64, 0xD8) << QColor(Qt::white);
    QTest::addRow("gold: black") << QColor(0xC9, 0xA4, 0x68) << QColor(Qt::black);
    // A default-constructed QColor is invalid, yet the rule must still give a readable answer.
    QTest::addRow("no colour: white") << QColor() << QColor(Qt::white);
}

void tst_AppPresencePicker::labelOn()
{
    QFETCH(QColor, accent);
    QFETCH(QColor, label);
    QCOMPARE(PresenceContrast::labelOn(accent), label);
}

void tst_AppPresencePicker::threshold()
{
    // The two ratios meet near luminance 0.1791 (both about 4.58): at or below it white wins.
    QVERIFY(PresenceContrast::whiteWins(0.1790));
    QVERIFY(!PresenceContrast::whiteWins(0.1792));
    // The ratio is (lighter + 0.05) / (darker + 0.05): against black 0.2291 / 0.05 = 4.582,
    // against white 1.05 / 0.2291 = 4.583.
    QVERIFY(qAbs(PresenceContrast::ratio(0.1791, 0) - 4.582) < 0.01);
    QVERIFY(qAbs(PresenceContrast::ratio(1, 0.1791) - 4.582) < 0.01);
    // The order of the arguments must not matter, since the function itself finds the lighter one.
    QCOMPARE(PresenceContrast::ratio(0.2, 0.6), PresenceContrast::ratio(0.6, 0.2));
    QCOMPARE(PresenceContrast::luminance(1, 1, 1), 1.0);
    QCOMPARE(PresenceContrast::luminance(0, 0, 0), 0.0);
}

void tst_AppPresencePicker::arrowsWrap()
{
    AppPresencePicker picker(*m_presence);
    picker.show();
    picker.switchWidget()->setFocus();
    QCOMPARE(m_presence->choice(), PresenceChoice::menuBar);
    // The menu bar is the first segment, so Left wraps round to the Dock and the next Right wraps
    // back. The Right after that is a plain step, and the last one wraps again.
    QTest::keyClick(picker.switchWidget(), Qt::Key_Left);
    QCOMPARE(m_presence->choice(), PresenceChoice::dockOnly);
    QTest::keyClick(picker.switchWidget(), Qt::Key_Right);
    QCOMPARE(m_presence->choice(), PresenceChoice::menuBar);
    QTest::keyClick(picker.switchWidget(), Qt::Key_Right);
    QCOMPARE(m_presence->choice(), PresenceChoice::dockOnly);
    QTest::keyClick(picker.switchWidget(), Qt::Key_Right);
    QCOMPARE(m_presence->choice(), PresenceChoice::menuBar);
}

void tst_AppPresencePicker::clickingTheCurrentChoiceChangesNothing()
{
    AppPresencePicker picker(*m_presence);
    picker.resize(300, picker.sizeHint().height());
    picker.show();
    // The spy starts after the picker is built, so it counts nothing but the clicks.
    QSignalSpy posted(m_presence.get(), &AppPresence::appPresenceChanged);
    QWidget *segments = picker.switchWidget();
    // A quarter of the width lands in the left segment, the current choice; three quarters lands
    // in the right one.
    QTest::mouseClick(segments, Qt::LeftButton, {}, QPoint(segments->width() / 4, segments->height() / 2));
    QCOMPARE(posted.size(), 0);
    QTest::mouseClick(segments, Qt::LeftButton, {},
                      QPoint(segments->width() * 3 / 4, segments->height() / 2));
    QCOMPARE(posted.size(), 1);
    QCOMPARE(m_presence->choice(), PresenceChoice::dockOnly);
}

void tst_AppPresencePicker::captionFollowsTheChoice()
{
    AppPresencePicker picker(*m_presence);
    QCOMPARE(picker.caption(),
             QStringLiteral("Tessel Calendar lives in the menu bar. It shows in the Dock and Alt-Tab "
                            "while one of its windows is open."));
    // The same picker is read again with no event loop turn between, so the caption has to be up
    // to date as soon as set() returns.
    m_presence->set(PresenceChoice::dockOnly);
    QCOMPARE(
        picker.caption(),
        QStringLiteral("Tessel Calendar stays in the Dock and Alt-Tab all the time, with no menu-bar item."));
    // Without a label colour the selected label is black or white by contrast with the accent.
    AppPresencePicker::Style style;
    style.accent = [] { return QColor(Qt::white); };
    AppPresencePicker light(*m_presence, style);
    QCOMPARE(light.selectedLabelColor(), QColor(Qt::black));
}

QTEST_MAIN(tst_AppPresencePicker)
#include "tst_AppPresencePicker.moc"
