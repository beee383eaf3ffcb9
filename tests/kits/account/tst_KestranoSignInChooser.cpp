/*
 * Drives the chooser against a fake world that is rebuilt for each test. A typical test clicks a
 * row, tells the world's fake sheet or passkey how to answer, waits until the world has counted
 * one result, and then reads both the view and what was stored. The wait matters because answers
 * arrive through the event loop, not inside the click. The last method used is shared through
 * KestranoPro, so a test that needs one sets it first. The picture tests reuse the same steps and
 * add a geometry check on the laid out children.
 */
#include "ChooserTestKit.h"
#include "kits/account/GoogleGMark.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/ShotFolder.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QTest>

using namespace tessel;
using Method = KestranoSignInMethod;

namespace {
using Methods = QList<Method>;

// The chooser drawn at a width, at the height its content asks for there.
QImage chooserShot(KestranoSignInChooser &chooser, int width)
{
    // The height is worked out for the same width, because rows and labels may wrap differently at
    // another one. Showing and running events come before the grab, so pending layout and repaints
    // are in the picture.
    chooser.resize(width, chooser.heightForWidth(width));
    chooser.show();
    QCoreApplication::processEvents();
    return chooser.grab().toImage();
}

// How much of an image's area inside `box` differs from the colour at its top-left corner.
bool differsInside(const QImage &image, const QRect &box, QRgb background)
{
    // Stops at the first pixel that differs and so answers yes or no. QRect's bottom and right are
    // the last row and column inside the box, hence `<=`. The box must lie within the image, since
    // pixel() gives no usable value outside it.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.pixel(x, y) != background) return true;
    return false;
}
} // namespace

