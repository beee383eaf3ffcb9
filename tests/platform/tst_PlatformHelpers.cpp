/*
 * Checks the desktop helpers of Platform: colours that follow the palette, the clipboard, the
 * status announcement and the folder shown for calendar privacy settings. Colours are tested both
 * by resolving them directly and by painting a small widget under light and dark palettes and
 * reading back a pixel. The clipboard and the announcement label are shared by the whole process,
 * so those tests put their own starting state in place first.
 */
#include "platform/DynamicColor.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QWidget>

using namespace tessel;

namespace {
// A widget that paints itself in one dynamic colour, to prove the colour resolves at paint time.
class DynamicSwatch : public QWidget
{
public:
    explicit DynamicSwatch(DynamicColor color) : m_color(color) { resize(8, 8); }

protected:
    // Resolves against the widget's current palette at each paint; a colour resolved in the
    // constructor would stay fixed when the palette changes.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color.resolve(palette())); }

private:
    DynamicColor m_color;
};

QPalette paletteWithWindow(const QColor &window)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    return palette;
}
} // namespace

class tst_PlatformHelpers : public QObject
{
    Q_OBJECT
private slots:
    void deviceWordIsComputer();
    void dynamicFollowsPaletteWithoutRebuilding();
    void dynamicAndRgbIgnoreHighByte();
    void copyReplacesClipboardText();
    void announceFillsTheStatusLabel();
    void privacySettingsPointAtCalendarRoot();
};

void tst_PlatformHelpers::deviceWordIsComputer()
{
    QCOMPARE(QString::fromLatin1(Platform::deviceWord), QStringLiteral("computer"));
}

// One swatch goes from light to dark and back. The first colour, white, belongs to the light
// window and the second, black, to the dark one; the return to light shows that no earlier result
// sticks.
void tst_PlatformHelpers::dynamicFollowsPaletteWithoutRebuilding()
{
    DynamicSwatch swatch(Platform::dynamic(0xFFFFFF, 0x000000));
    swatch.setPalette(paletteWithWindow(QColor(0xEC, 0xEC, 0xEC)));
    QCOMPARE(swatch.grab().toImage().pixelColor(4, 4), QColor(Qt::white));
    swatch.setPalette(paletteWithWindow(QColor(0x2A, 0x2A, 0x2A)));
    QCOMPARE(swatch.grab().toImage().pixelColor(4, 4), QColor(Qt::black));
    swatch.setPalette(paletteWithWindow(QColor(0xF0, 0xF0, 0xF0)));
    QCOMPARE(swatch.grab().toImage().pixelColor(4, 4), QColor(Qt::white));
}

void tst_PlatformHelpers::dynamicAndRgbIgnoreHighByte()
{
    const DynamicColor color = Platform::dynamic(0xAB123456, 0xFF654321);
    // Only the low 24 bits count: 0xAB123456 gives 12, 34, 56, and the AB doesn't become an alpha.
    QCOMPARE(color.resolve(false), QColor(0x12, 0x34, 0x56));
    QCOMPARE(color.resolve(true), QColor(0x65, 0x43, 0x21));
    QCOMPARE(Platform::rgb(0xFF0A64D8), Platform::rgb(0x0A64D8));
    // QColor stores alpha in 16 bits, so 0.5 doesn't come back exactly and needs a tolerance.
    QVERIFY(qAbs(color.withAlpha(0.5).resolve(false).alphaF() - 0.5f) < 0.001f);
}

void tst_PlatformHelpers::copyReplacesClipboardText()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Platform::copy(QStringLiteral("Team sync, 9 AM"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Team sync, 9 AM"));
}

void tst_PlatformHelpers::announceFillsTheStatusLabel()
{
    Platform::announce(QStringLiteral("nobody listens")); // no label yet: nothing to do, no crash
    QLabel label;
    label.setText(QStringLiteral("idle"));
    Platform::setAnnouncementLabel(&label);
    Platform::announce(QStringLiteral("<b>Event saved</b>"));
    QCOMPARE(label.text(), QStringLiteral("<b>Event saved</b>"));
    // A new QLabel guesses the format from its text and would render the tags as bold; plain text
    // shows them as written.
    QCOMPARE(label.textFormat(), Qt::PlainText);
    // The label is a local, so it is unregistered before it is destroyed.
    Platform::setAnnouncementLabel(nullptr);
}

void tst_PlatformHelpers::privacySettingsPointAtCalendarRoot()
{
    test::TempHome home;
    const QUrl url = Platform::privacySettingsUrl();
    QVERIFY(url.isLocalFile());
    QCOMPARE(url.toLocalFile(), Paths::dataHome() + QStringLiteral("/tessel-calendar/calendars"));
    // While the root is missing the data folder is shown, and the root is not created.
    QCOMPARE(Platform::privacySettingsTarget().toLocalFile(), Paths::dataDir());
    QVERIFY(!QFileInfo::exists(url.toLocalFile()));
    QVERIFY(QDir().mkpath(url.toLocalFile()));
    // Creating the folder is enough to switch the target from the data folder to the root, so the
    // choice follows what is on disk at the call.
    QCOMPARE(Platform::privacySettingsTarget(), url);
}

QTEST_MAIN(tst_PlatformHelpers)
#include "tst_PlatformHelpers.moc"
