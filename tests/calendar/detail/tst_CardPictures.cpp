/*
 * Draws the card's chip, guest faces and facts table into images and checks their sizes, texts and
 * pixels. Before each test or data row init() sets up a temporary home, the classic theme and the
 * light look; a test that wants dark overrides that before it draws, and cleanup() takes the
 * override away. Positions are given in logical points and turned into pixels by the helpers, and
 * colours are compared with a tolerance because edges are smoothed. The same sample guests, facts
 * and answers feed the checks and the pictures that sheet() saves.
 */
#include "calendar/detail/CardStatusChip.h"
#include "calendar/detail/CardSymbols.h"
#include "calendar/detail/EventFactsTable.h"
#include "calendar/detail/GuestFaces.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "platform/Appearance.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;

// The card's answer chip, guest faces and facts table, drawn offscreen: what they draw for each input,
// checked on the pixels, and pictures of every case in light and dark for a person to look at.
class tst_CardPictures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chipTakesNoSpaceWithoutAnAnswer();
    void chipFillAndBorder_data();
    void chipFillAndBorder();
    void facesAndBubble_data();
    void facesAndBubble();
    void onlyNoReplyRingIsDashed();
    void factsTableWrapsAndCopies();
    void everySymbolIsDrawn();
    void sheet_data();
    void sheet();

private:
    // Made in init() and dropped in cleanup(), so a data row does not see what the one before it
    // left there.
    std::unique_ptr<test::TempHome> m_home;
};

