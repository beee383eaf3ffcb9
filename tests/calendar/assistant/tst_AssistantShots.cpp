// Offscreen pictures of the Ask-AI sheet and the assistant's address row in classic light and
// midnight dark ($TESSEL_SHOT_DIR/assistant when set), with checks of what a person would see go
// wrong: parts outside the sheet, starters overlapping, a dark sheet painted light.

#include "calendar/assistant/AskAISheet.h"
#include "calendar/assistant/AskRoundButton.h"
#include "calendar/assistant/AskTurnView.h"
#include "calendar/assistant/StarterCard.h"
#include "calendar/assistant/TiverisAddressRow.h"
#include "calendar/assistant/TiverisButton.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/shell/AssistantWiring.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/shell/WindowTestWorld.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using namespace tessel::test;

namespace {
// The three fields must agree: the name starts the picture file names, the theme is activated, and
// the dark flag picks the palette and the brightness the sheet is checked for.
struct ShotLook
{
    const char *name;
    const char *theme;
    bool dark;
};
const QList<ShotLook> shotLooks{{"classic-light", "classic", false}, {"midnight-dark", "midnight", true}};

// The theme is both stored as the setting and activated, so code that reads the setting and code
// that uses the active theme see the same one.
void shotTheme(const ShotLook &look)
{
    Defaults::standard().setValue(QString::fromLatin1(TesselTheme::key), QString::fromLatin1(look.theme));
    TesselTheme::activate(QString::fromLatin1(look.theme));
}

// Draws the widget at double density: 420 by 200 units become an image of 840 by 400 pixels. The
// ratio must be set before rendering, or the widget would fill only a quarter of the image. The
// fill is needed because a new QImage starts with undefined pixels.
QImage shotGrab(QWidget *widget)
{
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

// Both rectangles are compared in the coordinates of the whole, which must be an ancestor of the
// part for mapTo to work. Touching the edge counts as inside: in a whole 420 wide, a part at x 380
// may be 40 wide but not 41.
bool shotInside(const QWidget *part, const QWidget *whole)
{
    const QRect at(part->mapTo(whole, QPoint(0, 0)), part->size());
    return QRect(QPoint(0, 0), whole->size()).contains(at);
}
} // namespace

// sheet() plays one conversation through a live sheet, and row() lays out separate address rows.
// Both repeat everything for each look and put the look's name in front of the file name, so the
// pictures do not overwrite each other.
class tst_AssistantShots : public QObject
{
    Q_OBJECT
private slots:
    void sheet();
    void row();

private:
    ShotFolder m_shots{QStringLiteral("assistant")};
};

void tst_AssistantShots::sheet()
{
    for (const ShotLook &look : shotLooks) {
        // Each look gets its own world and so starts with an empty conversation. It is declared
        // before the sheet, so the sheet is destroyed first, while the world it uses still exists.
        WindowWorld world;
        AssistantWiring::install();
        world.seedSession(QStringLiteral("tok-1"), QStringLiteral("1760000000.0"));
        shotTheme(look);
        // Both callbacks are empty because this test reads the action buttons' labels but does not
        // press them.
        AskAISheet sheet([](const QString &) {}, [](const QString &) {});
        sheet.setPalette(TesselCalendarWindow::themePalette(look.dark));
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet, tessel::test::mustComeMs));
        const QString prefix = QString::fromLatin1(look.name) + QLatin1Char('-');

        // Focus is moved away from the text field, so the starting picture shows the field
        // unfocused.
        sheet.closeButton()->setFocus();
        QImage start = shotGrab(&sheet);
        QVERIFY(start.save(m_shots.file(prefix + "sheet-start.png")));
        // The ground follows the appearance.
        const QColor ground = start.pixelColor(start.width() / 2, start.height() - 120);
        // The sample point is in image pixels, so 120 from the bottom is 60 widget units. The
        // limits leave a gap: a ground of lightness 0.5 fails in both looks.
        QVERIFY2(look.dark ? ground.lightnessF() < 0.3 : ground.lightnessF() > 0.8,
                 qPrintable(ground.name()));
        for (StarterCard *card : sheet.starterCards()) {
            QVERIFY(shotInside(card, &sheet));
            for (StarterCard *other : sheet.starterCards())
                if (other != card) QVERIFY(!card->geometry().intersects(other->geometry()));
        }
        QVERIFY(shotInside(sheet.sendButton(), &sheet));

        FakeReply slow =
            FakeReply::json(R"({"ok":true,"say":"Your next event is Standup at 9:00, in 25 minutes."})");
        // The reply is held back for 1500 ms and the picture is taken about 400 ms after sending,
        // while the question is still waiting for its answer.
        slow.delayMs = 1500;
        world.web.on("POST", "/api/voice/command", slow);
        sheet.field()->setFocus();
        sheet.field()->setPlainText(QStringLiteral("What's next?"));
        QTest::keyClick(sheet.field(), Qt::Key_Return);
        // This text is set after Return was pressed, so it stays in the field as a draft and is
        // not part of the question being asked.
        sheet.field()->setPlainText(QStringLiteral("And after that, is there anything on Friday afternoon?"));
        QTest::qWait(400);
        QVERIFY(shotGrab(&sheet).save(m_shots.file(prefix + "sheet-asking.png")));
        QTRY_COMPARE_WITH_TIMEOUT(sheet.turns().size(), 1, 20000);
        sheet.field()->clear();

