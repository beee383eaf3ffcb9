// The Ask-AI sheet in the real calendar window under an X session, used as a person would: opened from
// the window's command, typed into and sent with the keyboard (xdotool), a starter clicked with the
// mouse, closed with Escape. Screenshots of the screen go to $TESSEL_SHOT_DIR/assistant-window.

#include "calendar/assistant/AskAISheet.h"
#include "calendar/assistant/AskRoundButton.h"
#include "calendar/assistant/StarterCard.h"
#include "calendar/home/HomeView.h"
#include "calendar/shell/RootView.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarMenu.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/shell/WindowTestWorld.h"
#include "calendar/store/EventStore.h"
#include "support/ShotFolder.h"
#include "support/VdirFixture.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using namespace tessel::test;

namespace {
void askXdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
    QTest::qWait(200);
}

// Moves the X pointer to the middle of `part`: the screen counts device pixels, Qt logical ones.
void askPointAt(QWidget *part)
{
    const QPoint at = part->mapToGlobal(part->rect().center()) * part->devicePixelRatioF();
    askXdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
}

// Shows the window at the given size on the home view and opens the Ask AI sheet over it.
void openAskSheet(TesselCalendarWindow &window, QSize size, AskAISheet *&sheet)
{
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window, 60000));
    QTRY_VERIFY(qobject_cast<HomeView *>(window.root()->content()));
    TesselCalendarMenu::askAI();
    QTRY_VERIFY((sheet = window.findChild<AskAISheet *>()) && sheet->isVisible());
}
} // namespace

class gui_AskAISheet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeView::install(); }
    void usedWithKeyboardAndMouse();
    void aSmallWindowKeepsTheInputBar();

private:
    ShotFolder m_shots{QStringLiteral("assistant-window")};
};

void gui_AskAISheet::usedWithKeyboardAndMouse()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("tok-1"), QStringLiteral("1760000000.0"));
    world.web.on("POST", "/api/voice/command",
                 FakeReply::json(R"({"ok":true,"kind":"nav","view":"dayGridMonth","say":"Here is March."})"));
    QVERIFY(VdirFixture::install(EventStore::mainRoot()));
    TesselCalendarWindow window;
    AskAISheet *sheet = nullptr;
    openAskSheet(window, QSize(1180, 820), sheet);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(sheet->size(), QSize(580, 640));
    const QRect onScreen(sheet->mapToGlobal(QPoint(0, 0)), sheet->size());
    QVERIFY2(QRect(window.mapToGlobal(QPoint(0, 0)), window.size()).contains(onScreen),
             "the sheet leaves the window");
    QTRY_VERIFY(sheet->field()->hasFocus());
    QProcess::execute(QStringLiteral("import"), {"-window", "root", m_shots.file("opened.png")});

    // The keyboard: typed words and Return.
    askXdotool({"type", "--delay", "15", "Show me the month"});
    QCOMPARE(sheet->field()->toPlainText(), QStringLiteral("Show me the month"));
    askXdotool({"key", "Return"});
    QTRY_COMPARE(sheet->turns().size(), 1);
    QTest::qWait(600);
    QProcess::execute(QStringLiteral("import"), {"-window", "root", m_shots.file("answered.png")});
    QCOMPARE(sheet->turns().first().asked, QStringLiteral("Show me the month"));

    // Escape closes it.
    askXdotool({"key", "Escape"});
    QTRY_VERIFY(!window.findChild<AskAISheet *>() || !window.findChild<AskAISheet *>()->isVisible());

    // The mouse: open again, click a starter card.
    TesselCalendarMenu::askAI();
    QTRY_VERIFY((sheet = window.findChild<AskAISheet *>()) && sheet->isVisible());
    QVERIFY(sheet->turns().isEmpty()); // a new conversation each time
    StarterCard *card = sheet->starterCards().first();
    QTest::qWait(300);
    askPointAt(card);
    QTRY_VERIFY(card->hovered());
    QTest::qWait(300);
    QProcess::execute(QStringLiteral("import"), {"-window", "root", m_shots.file("hover.png")});
    askXdotool({"click", "1"});
    QTRY_COMPARE(sheet->turns().size(), 1);
    QCOMPARE(sheet->turns().first().asked, QStringLiteral("What's next?"));
}

// 1600 by 1000 at twice the scale: an 800 by 500 window, too short for the sheet's 640.
void gui_AskAISheet::aSmallWindowKeepsTheInputBar()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("tok-1"), QStringLiteral("1760000000.0"));
    world.web.on("POST", "/api/voice/command",
                 FakeReply::json(R"({"ok":true,"say":"Your next event is Standup at 9:00."})"));
    QVERIFY(VdirFixture::install(EventStore::mainRoot()));
    TesselCalendarWindow window;
    AskAISheet *sheet = nullptr;
    openAskSheet(window, QSize(800, 500), sheet);
    if (QTest::currentTestFailed()) return;
    QTRY_COMPARE(sheet->size(), QSize(580, window.height() - 2 * SheetHost::margin));
    const auto onScreen = [](QWidget *part) { return QRect(part->mapToGlobal(QPoint(0, 0)), part->size()); };
    QVERIFY(onScreen(&window).contains(onScreen(sheet)));
    auto *bar = sheet->findChild<QWidget *>(QStringLiteral("AskInputBar"));
    QVERIFY(bar && bar->isVisible());
    QVERIFY(onScreen(sheet).contains(onScreen(bar)));
    QTRY_VERIFY(sheet->field()->hasFocus());
    QProcess::execute(QStringLiteral("import"), {"-window", "root", m_shots.file("small-opened.png")});

    askXdotool({"type", "--delay", "15", "What's next?"});
    QCOMPARE(sheet->field()->toPlainText(), QStringLiteral("What's next?"));
    askXdotool({"key", "Return"});
    QTRY_COMPARE(sheet->turns().size(), 1);
    QTest::qWait(600);
    QProcess::execute(QStringLiteral("import"), {"-window", "root", m_shots.file("small-answered.png")});
    // The bar stays put with a conversation above it, and the mouse reaches the field.
    QVERIFY(onScreen(sheet).contains(onScreen(bar)));
    sheet->closeButton()->setFocus();
    askPointAt(sheet->field());
    askXdotool({"click", "1"});
    QTRY_VERIFY(sheet->field()->hasFocus());
    askXdotool({"type", "--delay", "15", "And Friday?"});
    QCOMPARE(sheet->field()->toPlainText(), QStringLiteral("And Friday?"));
}

QTEST_MAIN(gui_AskAISheet)
#include "gui_AskAISheet.moc"
