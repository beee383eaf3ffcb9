/*
 * Draws the calendar window in three looks at two sizes, saves a PNG for each case and checks the
 * geometry before it saves. A pass begins with a fresh temporary home, writes the theme and
 * appearance into the defaults, and only then builds the window, so the settings are in place when
 * the window comes up. One test lays access views over the window's root; the other sends texts
 * through the shared notice and measures the toast in the home view.
 */
#include "calendar/access/AccessView.h"
#include "calendar/home/HomeView.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/store/EventStore.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QLabel>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// One row of the look table: the name goes into picture file names, the other two strings into the
// defaults theme.id and appearance.
struct WindowLook
{
    const char *name;
    const char *theme;
    const char *appearance;
};
const QList<WindowLook> windowLooks{{"classic-light", "classic", "light"},
                                    {"classic-dark", "classic", "dark"},
                                    {"midnight-dark", "midnight", "dark"}};
// With the three looks this makes six windows per test; a further size adds three more.
const QList<QSize> windowSizes{{1180, 820}, {860, 600}};
} // namespace

// Pictures of the access screens and the toast in each look and size, for a person to look at
// ($TESSEL_SHOT_DIR keeps them), with the checks that catch what looked wrong: texts cut, a column
// wider than 520 points, a toast outside its host.
class tst_WindowShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // tzset makes the C library take up the new TZ, so this has to come before any window
        // works with dates.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        HomeView::install();
        // The walkthrough stays closed: these pictures are of the window beneath it.
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
    }
    void accessScreens();
    void toasts();
};

void tst_WindowShots::accessScreens()
{
    test::ShotFolder shots(QStringLiteral("window-access"));
    for (const WindowLook &look : windowLooks) {
        for (const QSize &size : windowSizes) {
            // Declared before the window, so it is destroyed after it: the window never outlives
            // its home, and no setting passes from one look to the next.
            test::TempHome home;
            Defaults::standard().setValue(QStringLiteral("theme.id"), QString::fromLatin1(look.theme));
            Defaults::standard().setValue(QStringLiteral("appearance"), QString::fromLatin1(look.appearance));
            TesselCalendarWindow window;
            window.resize(size);
            window.show();
            for (AccessView::State state : AccessView::allCases()) {
                for (const bool preview : {false, true}) {
                    // The root owns the view and the view is given the root's whole rectangle, so
                    // it lies over whatever content the window shows.
                    auto *view = new AccessView(state, preview, &window.store(), window.root());
                    view->setGeometry(window.root()->rect());
                    view->show();
                    QCoreApplication::processEvents();
                    QVERIFY(view->columnShownWidth() <= AccessView::columnWidth);
                    for (QLabel *label : view->findChildren<QLabel *>()) {
                        // Every shown sentence fits; a hidden one (the folder's open failure) has no room.
                        if (!label->wordWrap() || label->text().isEmpty() || !label->isVisibleTo(view))
                            continue;
                        // heightForWidth gives the height the wrapped text needs at the label's
                        // present width; a smaller label would cut its last lines, and the failure
                        // prints the sentence.
                        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                                 qPrintable(label->text()));
                    }
                    // Look, size, state and preview flag all enter the name, which starts like
                    // classic-light-1180x820- and ends in -preview.png for the preview.
                    const QString file = QStringLiteral("%1-%2x%3-%4%5.png")
                                             .arg(QString::fromLatin1(look.name))
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(AccessView::text(state), preview ? "-preview" : "");
                    QVERIFY(window.grab().save(shots.file(file)));
                    // The root would otherwise keep the view until the window closes, and the
                    // views of earlier states would pile up under the next picture.
                    delete view;
                }
            }
        }
    }
}

void tst_WindowShots::toasts()
{
    test::ShotFolder shots(QStringLiteral("window-toast"));
    // Long enough to need three lines at both window sizes, as the line count below expects.
    const QString longText =
        QStringLiteral("Moved the weekly planning meeting with the whole design team from "
                       "Tuesday morning to Thursday afternoon and told every guest, including "
                       "the three who had declined it, the room and the people who booked it "
                       "last month and the month before that, and then moved it once more "
                       "because the projector in the room was broken again and nobody could "
                       "find the spare one in the cupboard beside the kitchen on the third "
                       "floor, which is where it usually waits for the next meeting");
    for (const WindowLook &look : windowLooks) {
        for (const QSize &size : windowSizes) {
            test::TempHome home;
            QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
            Defaults::standard().setValue(QStringLiteral("theme.id"), QString::fromLatin1(look.theme));
            Defaults::standard().setValue(QStringLiteral("appearance"), QString::fromLatin1(look.appearance));
            // Lets the test move the shell's delays on by hand, so the toast's end needs no real
            // waiting.
            ShellDelay::Timeline time;
            TesselCalendarWindow window;
            window.resize(size);
            window.show();
            // The content is used without a null check on the next line, so the home view has to
            // be there first.
            QTRY_VERIFY(qobject_cast<HomeView *>(window.root()->content()));
            // Looked up once and used for all four notices, so the home view has to reuse this one
            // toast and not make a new one per notice.
            auto *toast = window.root()->content()->findChild<NoticeToast *>();
            QVERIFY(toast);
            int n = 0;
            for (const bool undo : {false, true}) {
                for (const QString &text : {QStringLiteral("Added Lunch with Bo"), longText}) {
                    // The action does nothing when run; what counts is that one is given, which
                    // changes the toast's layout. An empty Action stands for a notice without
                    // undo.
                    Notice::shared().show(text, undo ? Notice::Action([] {}) : Notice::Action());
                    QCoreApplication::processEvents();
                    QVERIFY(toast->isVisible());
                    QVERIFY(window.rect().contains(toast->geometry()));
                    QCOMPARE(toast->lineCount(), text == longText ? 3 : 1);
                    // Numbers run 1 to 4 in loop order: short, long, short with undo, long with
                    // undo.
                    QVERIFY(window.grab().save(shots.file(QStringLiteral("%1-%2x%3-toast%4.png")
                                                              .arg(QString::fromLatin1(look.name))
                                                              .arg(size.width())
                                                              .arg(size.height())
                                                              .arg(++n))));
                }
            }
            // The fourth notice is still up here; once 8000 has passed on the timeline the toast
            // must be hidden at once, without a further wait.
            time.advance(8000);
            QVERIFY(!toast->isVisible());
        }
    }
}

QTEST_MAIN(tst_WindowShots)
#include "tst_WindowShots.moc"
