// Offscreen pictures of the optional-event bar, the dotted border, the travel badges and the morning
// brief's card in classic light and midnight dark, with checks of what a person would see go wrong:
// labels cut or shrunk at the usual width, parts outside the card.

#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/understanding/MorningBriefButton.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "calendar/understanding/OptionalBar.h"
#include "calendar/understanding/OptionalBarButton.h"
#include "calendar/understanding/OptionalEvents.h"
#include "calendar/understanding/TravelBadge.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// The theme and the darkness are set apart: `theme` is the value stored and activated, while
// `dark` picks the host's palette and the wash's strength. `name` goes only into the picture's
// file name.
struct UnderstandingLook
{
    const char *name;
    const char *theme;
    bool dark;
};
const QList<UnderstandingLook> understandingLooks{{"classic-light", "classic", false},
                                                  {"midnight-dark", "midnight", true}};

// Stores the theme before activating it, so the saved setting and the active theme agree. The
// setting outlasts the host, so each look calls this again before drawing. The host comes back
// hidden, and widgets parented to it are deleted with it.
std::unique_ptr<QWidget> understandingHost(const UnderstandingLook &look, QSize size)
{
    Defaults::standard().setValue(QString::fromLatin1(TesselTheme::key), QString::fromLatin1(look.theme));
    TesselTheme::activate(QString::fromLatin1(look.theme));
    auto host = std::make_unique<QWidget>();
    host->setPalette(TesselCalendarWindow::themePalette(look.dark));
    host->setAutoFillBackground(true);
    host->resize(size);
    return host;
}

// Draws the widget at a chosen pixel density whatever the real screen has. A 420 × 66 host at
// scale 2 gives an image of 840 × 132 pixels. The pixel ratio lets `render` go on working in the
// widget's own units; without it the widget would fill just the top left quarter.
QImage understandingGrab(QWidget *widget, qreal scale)
{
    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised memory, so it must be filled before anything is drawn over
    // it.
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}
} // namespace

class tst_UnderstandingShots : public QObject
{
    Q_OBJECT
private slots:
    // One home serves the whole run. It has to exist before `understandingHost` first writes the
    // theme setting.
    void initTestCase() { m_home = std::make_unique<test::TempHome>(); }
    void cleanupTestCase() { m_home.reset(); }
    void optionalBar();
    void dottedBorders();
    void badges();
    void briefCard();

private:
    std::unique_ptr<test::TempHome> m_home;
    test::ShotFolder m_shots{QStringLiteral("understanding")};
};

void tst_UnderstandingShots::optionalBar()
{
    for (const UnderstandingLook &look : understandingLooks) {
        auto host = understandingHost(look, QSize(420, 66));
        auto *column = new QVBoxLayout(host.get());
        // Without margins the bar starts at the host's left edge and spans its full width, so the
        // positions checked below can be counted from 0 to 420.
        column->setContentsMargins(0, 0, 0, 0);
        auto *bar = new OptionalBar({}, {}, host.get());
        column->addWidget(bar);
        host->show();
        // The layout gives the buttons their places when the window is shown, so their geometry
        // means nothing before this wait.
        QVERIFY(QTest::qWaitForWindowExposed(host.get(), tessel::test::mustComeMs));
        for (const qreal scale : {1.0, 2.0})
            QVERIFY(
                understandingGrab(host.get(), scale)
                    .save(m_shots.file(QStringLiteral("optional-bar-%1@%2x.png").arg(look.name).arg(scale))));
        // The two buttons share the row, and at 420 neither label shrinks.
        QCOMPARE(bar->passButton()->width(), bar->addButton()->width());
        // The least height is also the expected one: a button that grew, for instance to hold a
        // second line of text, fails here too.
        QCOMPARE(bar->passButton()->height(), OptionalBarButton::minHeight);
        QCOMPARE(bar->passButton()->geometry().left(), 16);
        // QRect's right edge is left + width - 1, so a 16 pixel margin at width 420 puts the last
        // column at 403.
        QCOMPARE(bar->addButton()->geometry().right(), 420 - 16 - 1);
        // Equality with the full subheadline font is the test for a label that didn't have to
        // shrink. Both buttons are checked, since their texts differ in length.
        QCOMPARE(bar->passButton()->fittedFont(),
                 Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
        QCOMPARE(bar->addButton()->fittedFont(), Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
    }
}

// Paints the border straight into images, with no window shown. The host serves just to supply the
// theme and its ground colour.
void tst_UnderstandingShots::dottedBorders()
{
    struct Shape
    {
        const char *name;
        QSizeF size;
        double radius;
        double width;
    };
    const QList<Shape> shapes{
        {"week-block", {120, 60}, 6, 1.6}, {"all-day", {160, 20}, 5, 1.6}, {"month-cell", {110, 18}, 4, 1.3}};
    for (const UnderstandingLook &look : understandingLooks) {
        auto host = understandingHost(look, QSize(10, 10));
        const QColor ground = host->palette().color(QPalette::Window);
        for (const Shape &shape : shapes) {
            // Leaves 8 units of ground on every side of the shape, at two pixels a unit: the 120 ×
            // 60 block gets 136 × 76 units, or 272 × 152 pixels.
            QImage image((shape.size + QSizeF(16, 16)).toSize() * 2, QImage::Format_ARGB32_Premultiplied);
            // The painter now works in units, but `pixelColor` below still counts real pixels. The
            // box's top edge at 8 units is pixel row 16, and the row compared with the ground is
            // 14, clear of the edge's antialiasing.
            image.setDevicePixelRatio(2);
            image.fill(ground);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF box(QPointF(8, 8), shape.size);
            QColor wash(0x0A, 0x84, 0xFF);
            // The wash is the border's own blue, laid on more strongly over the dark ground. It is
            // painted first so that the dots come out on top of it.
            wash.setAlphaF(look.dark ? 0.28 : 0.16);
            QPainterPath path;
            path.addRoundedRect(box, shape.radius, shape.radius);
            painter.fillPath(path, wash);
            OptionalEvents::optionalLook(painter, box, true, 0x0A84FF, shape.radius, shape.width);
            painter.end();
            QVERIFY(
                image.save(m_shots.file(QStringLiteral("border-%1-%2@2x.png").arg(shape.name, look.name))));
            // The dots lie inside the shape: nothing is painted outside its box.
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, 8 * 2 - 2), ground);
        }
    }
}

