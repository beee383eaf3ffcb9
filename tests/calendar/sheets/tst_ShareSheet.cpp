/*
 * Tests the share sheet from outside: each test opens a sheet, most of them then click its tiles
 * or close it, and the results are read from the clipboard, the callback, the dismiss signal or a
 * composer's log. The sheet reports through a callback that appends to a list the test owns, so
 * order and repeats can be checked. Waits for closing run on a timeline the test advances by hand.
 * PATH and the clipboard are shared by the whole process, so tests that change PATH put it back.
 */
#include "calendar/look/Theme.h"
#include "calendar/look/ThemeLabel.h"
#include "calendar/sheets/ShareSheet.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetLook.h"
#include "calendar/shell/ShellDelay.h"
#include "support/TempHome.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Four lines ending in a web link, so a sheet made from it has both a Copy text and a Copy link
// tile.
const QString shareFour =
    QStringLiteral("Design review\nTuesday, March 10, 2026, 2 PM\nRoom 4\nhttps://meet.example.com/abc");

// A stand-in mail composer on PATH that writes its arguments, one a line, to a file.
class FakeComposer
{
public:
    // Create this before the sheet, since the sheet settles whether Send is enabled from the PATH
    // it finds while being opened.
    explicit FakeComposer(const test::TempHome &home)
    {
        m_bin = home.file(QStringLiteral("bin/xdg-email"));
        m_log = home.file(QStringLiteral("composer.log"));
        QFile script(m_bin);
        script.open(QIODevice::WriteOnly);
        // The script writes to a .part file and then renames it, so log() sees either no file or
        // the whole list of arguments, never half of it.
        script.write(
            QStringLiteral(
                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\nmv '%1.part' '%1'\n")
                .arg(m_log)
                .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_path = qgetenv("PATH");
        // Goes in front so this script wins over an installed xdg-email; the old entries stay
        // because the script itself needs mv.
        qputenv("PATH", QFile::encodeName(QFileInfo(m_bin).path()) + ":" + m_path);
    }
    ~FakeComposer() { qputenv("PATH", m_path); }
    // Gives an empty string until the script has finished, which lets callers poll it.
    [[nodiscard]] QString log() const
    {
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QString m_bin;
    QString m_log;
    QByteArray m_path;
};

// Holds the callback's values in the order they came. The sheet's callback keeps a reference to
// it, so declare it before the sheet and it will be destroyed after it.
struct ShareHeard
{
    QList<bool> done;
};

std::unique_ptr<ShareSheet> shareSheet(const QString &text, ShareHeard &heard,
                                       const std::optional<QString> &file = std::nullopt,
                                       const std::optional<QColor> &tint = std::nullopt)
{
    auto sheet =
        std::make_unique<ShareSheet>(text, file, tint, [&heard](bool shared) { heard.done.append(shared); });
    sheet->show();
    return sheet;
}
} // namespace

class tst_ShareSheet : public QObject
{
    Q_OBJECT
private slots:
    void linesAndLink_data();
    void linesAndLink();
    void showsTheTextAndTheTiles();
    void copyTextThenCloses();
    void copyLink();
    void sendHandsTextAndFileToTheComposer();
    void sendWithoutFileOrComposer();
    void closeReportsFalse();
    void noTintUsesTheAccent();
};

// Each row gives a text, the lines expected from it and the link expected in those lines. Only
// lower-case http and https count as links.
void tst_ShareSheet::linesAndLink_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("link"); // empty: none
    QTest::addRow("four lines, a web link last")
        << shareFour
        << QStringList{"Design review", "Tuesday, March 10, 2026, 2 PM", "Room 4",
                       "https://meet.example.com/abc"}
        << "https://meet.example.com/abc";
    QTest::addRow("only an https line")
        << "https://example.com/x" << QStringList{"https://example.com/x"} << "https://example.com/x";
    QTest::addRow("http counts") << "A\nhttp://example.com" << QStringList{"A", "http://example.com"}
                                 << "http://example.com";
    QTest::addRow("HTTPS in capitals is no link")
        << "A\nHTTPS://example.com" << QStringList{"A", "HTTPS://example.com"} << "";
    QTest::addRow("tel: is no link") << "A\ntel:+15551234" << QStringList{"A", "tel:+15551234"} << "";
    QTest::addRow("mailto: is no link")
        << "A\nmailto:bo@example.com" << QStringList{"A", "mailto:bo@example.com"} << "";
    QTest::addRow("not a URL") << "A\nRoom 4" << QStringList{"A", "Room 4"} << "";
    // Two lines come out of this: the empty ones go, while "  B " keeps its outer spaces.
    QTest::addRow("blank lines dropped, spaces kept") << "\nA\n\n\n  B \n" << QStringList{"A", "  B "} << "";
    QTest::addRow("nothing") << "" << QStringList{} << "";
}

void tst_ShareSheet::linesAndLink()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QString, link);
    QCOMPARE(ShareSheet::lines(text), lines);
    const std::optional<QUrl> found = ShareSheet::link(lines);
    QCOMPARE(found.has_value(), !link.isEmpty());
    // Rows without a link have nothing to dereference here. The encoded form is compared, so the
    // link must survive parsing unchanged.
    if (found) QCOMPARE(QString::fromUtf8(found->toEncoded()), link);
    ShareHeard heard;
    const auto sheet = shareSheet(text, heard);
    // Without a link the tile is not merely disabled: the accessor returns null.
    QCOMPARE(sheet->copyLinkTile() != nullptr, !link.isEmpty());
}