// The sign-in chooser offscreen: its rows and their order, what a row starts, the answers it shows,
// the Google mark, and pictures of every state in light and dark at two widths.
class tst_KestranoSignInChooser : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Left over events run out before the new world exists, so a late answer from the previous
        // test cannot be counted in this one.
        test::drainMain();
        m_world = std::make_unique<test::ChooserWorld>();
        // The label outlives the worlds, so its text is cleared as well. Otherwise a sentence from
        // an earlier test could meet or spoil a check in this one.
        Platform::setAnnouncementLabel(&m_announcement);
        m_announcement.clear();
    }
    void cleanup()
    {
        // Takes the pointer to this object's label back from Platform, which would otherwise keep
        // it after the test object is gone.
        Platform::setAnnouncementLabel(nullptr);
        m_world.reset();
    }

    // The badge is expected just where the stored text names a method that is also offered. A
    // stored method that is not offered changes neither the order nor the badge.
    void rowsFollowTheLastMethod_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Methods>("available");
        QTest::addColumn<Methods>("shown");
        QTest::addColumn<bool>("badge");
        // With all five offered and nothing stored, the order is link, google, apple, passkey,
        // password. A stored method moves to the front and the others keep that order.
        const Methods all = KestranoSignInMethods::allCases();
        QTest::addRow("nothing stored")
            << QString() << all
            << Methods{Method::link, Method::google, Method::apple, Method::passkey, Method::password}
            << false;
        QTest::addRow("apple last") << "apple" << all
                                    << Methods{Method::apple, Method::link, Method::google, Method::passkey,
                                               Method::password}
                                    << true;
        QTest::addRow("Apple in capitals reads as none")
            << "Apple" << all
            << Methods{Method::link, Method::google, Method::apple, Method::passkey, Method::password}
            << false;
        // The available list starts with password, yet link is expected first: the order comes
        // from the chooser's own ranking, not from the order of the list it is given.
        QTest::addRow("last not offered") << "apple" << Methods{Method::password, Method::link}
                                          << Methods{Method::link, Method::password} << false;
        // Without the stored value link would lead here, as in the row above, so this shows
        // password being moved ahead of it.
        QTest::addRow("password last of two") << "password" << Methods{Method::password, Method::link}
                                              << Methods{Method::password, Method::link} << true;
    }
    void rowsFollowTheLastMethod()
    {
        QFETCH(QString, stored);
        QFETCH(Methods, available);
        QFETCH(Methods, shown);
        QFETCH(bool, badge);
        // An empty `stored` leaves the key unset, which is a different case from storing an empty
        // text.
        auto chooser = m_world->chooser({}, available);
        // Read when shown, so a value stored before the view existed counts too.
        if (!stored.isEmpty())
            Defaults::standard().setValue(QString::fromLatin1(KestranoPro::lastSignInMethodKey), stored);
        chooser->show();
        QCOMPARE(chooser->shownMethods(), shown);
        KestranoSignInRow *first = chooser->row(shown.first());
        QCOMPARE(first->isLast(), badge);
        const QString title = KestranoSignInMethods::title(shown.first());
        // The badge is also spoken: the accessible name gains a suffix when the first row is the
        // last used one. The subtitle stays in the description and does not depend on the badge.
        QCOMPARE(first->accessibleName(), badge ? title + ", used last time" : title);
        QCOMPARE(first->accessibleDescription(), KestranoSignInMethods::subtitle(shown.first()));
        // At most one row may carry the badge, so the rest are checked as well.
        for (Method method : shown.mid(1))
            QVERIFY(!chooser->row(method)->isLast());
    }

    void orderFollowsAStoredMethodWhileShown()
    {
        auto chooser = m_world->chooser();
        chooser->show();
        QCOMPARE(chooser->shownMethods().first(), Method::link);
        KestranoPro::setLastSignInMethod(Method::passkey);
        // No events run between the store and this check, so the order has to change within
        // setLastSignInMethod itself.
        QCOMPARE(chooser->shownMethods(),
                 (Methods{Method::passkey, Method::link, Method::google, Method::apple, Method::password}));
        QVERIFY(chooser->row(Method::passkey)->isLast());
        // The rows' positions on screen follow.
        QCoreApplication::processEvents();
        // Positions, unlike the order, come from layout. The chooser gets a definite size that
        // fits its content, and events run before any y is compared.
        chooser->resize(420, chooser->heightForWidth(420));
        QCoreApplication::processEvents();
        QVERIFY(chooser->row(Method::passkey)->y() < chooser->row(Method::link)->y());
    }

    void performTakesTheMethod()
    {
        // Declared before the chooser, because the callback holds a reference to it and must not
        // outlive it.
        QList<Method> asked;
        // The callback's answer decides who signs in: true means the host took the method and the
        // chooser starts nothing, false lets the chooser go on. Here link returns false and
        // reaches the sheet, while google returns true.
        auto chooser = m_world->chooser([&asked](Method method) {
            asked << method;
            return method == Method::google;
        });
        chooser->show();
        // A failure from before is cleared by the tap even when the host takes the method.
        chooser->row(Method::link)->click();
        m_world->sheet.fail();
        QVERIFY(test::waitUntil([&] { return m_world->results->count == 1; }));
        QVERIFY(chooser->failure());
        chooser->row(Method::google)->click();
        // The callback was asked for both taps, but the sheet count below stays at 1, from link
        // alone. The taken google tap leaves the chooser idle with its rows on.
        QCOMPARE(asked, (QList<Method>{Method::link, Method::google}));
        QVERIFY(!chooser->failure());
        QVERIFY(!chooser->busy());
        QCOMPARE(m_world->sheet.started, 1);
        for (Method method : KestranoSignInMethods::allCases())
            QVERIFY(chooser->row(method)->isEnabled());
        // Gives a wrongly queued second result time to arrive. The count stays at 1, since a
        // method the host takes reports no result through the chooser.
        test::drainMain();
        QCOMPARE(m_world->results->count, 1);
    }

    void busyTurnsEveryRowOff()
    {
        auto chooser = m_world->chooser();
        chooser->show();
        chooser->row(Method::google)->click();
        QCOMPARE(m_world->sheet.started, 1);
        QCOMPARE(m_world->sheet.hint(), QStringLiteral("google"));
        QCOMPARE(chooser->busy(), std::optional<Method>(Method::google));
        for (Method method : KestranoSignInMethods::allCases())
            QVERIFY(!chooser->row(method)->isEnabled());
        QCOMPARE(chooser->row(Method::google)->accessibleValue(), QStringLiteral("Signing in"));
        // Assistive tools read the row through its accessibility interface and not through the
        // row's own getter, so value and role are checked there too.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(chooser->row(Method::google));
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Value), QStringLiteral("Signing in"));
        QCOMPARE(face->role(), QAccessible::Button);
        // The busy value belongs to the running row alone, though every row is off.
        QCOMPARE(chooser->row(Method::apple)->accessibleValue(), QString());
        // A second row starts nothing while one runs.
        chooser->row(Method::link)->click();
        QCOMPARE(m_world->sheet.started, 1);
        QCOMPARE(chooser->busy(), std::optional<Method>(Method::google));
    }

    void aTokenStoresTheMethod()
    {
        auto chooser = m_world->chooser();
        chooser->show();
        chooser->row(Method::apple)->click();
        QCOMPARE(m_world->sheet.hint(), QStringLiteral("apple"));
        m_world->sheet.returnWithCode();
        // The answer is waited for before anything is read. From here on the token, the stored
        // method, the row order and the keychain must agree.
        QVERIFY(test::waitUntil([&] { return m_world->results->count == 1; }));
        QCOMPARE(m_world->results->token, std::optional<QString>(QStringLiteral("acct.chooser")));
        QVERIFY(!m_world->results->sentence);
        QCOMPARE(KestranoPro::lastSignInMethod(), std::optional<Method>(Method::apple));
        QVERIFY(!chooser->busy());
        QVERIFY(chooser->row(Method::link)->isEnabled());
        // Success reorders the rows in the view that is still open, so the method just used leads
        // with its badge at once.
        QCOMPARE(chooser->shownMethods().first(), Method::apple);
        QVERIFY(chooser->row(Method::apple)->isLast());
        QCOMPARE(test::sessionItem(*m_world->keychain, QStringLiteral("token")),
                 QStringLiteral("acct.chooser"));
    }

    void aSentenceShowsAndIsAnnounced()
    {
        auto chooser = m_world->chooser();
        chooser->show();
        chooser->row(Method::password)->click();
        QCOMPARE(m_world->sheet.hint(), QStringLiteral("password"));
        // The markup in the sentence is deliberate. A QLabel left on automatic format would take
        // it as rich text and show a bold word in place of the tags.
        m_world->sheet.fail(QStringLiteral("The hub said <b>no</b>"));
        QVERIFY(test::waitUntil([&] { return m_world->results->count == 1; }));
        QCOMPARE(m_world->results->sentence,
                 std::optional<QString>(QStringLiteral("The hub said <b>no</b>")));
        QCOMPARE(chooser->failure(), m_world->results->sentence);
        // The label is found by its text, as the chooser offers no accessor used here. The
        // iterator is kept because the same label must be hidden after the next tap, so the label
        // has to survive that tap.
        const auto labels = chooser->findChildren<QLabel *>();
        const auto shown = std::find_if(labels.begin(), labels.end(), [](QLabel *l) {
            return l->text() == QStringLiteral("The hub said <b>no</b>");
        });
        QVERIFY(shown != labels.end());
        QVERIFY((*shown)->isVisible());
        QCOMPARE((*shown)->textFormat(), Qt::PlainText);
        QCOMPARE(m_announcement.text(), QStringLiteral("The hub said <b>no</b>"));
        // A failed attempt must not become the last used method.
        QVERIFY(!KestranoPro::lastSignInMethod());
        QVERIFY(chooser->row(Method::password)->isEnabled());
        // The next tap clears it.
        chooser->row(Method::link)->click();
        QVERIFY(!chooser->failure());
        QVERIFY(!(*shown)->isVisible());
    }

    void aCancelOnlyTurnsTheRowsBackOn()
    {
        // A different method is stored beforehand, so that a cancelled link attempt would be
        // noticed if it replaced google or cleared it.
        KestranoPro::setLastSignInMethod(Method::google);
        auto chooser = m_world->chooser();
        chooser->show();
        chooser->row(Method::link)->click();
        m_world->sheet.close();
        QVERIFY(test::waitUntil([&] { return m_world->results->count == 1; }));
        // A cancel is told apart from success and failure by having neither token nor sentence. It
        // still counts as one result, so the host learns that the attempt ended.
        QVERIFY(!m_world->results->token);
        QVERIFY(!m_world->results->sentence);
        QVERIFY(!chooser->failure());
        QCOMPARE(KestranoPro::lastSignInMethod(), std::optional<Method>(Method::google));
        QVERIFY(!chooser->busy());
        QVERIFY(chooser->row(Method::link)->isEnabled());
        QVERIFY(m_announcement.text().isEmpty());
    }

    void passkeyPrefersTheKeyAndADismissalOpensNoBrowser()
    {
        auto chooser = m_world->chooser();
        chooser->show();
        chooser->row(Method::passkey)->click();
        // The chooser is busy right after the click, while the passkey request itself is waited
        // for. Dismissing before it has started would have nothing to act on.
        QCOMPARE(chooser->busy(), std::optional<Method>(Method::passkey));
        QVERIFY(test::waitUntil([&] { return m_world->passkey->started == 1; }));
        m_world->passkey->dismiss();
        QVERIFY(test::waitUntil([&] { return m_world->results->count == 1; }));
        QVERIFY(!m_world->results->token && !m_world->results->sentence);
        // Dismissing the key ends the attempt instead of falling back to the sheet.
        QCOMPARE(m_world->sheet.started, 0);
        QVERIFY(!chooser->busy());
    }

    void anAnswerAfterTheViewIsGone()
    {
        auto chooser = m_world->chooser();
        chooser->show();
        chooser->row(Method::google)->click();
        // The view is destroyed while the sheet is still open. The answer must reach the host and
        // store the method without touching the dead view, so neither step may depend on the
        // chooser being alive.
        chooser.reset();
        m_world->sheet.returnWithCode();
        QVERIFY(test::waitUntil([&] { return m_world->results->count == 1; }));
        QCOMPARE(KestranoPro::lastSignInMethod(), std::optional<Method>(Method::google));
    }

    void googleMarkStaysInItsSquare()
    {
        GoogleGMark narrow;
        // Wider than high, so the mark's square is the left 20 by 20 pixels and columns 20 to 29
        // must stay empty.
        narrow.resize(30, 20);
        QImage image(30, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Empty render flags leave out the window background, which render() would otherwise draw.
        // Any alpha found below therefore comes from the mark.
        narrow.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        bool inked = false;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                if (x >= 20) QCOMPARE(qAlpha(image.pixel(x, y)), 0);
                inked = inked || qAlpha(image.pixel(x, y)) > 0;
            }
        // Without this an entirely blank image would pass the loop above.
        QVERIFY(inked);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&narrow);
        // The mark is decoration beside a row that has its own name, so assistive tools are told
        // to skip it.
        QVERIFY(face && face->state().invisible);
    }

    void googleMarkColours_data()
    {
        // Points are given on a 48 unit grid and doubled for the 96 pixel image: (24, 5) is read
        // at (48, 10). They lie inside a solid part of the mark, where smoothing at edges cannot
        // alter the exact colour.
        QTest::addColumn<QPoint>("design");
        QTest::addColumn<QColor>("colour");
        QTest::addRow("red top") << QPoint(24, 5) << QColor(0xEA, 0x43, 0x35);
        QTest::addRow("blue bar") << QPoint(40, 24) << QColor(0x42, 0x85, 0xF4);
        QTest::addRow("yellow left") << QPoint(5, 24) << QColor(0xFB, 0xBC, 0x05);
        QTest::addRow("green bottom") << QPoint(24, 44) << QColor(0x34, 0xA8, 0x53);
        // This point falls in the opening of the ring, to the left of the bar, so nothing may be
        // painted there.
        QTest::addRow("open centre") << QPoint(16, 24) << QColor(Qt::transparent);
    }
    void googleMarkColours()
    {
        QFETCH(QPoint, design);
        QFETCH(QColor, colour);
        QImage image(96, 96, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are read.
            QPainter painter(&image);
            GoogleGMark::paint(painter, QRectF(0, 0, 96, 96));
        }
        QCOMPARE(image.pixelColor(design * 2), colour);
    }

    void pictures_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Gives four cases, each width in light and then in dark.
        for (int width : {360, 480})
            for (bool dark : {false, true})
                QTest::addRow("%d %s", width, dark ? "dark" : "light") << width << dark;
    }
    void pictures()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        test::ShotFolder shots(QStringLiteral("sign-in-chooser"));
        // Set before the chooser is made and kept to the end of the test, so all pictures of one
        // case use one appearance. `ground` is resolved for the same one.
        Appearance::Scope appearance(dark);
        const QString suffix = QStringLiteral("-%1-%2.png").arg(width).arg(dark ? "dark" : "light");
        const QRgb ground = KestranoSignInRow::ground().resolve(dark).rgb();

        auto chooser = m_world->chooser();
        QImage image = chooserShot(*chooser, width);
        QVERIFY(image.save(shots.file("no-last" + suffix)));
        checkLaidOut(*chooser);
        // The footer line is drawn, below every row.
        QVERIFY(differsInside(image, QRect(0, image.height() - 14, width, 10), ground));

        // The chooser is already on screen, so this also covers a picture after a live reorder.
        KestranoPro::setLastSignInMethod(Method::apple);
        image = chooserShot(*chooser, width);
        QVERIFY(image.save(shots.file("apple-last" + suffix)));
        checkLaidOut(*chooser);
        // The Apple row leads, white on black in the light and black on white in the dark.
        const QRect apple = chooser->row(Method::apple)->geometry();
        QCOMPARE(apple.top(), 0);
        // Sampled 8 pixels in from the left at mid height, where the row's plain fill is expected.
        QCOMPARE(image.pixelColor(apple.left() + 8, apple.center().y()),
                 dark ? QColor(Qt::white) : QColor(Qt::black));

        chooser->row(Method::passkey)->click();
        // The busy picture is taken before the passkey is dismissed, as the busy state ends with
        // the answer.
        image = chooserShot(*chooser, width);
        QVERIFY(image.save(shots.file("busy-passkey" + suffix)));
        QVERIFY(test::waitUntil([&] { return m_world->passkey->started == 1; }));
        m_world->passkey->dismiss();
        // The rows must be back on before the next click, since a click on a row that is off
        // starts nothing.
        QVERIFY(test::waitUntil([&] { return !chooser->busy(); }));

        chooser->row(Method::google)->click();
        // A long sentence, so that the label's wrapped height and the footer's place below it are
        // put to the test by checkLaidOut.
        m_world->sheet.fail(
            QStringLiteral("The account service could not be reached. Check your connection and "
                           "try again."));
        QVERIFY(test::waitUntil([&] { return chooser->failure().has_value(); }));
        image = chooserShot(*chooser, width);
        QVERIFY(image.save(shots.file("failure" + suffix)));
        checkLaidOut(*chooser);

        for (QSize size : {QSize(30, 20), QSize(96, 96)}) {
            QImage mark(size, QImage::Format_ARGB32);
            mark.fill(ground);
            QPainter painter(&mark);
            GoogleGMark::paint(painter, QRectF(QPointF(), size));
            // The painter is ended before saving, because it is still declared in this scope and
            // the image must be complete.
            painter.end();
            QVERIFY(mark.save(
                shots.file(QStringLiteral("gmark-%1x%2.png").arg(size.width()).arg(size.height()))));
        }
    }