namespace {
constexpr qreal picturesScale = 2;

QImage picturesRender(QWidget &widget)
{
    widget.ensurePolished();
    // Only a widget with no area gets its size here. One that is already sized keeps it, as the
    // page in sheet() must keep its width of 420.
    if (widget.size().isEmpty()) widget.resize(widget.sizeHint());
    QImage image((QSizeF(widget.size()) * picturesScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, painting is in points while the image holds two pixels per point: a
    // widget of 100 by 20 gives an image of 200 by 40.
    image.setDevicePixelRatio(picturesScale);
    // The ground comes first because a widget may leave pixels uncovered, such as those outside a
    // rounded corner.
    image.fill(Theme::ground().resolve());
    widget.render(&image);
    return image;
}

// A pixel in logical points.
QColor picturesAt(const QImage &image, qreal x, qreal y)
{
    // The cast cuts off fractions, so a y of 0.4 reads pixel row 0, 0.6 reads row 1 and 2.5 reads
    // row 5.
    return image.pixelColor(int(x * picturesScale), int(y * picturesScale));
}

// The sum of the three channel differences, from 0 for the same colour to 765 for black against
// white. Alpha is ignored.
int picturesDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// With the default of 40, three channels that are each off by 13 pass with 39, and each off by 14
// fail with 42.
bool picturesNear(const QColor &a, const QColor &b, int tolerance = 40)
{
    return picturesDistance(a, b) <= tolerance;
}

// Names and statuses repeat with different periods, 11 and 6. The first five guests cover the five
// statuses, which everySymbolIsDrawn() relies on, and the sixth has an empty name.
QList<CardGuest> picturesGuests(int count)
{
    static const QStringList names{
        QStringLiteral("Ann Lee"),  QStringLiteral("Bo Smith"),   QStringLiteral("cy@example.com"),
        QStringLiteral("Di"),       QStringLiteral("Émile Zola"), QString(),
        QStringLiteral("Fay Wu"),   QStringLiteral("Gil Ma"),     QStringLiteral("Hal"),
        QStringLiteral("Ivy Chen"), QStringLiteral("Jo")};
    using S = CardGuest::Status;
    static const QList<S> statuses{S::going, S::maybe, S::notGoing, S::noReply, S::unknown, S::going};
    QList<CardGuest> out;
    for (int i = 0; i < count; ++i)
        out.append(CardGuest{names.at(i % names.size()), std::nullopt, statuses.at(i % statuses.size())});
    return out;
}

// Short and long values are mixed so that a narrow table has to wrap some of them. The first fact
// is the one that the selection test clicks.
QList<EventFacts::Fact> picturesFacts()
{
    return {{QStringLiteral("starts"), QStringLiteral("Tuesday, March 10, 2026, 11 PM")},
            {QStringLiteral("ends"), QStringLiteral("Wednesday, March 11, 2026, 1 AM")},
            {QStringLiteral("repeat"), QStringLiteral("Every 2 weeks, until Tuesday, March 31, 2026")},
            {QStringLiteral("alert"), QStringLiteral("1 day before")},
            {QStringLiteral("alert 2"), QStringLiteral("at 6:30 PM, Monday, March 9, 2026")},
            {QStringLiteral("show as"), QStringLiteral("Out of office")},
            {QStringLiteral("visibility"),
             QStringLiteral("Private: people who share this calendar see only busy")},
            {QStringLiteral("invitees"), QStringLiteral("5 invited: 3 going, 2 no reply")},
            {QStringLiteral("link"), QStringLiteral("docs.example.com")}};
}

// The last entry has no chip, so users of this list must allow for a missing one.
QList<CardAnswer> picturesAnswers()
{
    return {CardAnswer::answered(RSVP::accepted),   CardAnswer::answered(RSVP::declined),
            CardAnswer::answered(RSVP::tentative),  CardAnswer(CardAnswer::Case::invited),
            CardAnswer(CardAnswer::Case::optional), CardAnswer(CardAnswer::Case::going),
            CardAnswer(CardAnswer::Case::maybe),    CardAnswer(CardAnswer::Case::declined),
            CardAnswer(CardAnswer::Case::canceled), CardAnswer(CardAnswer::Case::none)};
}
} // namespace

void tst_CardPictures::initTestCase()
{
    // A fixed point size keeps text and the sizes derived from it from following the machine's
    // default.
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    QApplication::setFont(font);
}

void tst_CardPictures::init()
{
    m_home = std::make_unique<test::TempHome>();
    TesselTheme::activate(QStringLiteral("classic"));
    // Theme and appearance are shared across the process, so they are set again for each run;
    // false means light.
    Appearance::shared().setOverride(false);
}

void tst_CardPictures::cleanup()
{
    Appearance::shared().setOverride(std::nullopt);
    m_home.reset();
}

void tst_CardPictures::chipTakesNoSpaceWithoutAnAnswer()
{
    QWidget holder;
    auto *chip = new CardStatusChip(CardAnswer(CardAnswer::Case::none), &holder);
    QCOMPARE(chip->sizeHint(), QSize(0, 0));
    // A child counts as visible only once its parent is shown, so the check below proves that the
    // chip hides itself.
    holder.show();
    QVERIFY(!chip->isVisible());
    // There is no call to show() here: setAnswer() alone has to bring the chip back.
    chip->setAnswer(CardAnswer(CardAnswer::Case::going));
    QVERIFY(chip->isVisible());
    // A loose bound, since the exact width depends on the font.
    QVERIFY(chip->sizeHint().width() > 60);
    QCOMPARE(chip->accessibleName(), QStringLiteral("Going"));
}

void tst_CardPictures::chipFillAndBorder_data()
{
    QTest::addColumn<CardAnswer>("answer");
    QTest::addColumn<bool>("dark");
    // Both looks run through the same four answers, because fill and border colours are resolved
    // separately for each.
    for (const bool dark : {false, true}) {
        const char *look = dark ? "dark" : "light";
        QTest::addRow("invited %s", look) << CardAnswer(CardAnswer::Case::invited) << dark;
        QTest::addRow("optional %s", look) << CardAnswer(CardAnswer::Case::optional) << dark;
        QTest::addRow("going %s", look) << CardAnswer(CardAnswer::Case::going) << dark;
        QTest::addRow("answered %s", look) << CardAnswer::answered(RSVP::tentative) << dark;
    }
}

void tst_CardPictures::chipFillAndBorder()
{
    QFETCH(CardAnswer, answer);
    QFETCH(bool, dark);
    // Set before the chip is made, so that it cannot pick up colours of the light look from
    // init().
    Appearance::shared().setOverride(dark);
    CardStatusChip chip(answer);
    const QImage image = picturesRender(chip);
    const QSize size = chip.sizeHint();
    // Invited is the one case here that is filled with the soft accent; the others expect the
    // raised colour.
    const bool invited = answer.value() == CardAnswer::Case::invited;
    // The fill, between the symbol and the text's top.
    const QColor fill = picturesAt(image, size.width() / 2.0, 2.5);
    QVERIFY2(picturesNear(fill, (invited ? Theme::accentSoft() : Theme::raised()).resolve(dark)),
             qPrintable(fill.name()));
    // The border, on the capsule's top edge half a point in.
    const QColor edge = picturesAt(image, size.width() / 2.0, 0.4);
    // An invited chip has the same colour at its edge as in its fill, so no border shows.
    if (invited) {
        QVERIFY2(picturesNear(edge, Theme::accentSoft().resolve(dark)), qPrintable(edge.name()));
    } else if (answer.value() == CardAnswer::Case::optional) {
        // Dots: along the top edge both the muted dots and the fill between them show.
        int dots = 0;
        int gaps = 0;
        // Starts and stops half the height from the ends to stay clear of the capsule's round
        // caps. In steps of one pixel, a chip of 100 by 20 is read from 10 up to 90, which makes
        // 160 samples.
        for (qreal x = size.height() / 2.0; x < size.width() - size.height() / 2.0; x += 0.5) {
            const QColor c = picturesAt(image, x, 0.6);
            // Dots are small and smoothed, so their colour gets the wide tolerance of 90, while
            // the fill between them must match within 30. A blended pixel may count as neither.
            dots += picturesNear(c, Theme::muted().resolve(dark), 90);
            gaps += picturesNear(c, Theme::raised().resolve(dark), 30);
        }
        QVERIFY2(dots > 3 && gaps > 3, qPrintable(QStringLiteral("%1 dots, %2 gaps").arg(dots).arg(gaps)));
    } else {
        // Only asks that the edge differs from the fill by more than 8, which shows that a border
        // is there but not which colour it has.
        QVERIFY2(!picturesNear(edge, Theme::raised().resolve(dark), 8), qPrintable(edge.name()));
    }
}

void tst_CardPictures::facesAndBubble_data()
{
    QTest::addColumn<int>("guests");
    QTest::addColumn<qreal>("size");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("faces");
    QTest::addColumn<QString>("bubble");
    QTest::addRow("6 of 6") << 6 << 30.0 << 6 << 6 << QString();
    // Guests past the maximum go into the bubble: 7 - 6 = 1, hence "+1" beside six full faces.
    QTest::addRow("7 of 6") << 7 << 30.0 << 6 << 6 << QStringLiteral("+1");
    QTest::addRow("max 0 with 3") << 3 << 26.0 << 0 << 0 << QStringLiteral("+3");
    QTest::addRow("no guests") << 0 << 26.0 << 5 << 0 << QString();
    // The maximum is raised to 0 before the rest is counted; 2 - (-4) would otherwise announce 6
    // guests instead of 2.
    QTest::addRow("negative max draws as 0") << 2 << 26.0 << -4 << 0 << QStringLiteral("+2");
}

void tst_CardPictures::facesAndBubble()
{
    QFETCH(int, guests);
    QFETCH(qreal, size);
    QFETCH(int, max);
    QFETCH(int, faces);
    QFETCH(QString, bubble);
    GuestFaces row(picturesGuests(guests), size, max);
    QCOMPARE(row.faceCount(), faces);
    QCOMPARE(row.bubbleText(), bubble);
    // The bubble takes a place in the row like a face, so 7 guests with a maximum of 6 still make
    // seven items.
    const int items = faces + (bubble.isEmpty() ? 0 : 1);
    // With no guests the row must take no space, so the width formula, which adds the outline on
    // both sides, does not apply.
    if (items == 0) {
        QCOMPARE(row.sizeHint(), QSize(0, 0));
        return;
    }
    // Each item overlaps the one before by 16 % of its diameter.
    const qreal width = items * size - (items - 1) * size * 0.16 + 2 * GuestFaces::outlineGap;
    // Seven items of 30 give 210 - 6 * 4.8 = 181.2 points plus the outline gap on both sides,
    // rounded up so that the last item is not cut off.
    QCOMPARE(row.sizeHint().width(), int(std::ceil(width)));
    const QImage image = picturesRender(row);
    if (!bubble.isEmpty()) {
        // The bubble is the last item: card-filled with a line ring.
        const qreal centre = GuestFaces::outlineGap + faces * size * 0.84 + size / 2;
        // After six faces of 30 the bubble's centre is 6 * 25.2 + 15 = 166.2 points past the gap.
        // Half a point below its top edge the sample lands on the ring.
        const QColor ring = picturesAt(image, centre, GuestFaces::outlineGap + 0.5);
        QVERIFY2(picturesNear(ring, Theme::line().resolve(false), 60), qPrintable(ring.name()));
        // The face before reaches to 0.34 of the size left of the centre, so 0.32 is just past it,
        // and still well away from the number in the middle.
        const QColor inside = picturesAt(image, centre - size * 0.32, GuestFaces::outlineGap + size / 2);
        QVERIFY2(picturesNear(inside, Theme::card().resolve(false), 20), qPrintable(inside.name()));
    }
}

void tst_CardPictures::onlyNoReplyRingIsDashed()
{
    using S = CardGuest::Status;
    const qreal size = 30;
    for (const S status : {S::going, S::maybe, S::notGoing, S::noReply, S::unknown}) {
        // One guest under a maximum of 6 gives a single face with no bubble, so nothing overlaps
        // the ring being sampled.
        GuestFaces face({CardGuest{QStringLiteral("Ann Lee"), std::nullopt, status}}, size, 6);
        const QImage image = picturesRender(face);
        const QPointF centre(GuestFaces::outlineGap + size / 2, GuestFaces::outlineGap + size / 2);
        // Not going, no reply and unknown share the line colour, which leaves the dashes as the
        // only difference in the ring.
        const QColor ringColor = (status == S::going   ? Theme::ok()
                                  : status == S::maybe ? Theme::accent()
                                                       : Theme::line())
                                     .resolve(false);
        const QColor fillColor = Theme::raised().resolve(false);
        int onRing = 0;
        int offRing = 0;
        // 120 steps of 3 degrees go round the circle once.
        for (int step = 0; step < 120; ++step) {
            const qreal angle = step * 3.0 * M_PI / 180.0;
            // Samples one point inside the outer edge, at a radius of 14 for a face of 30, so that
            // they fall on the ring's stroke.
            const QColor c = picturesAt(image, centre.x() + (size / 2 - 1) * std::cos(angle),
                                        centre.y() + (size / 2 - 1) * std::sin(angle));
            // Nearer the ring's colour than the face's fill: the ring shows there.
            picturesDistance(c, ringColor) < picturesDistance(c, fillColor) ? ++onRing : ++offRing;
        }
        // Both kinds must be well represented: 99 on and 21 off counts as dashed, while 100 and 20
        // does not. The margin absorbs stray samples from smoothing on a solid ring.
        const bool dashed = offRing > 20 && onRing > 20;
        QVERIFY2(
            dashed == (status == S::noReply),
            qPrintable(QStringLiteral("status %1: %2 on, %3 off").arg(int(status)).arg(onRing).arg(offRing)));
    }
}

void tst_CardPictures::factsTableWrapsAndCopies()
{
    EventFactsTable table(picturesFacts());
    const int wide = table.heightForWidth(900);
    const int narrow = table.heightForWidth(260);
    QVERIFY2(narrow > wide, qPrintable(QStringLiteral("%1 vs %2").arg(narrow).arg(wide)));
    QCOMPARE(wide % 1, 0);
    // Uses the height the table asked for at this width, so the wrapped rows fit.
    table.resize(260, narrow);
    table.show();
    // Mouse and key events are sent only after the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&table, tessel::test::mustComeMs));
    // A double click on the first value selects it whole; the copy shortcut puts it on the clipboard.
    const QFontMetrics metrics(Theme::font(Theme::TextStyle::subheadline));
    // The label's width plus 20 points is meant to land in the value column, and 4 points under
    // the top padding is still the first row.
    const int valueX = metrics.horizontalAdvance(QStringLiteral("visibility")) + 20;
    QTest::mouseDClick(&table, Qt::LeftButton, {}, QPoint(valueX, int(EventFactsTable::padY) + 4));
    // The whole value is expected, "Tuesday, March 10, 2026, 11 PM", not just the word under the
    // pointer as in an ordinary text field.
    QCOMPARE(table.selectedText(), picturesFacts().first().value);
    QTest::keySequence(&table, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), picturesFacts().first().value);
    // A click near the corner, away from the value, has to drop the selection.
    QTest::mouseClick(&table, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(table.selectedText().isEmpty());
}

void tst_CardPictures::everySymbolIsDrawn()
{
    QStringList names;
    for (const CardAnswer &a : picturesAnswers()) {
        // The answer without a chip has no symbol, and reading through its empty optional would be
        // undefined.
        if (a.chip()) names.append(a.chip()->symbol);
    }
    for (const CardGuest &g : picturesGuests(5))
        names.append(g.icon());
    for (const QString &name : names) {
        QVERIFY2(CardSymbols::has(name), qPrintable(name));
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        CardSymbols::draw(p, name, QRectF(0, 0, 48, 48), 48, Qt::black);
        // The painter has to finish before the image's pixels are read.
        p.end();
        int inked = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        // Of 2304 pixels, more than 48 and fewer than 1728 must be over half opaque. That rules
        // out both a blank image and a solid square.
        QVERIFY2(inked > 48 && inked < 48 * 48 * 3 / 4,
                 qPrintable(name + QStringLiteral(": ") + QString::number(inked)));
    }
    // Shows that has() can say no; otherwise the checks in the loop would prove nothing.
    QVERIFY(!CardSymbols::has(QStringLiteral("no.such.symbol")));
}

void tst_CardPictures::sheet_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
}

// Every chip, faces of 0, 6 and 7 guests at 26 and 30 points, and a table of every fact.
void tst_CardPictures::sheet()
{
    QFETCH(bool, dark);
    Appearance::shared().setOverride(dark);
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Theme::ground().resolve(dark));
    page.setPalette(palette);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    for (const CardAnswer &answer : picturesAnswers())
        layout->addWidget(new CardStatusChip(answer), 0, Qt::AlignLeft);
    for (const qreal size : {26.0, 30.0}) {
        for (const int count : {0, 6, 7}) {
            // Raw pointers are fine here: adding a widget to a layout makes it a child of the
            // layout's widget, so page deletes the lot.
            auto *faces = new GuestFaces(picturesGuests(count), size, 6);
            auto *line = new QWidget;
            auto *row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(faces);
            auto *label = new QLabel(QStringLiteral("%1 guests at %2").arg(count).arg(size));
            label->setStyleSheet(QStringLiteral("color: %1").arg(Theme::ink2().resolve(dark).name()));
            row->addWidget(label);
            row->addStretch();
            layout->addWidget(line);
        }
    }
    layout->addWidget(new EventFactsTable(picturesFacts()));
    layout->addStretch();
    // The facts table grows taller as it gets narrower, so the width is fixed first and the height
    // is then asked of the layout for that width.
    page.setFixedWidth(420);
    page.resize(420, layout->totalHeightForWidth(420));
    const QImage image = picturesRender(page);
    // Image heights are in pixels, so this asks for just over 200 points, a rough guard against a
    // collapsed layout.
    QVERIFY(image.height() > 400);
    const test::ShotFolder shots(QStringLiteral("tst_CardPictures"));
    // The look is part of the file name, so the dark row does not overwrite the light picture.
    QVERIFY(image.save(shots.file(QStringLiteral("card-parts-%1.png").arg(dark ? "dark" : "light"))));
}

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(tst_CardPictures)
#include "tst_CardPictures.moc"