        // Together with the first question these make four turns: 0 is the plain answer, 1 the
        // nav, 2 the create and 3 the failure. The checks by index further down depend on this
        // order.
        const QList<QPair<QString, QByteArray>> more{
            {"Show me the week",
             R"({"ok":true,"kind":"nav","view":"timeGridWeek","say":"Here is your week."})"},
            {"Lunch with Jo Friday at 1 at Blue Fern",
             R"({"ok":true,"kind":"create","say":"Lunch with Jo, Friday 1:00 PM at Blue Fern."})"},
            {"Cancel everything tomorrow", R"({"ok":false,"error":"That did not go through. Try again."})"},
        };
        for (const auto &[question, json] : more) {
            world.web.on("POST", "/api/voice/command", FakeReply::json(json));
            // Waiting for one more turn than before keeps a single question under way at a time.
            // Without it the next reply could be registered before the current question was
            // answered.
            const qsizetype before = sheet.turns().size();
            sheet.field()->setPlainText(question);
            QTest::keyClick(sheet.field(), Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(sheet.turns().size(), before + 1, 20000);
        }
        QTest::qWait(600); // the scroll settles
        QVERIFY(shotGrab(&sheet).save(m_shots.file(prefix + "sheet-conversation.png")));
        QCOMPARE(sheet.turnViews().at(1)->action()->text(), QStringLiteral("Open"));
        QCOMPARE(sheet.turnViews().at(2)->action()->text(), QStringLiteral("Review and Add"));
        // The failed turn offers nothing to act on, so it has no button at all.
        QVERIFY(!sheet.turnViews().at(3)->action());
        // The newest turn is scrolled into view.
        const QWidget *last = sheet.turnViews().last();
        const QPoint bottom = last->mapTo(&sheet, QPoint(0, last->height()));
        // The bottom edge is mapped through the scrolled content into sheet coordinates, so a turn
        // left below the visible part gives a value larger than the sheet's height.
        QVERIFY2(bottom.y() <= sheet.height(), qPrintable(QString::number(bottom.y())));
        sheet.closeButton()->setFocus();
        QVERIFY(shotGrab(&sheet).save(m_shots.file(prefix + "sheet-unfocused.png")));
    }
}

// No service is needed here, since the rows are built straight from their setup. The temporary
// home is created before the theme setting is written and lasts through both looks.
void tst_AssistantShots::row()
{
    TempHome home;
    for (const ShotLook &look : shotLooks) {
        shotTheme(look);
        const QString prefix = QString::fromLatin1(look.name) + QLatin1Char('-');
        const AddressSuggest::Suggestion found{
            "Blue Fern", "12 Main St, Springfield, IL 62701", 0.96, "map", 0, 0, 0};
        const AddressSuggest::Suggestion longOne{
            "Harborfront Conference Centre",
            "Suite 1400, 1 Harborfront Centre Promenade West, Building C Lobby, San Francisco, CA 94111-2204",
            0.9,
            "ai",
            0,
            0,
            0};
        struct Case
        {
            const char *name;
            TiverisAddressRow::Setup setup;
            int width;
        };
        // Each setup is filled by position: suggestion, original text if applied, whether writing
        // is allowed, then five empty actions. A field inserted in Setup would shift these values.
        const QList<Case> cases{
            {"row-found", {found, std::nullopt, true, {}, {}, {}, {}, {}}, 420},
            {"row-found-readonly", {found, std::nullopt, false, {}, {}, {}, {}, {}}, 420},
            {"row-applied", {found, QStringLiteral("Blue Fern"), true, {}, {}, {}, {}, {}}, 420},
            {"row-long-360", {longOne, std::nullopt, true, {}, {}, {}, {}, {}}, 360},
        };
        for (const Case &c : cases) {
            QWidget host;
            host.setPalette(TesselCalendarWindow::themePalette(look.dark));
            host.setAutoFillBackground(true);
            auto *column = new QVBoxLayout(&host);
            column->setContentsMargins(16, 0, 16, 0);
            auto *row = new TiverisAddressRow(c.setup, &host);
            column->addWidget(row);
            // The height must be computed for the chosen width because the address wraps. The side
            // margins take 32 units, so the 360 case leaves the row 328.
            host.resize(c.width, column->totalHeightForWidth(c.width));
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host, tessel::test::mustComeMs));
            QVERIFY(shotGrab(&host).save(m_shots.file(prefix + QString::fromLatin1(c.name) + ".png")));
            for (const TiverisButton *b : row->buttons())
                QVERIFY2(shotInside(b, &host), c.name);
        }
    }
}

QTEST_MAIN(tst_AssistantShots)
#include "tst_AssistantShots.moc"
