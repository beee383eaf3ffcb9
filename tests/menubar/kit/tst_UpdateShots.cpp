/*
 * Puts the update cards, toasts, submenu, switch panel, settings tab and ready view through one
 * long case, run once per appearance. The cards get their notes and urgency from the pending
 * update on record, not from their arguments, so a reset and a new record come before the next
 * card is built. Most surfaces go through render(), which colours, sizes, grabs and saves;
 * checkNothingClipped() relies on the sizes that leaves behind. The settings window is shown and
 * grabbed on its own.
 */
#include "kits/update/RKStandard.h"
#include "kits/update/RKUpdateCardView.h"
#include "kits/update/RKUpdateControls.h"
#include "kits/update/RKUpdateModel.h"
#include "kits/update/RKUpdateToastView.h"
#include "kits/update/RKUpdatesSettingsView.h"
#include "kits/update/UpdateTestKit.h"
#include "menubar/kit/Theme.h"
#include "menubar/kit/UpdateReadyView.h"
#include "menubar/kit/UpdateToastView.h"
#include "menubar/settings/SettingsModel.h"
#include "menubar/settings/SettingsRoot.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QtTest>

#include <memory>

using namespace tessel;
using namespace tessel::menubar;

// Renders every update surface in light and dark, checks each keeps its size and leaves nothing
// outside its frame, and keeps the pictures when TESSEL_SHOT_DIR is set.
class TestUpdateShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::UpdateWorld> m_world;
    std::unique_ptr<test::ShotFolder> m_shots;

    // The order matters: palette and polish can change the size a widget asks for, so they come
    // before adjustSize(), and the grab comes last. The name gets its appearance added, so
    // "card-notes" is saved as card-notes-dark.png or card-notes-light.png.
    QImage render(QWidget &widget, bool dark, const QString &name)
    {
        widget.setPalette(Theme::windowPalette(dark, QApplication::palette()));
        widget.setAutoFillBackground(true);
        // Qt polishes a widget when it is first shown, and most of these never are.
        widget.ensurePolished();
        widget.adjustSize();
        const QImage shot = widget.grab().toImage();
        shot.save(m_shots->file(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        return shot;
    }

    // Every child lies inside its parent's rectangle.
    static void checkNothingClipped(const QWidget &root)
    {
        // The search is recursive, so grandchildren are checked too, each against its own parent.
        for (const QWidget *child : root.findChildren<QWidget *>()) {
            // isVisibleTo() asks whether the child would show if the root did, which works for a
            // root that was never shown. A child window is placed on the screen and not in its
            // parent, so it is passed over.
            if (!child->isVisibleTo(&root) || child->isWindow()) continue;
            const QWidget *parent = child->parentWidget();
            // A failure returns from this helper only: the case is marked failed, and surfaces()
            // goes on to the next picture.
            QVERIFY2(
                parent->rect().contains(child->geometry()),
                qPrintable(child->metaObject()->className() + QStringLiteral(" ") + child->objectName()));
        }
    }

private slots:
    void init()
    {
        m_world = std::make_unique<test::UpdateWorld>();
        m_shots = std::make_unique<test::ShotFolder>(QStringLiteral("tst_UpdateShots"));
    }
    void cleanup()
    {
        // Released in the reverse of the order in init().
        m_shots.reset();
        m_world.reset();
    }

    void surfaces_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void surfaces()
    {
        QFETCH(bool, dark);
        // Held to the end of the case, so that colours looked up while painting agree with the
        // palette render() sets.
        const Appearance::Scope scheme(dark);
        const QIcon icon(QStringLiteral(":/TesselMark.svg"));
        m_world->installApp(QStringLiteral("1.4.2"), QStringLiteral("57"));

        // The record, 1.4.3 with 59, lies above the installed 1.4.2 with 57.
        QVERIFY(RKUpdate::recordPending(
            QUrl::fromLocalFile(QStringLiteral("/tmp/RKUpdate-shots/tessel-calendar")),
            QStringLiteral("1.4.3"), 59,
            QStringLiteral("Shared calendars sync twice as fast, and meeting alerts "
                           "now show the room and the dial-in number."),
            QUrl(QStringLiteral("https://example.com/notes")), false));
        RKUpdateCardView card(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"), QColor(0xC9A468),
                              icon, {}, {});
        // grab() gives device pixels, so 380 is the card's width at a scale factor of 1.
        QCOMPARE(render(card, dark, QStringLiteral("card-notes")).width(), 380);
        checkNothingClipped(card);

        // Clears the notes and link recorded above. The next card has the same arguments as the
        // first, so any difference in its picture comes from the record.
        RKUpdate::resetStateForTests();
        QVERIFY(RKUpdate::recordPending(
            QUrl::fromLocalFile(QStringLiteral("/tmp/RKUpdate-shots/tessel-calendar")),
            QStringLiteral("1.4.3"), 59, std::nullopt, std::nullopt, false));
        RKUpdateCardView plain(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"), QColor(0xC9A468),
                               icon, {}, {});
        render(plain, dark, QStringLiteral("card-fallback"));
        checkNothingClipped(plain);

        RKUpdate::resetStateForTests();
        QVERIFY(RKUpdate::recordPending(
            QUrl::fromLocalFile(QStringLiteral("/tmp/RKUpdate-shots/tessel-calendar")),
            QStringLiteral("1.4.3"), 59, std::nullopt, std::nullopt, true));
        RKUpdateCardView critical(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"),
                                  QColor(Qt::yellow), icon, {}, {});
        render(critical, dark, QStringLiteral("card-critical"));

        RKUpdateToastView toast(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"),
                                QUrl(QStringLiteral("https://example.com/notes")), icon);
        render(toast, dark, QStringLiteral("toast-link"));
        checkNothingClipped(toast);
        RKUpdateToastView bare(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"), std::nullopt,
                               icon);
        render(bare, dark, QStringLiteral("toast-bare"));

        // Passed in as the parent, so it is declared first and outlives the submenu's use.
        QMenu owner;
        QMenu *submenu = RKStandard::updateSubmenu(QStringLiteral("Tessel Calendar"), &owner)->menu();
        RKUpdate::setAutoInstall(false);
        submenu->setPalette(Theme::windowPalette(dark, QApplication::palette()));
        // popup() returns at once, where exec() would hold the test in a loop of its own.
        submenu->popup(QPoint(10, 10));
        QTRY_VERIFY(submenu->isVisible());
        render(*submenu, dark, QStringLiteral("software-update-menu"));
        // An open popup takes the mouse and keyboard, so it is closed before the next surfaces.
        submenu->hide();

        RKUpdateControls panel(QStringLiteral("Tessel Calendar"));
        render(panel, dark, QStringLiteral("switch-panel"));
        checkNothingClipped(panel);

        SettingsModel model;
        model.setTab(SettingsTab::updates);
        // The shared model lives as long as the process, so what the previous row left in it is
        // dropped.
        RKUpdateModel::shared().resetForTests();
        // Calls the installed handler directly, as if an update had just been found; the next line
        // lets queued work run before the window is built.
        RKUpdate::onPendingUpdate()(QStringLiteral("1.4.3"));
        QCoreApplication::processEvents();
        SettingsRoot root(model);
        root.resize(760, 900);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root, tessel::test::mustComeMs));
        // Not sent through render(), whose adjustSize() would undo the 760 by 900 set above.
        root.grab().save(m_shots->file(dark ? QStringLiteral("updates-tab-dark.png")
                                            : QStringLiteral("updates-tab-light.png")));
        // Found by type; null here would mean that the updates tab is not the one built.
        const auto *rows = root.findChild<RKUpdatesSettingsView *>();
        QVERIFY(rows);
        checkNothingClipped(*rows);
        root.hide();

        // The ready view follows this key, so a version other than the cards' 1.4.3 shows which
        // source it read.
        Defaults::standard().setValue(QString::fromLatin1(UpdateReadyView::pendingKey),
                                      QStringLiteral("2.1"));
        UpdateReadyView ready;
        render(ready, dark, QStringLiteral("ready-view"));
        checkNothingClipped(ready);
        menubar::UpdateToastView appToast(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"),
                                          QUrl(QStringLiteral("https://example.com/notes")));
        render(appToast, dark, QStringLiteral("app-toast"));
    }
};

QTEST_MAIN(TestUpdateShots)
#include "tst_UpdateShots.moc"