void tst_ShareSheet::showsTheTextAndTheTiles()
{
    test::TempHome home;
    ShareHeard heard;
    const auto withFile = shareSheet(shareFour, heard, home.file(QStringLiteral("Design review.ics")));
    QCOMPARE(withFile->shownLines(), ShareSheet::lines(shareFour));
    QCOMPARE(withFile->width(), 400);
    // QVERIFY leaves the test on failure, so the next line never reads through a null footnote.
    QVERIFY(withFile->footnote());
    QCOMPARE(withFile->footnote()->text(),
             QStringLiteral("Send attaches a calendar file, so they add the event in one click."));
    QCOMPARE(withFile->copyTextTile()->text(), QStringLiteral("Copy text"));
    QCOMPARE(withFile->copyLinkTile()->text(), QStringLiteral("Copy link"));
    QCOMPARE(withFile->sendTile()->text(), QStringLiteral("Send"));
    // The tiles share the row's width.
    QCOMPARE(withFile->copyTextTile()->width(), withFile->sendTile()->width());
    const auto withoutFile = shareSheet(shareFour, heard);
    QVERIFY(!withoutFile->footnote());
}

void tst_ShareSheet::copyTextThenCloses()
{
    ShellDelay::Timeline time;
    ShareHeard heard;
    const auto sheet = shareSheet(shareFour, heard);
    QSignalSpy closing(sheet.get(), &ShareSheet::dismissRequested);
    sheet->copyTextTile()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), shareFour);
    // The callback has already run when click() returns; it does not wait for the sheet to close.
    QCOMPARE(heard.done, QList<bool>{true});
    QCOMPARE(sheet->copyTextTile()->text(), QStringLiteral("Copied"));
    QCOMPARE(sheet->copyTextTile()->symbol(), QStringLiteral("checkmark"));
    QCOMPARE(sheet->copyLinkTile()->text(), QStringLiteral("Copy link"));
    // Stops one millisecond short of the delay, then steps over it, which pins the exact moment of
    // the request.
    time.advance(ShareSheet::closeDelayMs - 1);
    QCOMPARE(closing.count(), 0);
    time.advance(1);
    QCOMPARE(closing.count(), 1);
    QCOMPARE(sheet->copied(), ShareSheet::Copied::text);
}

void tst_ShareSheet::copyLink()
{
    ShellDelay::Timeline time;
    ShareHeard heard;
    const auto sheet = shareSheet(shareFour, heard);
    sheet->copyLinkTile()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://meet.example.com/abc"));
    QCOMPARE(sheet->copyLinkTile()->text(), QStringLiteral("Copied"));
    QCOMPARE(sheet->copyTextTile()->text(), QStringLiteral("Copy text"));
    QCOMPARE(heard.done, QList<bool>{true});
}