private:
    // Every child sits inside the chooser, one below the other, none over another.
    void checkLaidOut(KestranoSignInChooser &chooser)
    {
        // Starts at -1 so that a first row at y 0 passes. QRect's bottom is inclusive: a row from
        // 0 with height 60 ends at 59, and the next may start at 60 but not at 59.
        int bottom = -1;
        for (Method method : chooser.shownMethods()) {
            const QRect box = chooser.row(method)->geometry();
            QVERIFY2(box.top() > bottom, qPrintable(KestranoSignInMethods::title(method)));
            QVERIFY(box.height() >= KestranoSignInRow::minimumHeight);
            // A row must have exactly the height its text needs at this width, neither cut off nor
            // stretched.
            QCOMPARE(box.height(), chooser.row(method)->heightForWidth(box.width()));
            QCOMPARE(box.width(), chooser.width());
            bottom = box.bottom();
        }
        // Labels are checked after the rows and go on from the last row's bottom. They are taken
        // in child order, so that order must match the one on screen. Hidden ones, such as a
        // failure label with nothing to say, are left out.
        for (QLabel *label : chooser.findChildren<QLabel *>()) {
            if (!label->isVisible()) continue;
            QVERIFY(label->geometry().top() > bottom);
            QVERIFY(chooser.rect().contains(label->geometry()));
            // A wrapped label that is lower than this would lose its last lines.
            QVERIFY(label->height() >= label->heightForWidth(label->width()));
            bottom = label->geometry().bottom();
        }
    }

    std::unique_ptr<test::ChooserWorld> m_world;
    // A widget may be a plain member here because QTEST_MAIN creates the application before the
    // test object and destroys it afterwards.
    QLabel m_announcement;
};

// The class is declared in a source file, so its moc output is included after it. Without that
// include the test would not link.
QTEST_MAIN(tst_KestranoSignInChooser)
#include "tst_KestranoSignInChooser.moc"