void tst_UnderstandingShots::badges()
{
    // The first three rows differ in their provider alone. The others pass none, so `fill` has
    // just the given colour to go by.
    const QList<std::pair<TravelMode::Kind, std::optional<QString>>> kinds{
        {TravelMode::Kind::call, QStringLiteral("zoom")},
        {TravelMode::Kind::call, QStringLiteral("meet")},
        {TravelMode::Kind::call, QStringLiteral("teams")},
        {TravelMode::Kind::call, std::nullopt},
        {TravelMode::Kind::walk, std::nullopt},
        {TravelMode::Kind::drive, std::nullopt},
        {TravelMode::Kind::place, std::nullopt}};
    for (const UnderstandingLook &look : understandingLooks) {
        auto host = understandingHost(look, QSize(10, 10));
        // Painted straight into a 4× image, as a 4× screen would show it.
        QImage image(QSize(int(kinds.size()) * 18 + 4, 18) * 4, QImage::Format_ARGB32_Premultiplied);
        // Seven badges at 18 units each plus 4 make 130 × 18 units, or 520 × 72 pixels. The row
        // starts at x = 2 and the last badge at 2 + 6 × 18 = 110, so a new entry in `kinds` widens
        // the image by itself.
        image.setDevicePixelRatio(4);
        image.fill(host->palette().color(QPalette::Window));
        QPainter painter(&image);
        qreal x = 2;
        for (const auto &[kind, provider] : kinds) {
            TravelBadge::paint(painter, QRectF(x, 2, TravelBadge::side, TravelBadge::side), kind,
                               TravelBadge::fill(provider, QColor(0xE0, 0x6C, 0x2B)));
            x += 18;
        }
        // Painting must be over before the image is saved.
        painter.end();
        QVERIFY(image.save(m_shots.file(QStringLiteral("badges-%1@4x.png").arg(look.name))));
    }
}

void tst_UnderstandingShots::briefCard()
{
    // The third line is the longest and so the likeliest to wrap, which is what the height check
    // on the open card's lines is for.
    const MorningBrief brief{{"3 events left today.", "Now: Design review, until 10:30.",
                              "Next: 11:00, Lunch with Sam at the new place on Elm Street.",
                              "One call and 2 drives.", "Free after 17:00.",
                              "To do: Pay the rent, and 2 more.", "Sunny, high of 21°."}};
    for (const UnderstandingLook &look : understandingLooks) {
        for (const bool open : {false, true}) {
            // The height of 10 is a placeholder: the real one is known once the card is in the
            // layout.
            auto host = understandingHost(look, QSize(300, 10));
            auto *column = new QVBoxLayout(host.get());
            column->setContentsMargins(12, 8, 12, 8);
            auto *card = new MorningBriefCard(brief, {}, {}, host.get());
            // Set before the layout is asked for its size hint, so the host is measured for the
            // state that will be shown.
            card->setOpen(open);
            column->addWidget(card);
            // The stretch takes up the spare height, so the card isn't pulled taller than it asks
            // to be.
            column->addStretch(1);
            host->resize(300, column->sizeHint().height() + 8);
            host->show();
            QVERIFY(QTest::qWaitForWindowExposed(host.get(), tessel::test::mustComeMs));
            // Gives the event loop one more turn, so layout work still queued is done before the
            // pictures and the checks.
            QTest::qWait(0);
            for (const qreal scale : {1.0, 2.0})
                QVERIFY(understandingGrab(host.get(), scale)
                            .save(m_shots.file(QStringLiteral("brief-%1-%2@%3x.png")
                                                   .arg(open ? "open" : "folded", look.name)
                                                   .arg(scale))));
            // The host's 300 less the two side margins of 12.
            QCOMPARE(card->width(), 276);
            // `geometry()` is in the coordinates of the widget's parent, so these checks measure
            // against the card only for its direct children. A button moved into a nested widget
            // would need its rectangle mapped first.
            QVERIFY(card->rect().contains(card->foldButton()->geometry()));
            QVERIFY(card->rect().contains(card->dismissButton()->geometry()));
            if (open) {
                for (QLabel *line : card->lines()) {
                    QVERIFY(card->rect().contains(line->geometry()));
                    // Lying inside the card isn't enough: a wrapped line given too little height
                    // would still pass that check with its text cut.
                    QVERIFY(line->height() >= line->heightForWidth(line->width()));
                }
                QVERIFY(card->rect().contains(card->askButton()->geometry()));
            } else {
                // A folded card hides its lines, so the fold button has to carry some of the brief
                // itself.
                QVERIFY(!card->foldButton()->shownDetail().isEmpty());
            }
        }
    }
}

QTEST_MAIN(tst_UnderstandingShots)
#include "tst_UnderstandingShots.moc"