void tst_ShareSheet::sendHandsTextAndFileToTheComposer()
{
    test::TempHome home;
    FakeComposer composer(home);
    ShellDelay::Timeline time;
    ShareHeard heard;
    const QString file = home.file(QStringLiteral("share/Design review.ics"));
    const auto sheet = shareSheet(shareFour, heard, file);
    QSignalSpy closing(sheet.get(), &ShareSheet::dismissRequested);
    QVERIFY(sheet->sendTile()->isEnabled());
    sheet->sendTile()->click();
    QCOMPARE(heard.done, QList<bool>{true});
    // The composer runs as a separate process, so its log turns up some time after the click,
    // although the callback has already reported true.
    QTRY_VERIFY(!composer.log().isEmpty());
    // Seven lines in all: --body, the four lines of text as one argument, --attach and the path.
    // The space in the file name must not split it.
    QCOMPARE(composer.log(), QStringLiteral("--body\n") + shareFour + QStringLiteral("\n--attach\n") + file +
                                 QStringLiteral("\n"));
    time.advance(5000);
    QCOMPARE(closing.count(), 0); // Send leaves the sheet open
    // Closing reports false even after a successful send, so the list ends as true, false.
    sheet->closeButton()->click();
    QCOMPARE(heard.done, (QList<bool>{true, false}));
}

void tst_ShareSheet::sendWithoutFileOrComposer()
{
    test::TempHome home;
    {
        // The inner scope ends the composer's life, and with it the changed PATH, before the
        // second half saves PATH.
        FakeComposer composer(home);
        ShareHeard heard;
        const auto sheet = shareSheet(QStringLiteral("Lunch"), heard);
        sheet->sendTile()->click();
        // With no file, --attach is left out altogether.
        QTRY_COMPARE(composer.log(), QStringLiteral("--body\nLunch\n"));
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(home.file(QStringLiteral("empty"))));
    ShareHeard heard;
    const auto sheet = shareSheet(QStringLiteral("Lunch"), heard);
    // Restored before the check, because a failing QVERIFY returns at once and would leave later
    // tests with the wrong PATH. Send stays disabled even so: the sheet looked while it was being
    // opened.
    qputenv("PATH", path);
    QVERIFY(!sheet->sendTile()->isEnabled());
}

void tst_ShareSheet::closeReportsFalse()
{
    ShareHeard heard;
    const auto sheet = shareSheet(shareFour, heard);
    QSignalSpy closing(sheet.get(), &ShareSheet::dismissRequested);
    QCOMPARE(sheet->closeButton()->accessibleName(), QStringLiteral("Close"));
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    QCOMPARE(heard.done, QList<bool>{false});
    QCOMPARE(closing.count(), 1);
    // A second dismissal reports false again; the sheet does not limit the callback to one call.
    sheet->dismiss();
    QCOMPARE(heard.done, (QList<bool>{false, false}));
}

// Runs once without a tint, expecting the theme's accent, and once with a tint, expecting that
// very colour.
void tst_ShareSheet::noTintUsesTheAccent()
{
    for (const std::optional<QColor> &tint :
         {std::optional<QColor>(), std::optional<QColor>(QColor(0xAA, 0x22, 0x33))}) {
        ShareHeard heard;
        const auto sheet = shareSheet(shareFour, heard, std::nullopt, tint);
        QWidget *card = nullptr;
        // The card has no accessor here, so it is found as the parent of the label showing the
        // text's first line.
        for (QLabel *label : sheet->findChildren<QLabel *>())
            if (label->text() == QLatin1String("Design review")) card = label->parentWidget();
        QVERIFY(card);
        const QImage face = card->grab().toImage();
        // Samples two pixels in from the left edge at half height, where the coloured bar is
        // drawn.
        const QColor bar = face.pixelColor(2, face.height() / 2);
        const QColor wanted = tint ? *tint : SheetLook::color(Theme::accent(), card);
        QCOMPARE(bar.rgb(), wanted.rgb());
    }
}

// Supplies main() with the application object that widgets and the clipboard need. The moc include
// follows because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_ShareSheet)
#include "tst_ShareSheet.moc"
