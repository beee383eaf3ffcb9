/*
 * Checks when an alert window is cut to an opaque shape. Without a compositor see-through pixels
 * are not blended, so a card or banner is cut to its visible body; with one the cut is lifted. A
 * scoped Compositor::Override fixes the answer for each test, and the panel's mask is compared
 * with what its content draws.
 */
#include "menubar/alerts/AlertCardView.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/alerts/BannerView.h"
#include "platform/Compositor.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

namespace {
AlertCardModel shapeModel()
{
    AlertCardModel m;
    m.countdown = QStringLiteral("in 4:05");
    m.title = QStringLiteral("Weekly sync");
    m.joinLabel = QStringLiteral("Join Meet");
    return m;
}
} // namespace

// Which alert windows take an opaque shape, when, and which shape.
class tst_AlertPanelShape : public QObject
{
    Q_OBJECT
private slots:
    void withoutCompositorTheCardIsCutToItsGround();
    void withCompositorNothingIsCut();
    void bannerIsCutToItsBody();
    void fullScreenPanelIsNeverCut();
};

// Compares the mask with the card's ground, then switches the compositor on and off under the same
// panel, which has to follow without being built again.
void tst_AlertPanelShape::withoutCompositorTheCardIsCutToItsGround()
{
    const Compositor::Override none(false);
    // The view comes before the panel because its size hint sets the panel's rectangle.
    auto *view = new AlertCardView(shapeModel(), AlertActions{}, true);
    std::unique_ptr<AlertPanel> panel(
        AlertPanel::make(QRect(QPoint(100, 100), view->sizeHint()), false, true));
    panel->setContent(view);
    QVERIFY(panel->shaped());
    const QRect ground = view->groundRect().toAlignedRect();
    const QRect cut = panel->mask().boundingRect();
    // The cut is the ground (give or take the rounding of its edge), not the shadow's margin.
    QVERIFY2(
        std::abs(cut.left() - ground.left()) <= 1 && std::abs(cut.right() - ground.right()) <= 1 &&
            std::abs(cut.top() - ground.top()) <= 1 && std::abs(cut.bottom() - ground.bottom()) <= 1,
        qPrintable(
            QStringLiteral("cut %1,%2 %3x%4").arg(cut.x()).arg(cut.y()).arg(cut.width()).arg(cut.height())));
    // Makes sure there is a margin to cut away. Without it, a mask as large as the window would
    // pass the comparison above.
    QVERIFY(ground.left() > 10);
    // The rounded corners are outside the cut; the middle of each edge is inside.
    QVERIFY(!panel->mask().contains(ground.topLeft()));
    QVERIFY(panel->mask().contains(QPoint(ground.center().x(), ground.top() + 1)));
    QVERIFY(panel->mask().contains(QPoint(ground.left() + 1, ground.center().y())));

    // A compositor starting lifts the cut; stopping brings it back.
    {
        // Lasts only for this block; at the closing brace the outer override, with no compositor,
        // holds again.
        const Compositor::Override running(true);
        QVERIFY(!panel->shaped());
    }
    QVERIFY(panel->shaped());
}

void tst_AlertPanelShape::withCompositorNothingIsCut()
{
    const Compositor::Override running(true);
    auto *view = new AlertCardView(shapeModel(), AlertActions{}, true);
    std::unique_ptr<AlertPanel> panel(
        AlertPanel::make(QRect(QPoint(100, 100), view->sizeHint()), false, true));
    panel->setContent(view);
    QVERIFY(!panel->shaped());
    // The shape is known even while it is not applied, so it is ready if the compositor stops.
    QVERIFY(!panel->opaqueShape().isEmpty());
}

void tst_AlertPanelShape::bannerIsCutToItsBody()
{
    const Compositor::Override none(false);
    auto *view = new BannerView(QStringLiteral("Weekly sync"), QStringLiteral("in 1 min"), std::nullopt,
                                AlertActions{});
    std::unique_ptr<AlertPanel> panel(AlertPanel::make(QRect(QPoint(0, 0), view->sizeHint()), true));
    panel->setContent(view);
    QVERIFY(panel->shaped());
    // The body fills the full banner width, so unlike the card it loses only its rounded corners
    // at the sides.
    QCOMPARE(panel->mask().boundingRect().width(), BannerView::bannerWidth);
    QVERIFY(!panel->mask().contains(QPoint(0, 0)));
    QVERIFY(panel->mask().contains(QPoint(BannerView::bannerWidth / 2, 1)));
}

// The same card content is used without its card form. The panel then offers no opaque shape, so
// even a missing compositor has nothing to cut.
void tst_AlertPanelShape::fullScreenPanelIsNeverCut()
{
    const Compositor::Override none(false);
    std::unique_ptr<AlertPanel> panel(AlertPanel::make(QRect(0, 0, 1280, 800), false, false));
    panel->setContent(new AlertCardView(shapeModel(), AlertActions{}, false));
    QVERIFY(panel->opaqueShape().isEmpty());
    QVERIFY(!panel->shaped());
}

QTEST_MAIN(tst_AlertPanelShape)
#include "tst_AlertPanelShape.moc"
