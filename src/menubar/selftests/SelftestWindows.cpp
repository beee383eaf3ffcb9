#include "menubar/selftests/SelftestWindows.h"

#include "menubar/alerts/AlertController.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/clock/BarFont.h"
#include "menubar/clock/DateTile.h"
#include "menubar/clock/StackedClock.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QTextStream>
#include <QTimeZone>
#include <QWidget>

#include <cmath>
#include <memory>

namespace tessel::menubar::Selftests {

namespace {

// What the recipe reads of a window.
struct WindowsRecipeFacts
{
    int level = 0;
    unsigned behavior = 0;
    unsigned sharing = 1;
    bool canTakeKeyboard = true;
    bool nonActivating = false;
    bool restorable = true;
};

WindowsRecipeFacts windowsFactsOf(const QWidget *window)
{
    WindowsRecipeFacts facts;
    if (const auto *panel = qobject_cast<const AlertPanel *>(window)) {
        facts.level = panel->windowLevel();
        facts.behavior = panel->collectionBehavior();
        facts.sharing = panel->sharingType();
        facts.canTakeKeyboard = panel->canTakeKeyboard();
        facts.nonActivating = panel->nonActivating();
        facts.restorable = panel->restorable();
        return facts;
    }
    const Qt::WindowFlags flags = window->windowFlags();
    // Stays-on-top is the floating level; nothing else lifts a plain window.
    facts.level = flags.testFlag(Qt::WindowStaysOnTopHint) ? 3 : 0;
    facts.behavior = 0;
    // No X11 or Wayland means keeps a window out of capture.
    facts.sharing = 1;
    facts.canTakeKeyboard = !flags.testFlag(Qt::WindowDoesNotAcceptFocus);
    facts.nonActivating = window->testAttribute(Qt::WA_ShowWithoutActivating);
    // A session manager brings back ordinary application windows.
    const Qt::WindowType type = window->windowType();
    facts.restorable = type == Qt::Window || type == Qt::Dialog;
    return facts;
}

// The menu bar font's size when nobody changed it.
constexpr double windowsBarDefaultPoints = 13;

QString windowsShortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

struct WindowsJoinCase
{
    QString url;
    QString name;
    bool zoom;
};

} // namespace

QStringList recipeHolds(const QWidget *window)
{
    QStringList problems;
    if (!window) return {QStringLiteral("no window")};
    const WindowsRecipeFacts facts = windowsFactsOf(window);
    if (facts.level < AlertPanel::level)
        problems.append(QStringLiteral("level ") + QString::number(facts.level) +
                        QStringLiteral(" is below the screen saver level"));
    if (!(facts.behavior & AlertPanel::behaviorCanJoinAllSpaces))
        problems.append(QStringLiteral("missing canJoinAllSpaces"));
    if (!(facts.behavior & AlertPanel::behaviorFullScreenAuxiliary))
        problems.append(QStringLiteral("missing fullScreenAuxiliary"));
    if (!(facts.behavior & AlertPanel::behaviorStationary))
        problems.append(QStringLiteral("missing stationary"));
    if (!(facts.behavior & AlertPanel::behaviorIgnoresCycle))
        problems.append(QStringLiteral("missing ignoresCycle"));
    if (facts.sharing != 0) problems.append(QStringLiteral("visible to screen sharing"));
    if (!facts.canTakeKeyboard) problems.append(QStringLiteral("cannot take the keyboard"));
    if (!facts.nonActivating) problems.append(QStringLiteral("activates the app"));
    if (facts.restorable) problems.append(QStringLiteral("restorable"));
    return problems;
}

int windows()
{
    QTextStream out(stdout);
    return windows(out);
}

int windows(QTextStream &out)
{
    QStringList problems;

    // 1. The full-screen alert panel, far off screen and never shown.
    std::unique_ptr<AlertPanel> panel(AlertPanel::make(QRect(-20000, -20000, 800, 600), false, false));
    for (const QString &problem : recipeHolds(panel.get()))
        problems.append(QStringLiteral("alert panel: ") + problem);

    // 2. A plain titled window must fail the same check.
    QWidget decoy;
    decoy.setWindowFlags(Qt::Window | Qt::WindowTitleHint);
    decoy.setGeometry(-20000, -20000, 10, 10);
    if (recipeHolds(&decoy).isEmpty())
        problems.append(QStringLiteral("the decoy window passed the recipe check, so it cannot fail"));

    // 3-4. The two-line clock's ink at a fixed time, at the menu bar font's default size: a bare X
    // session's 9-point application font would let even the line boxes fit, so nothing could fail.
    const QFont appFont = QGuiApplication::font();
    QFont barDefault = appFont;
    barDefault.setPointSizeF(windowsBarDefaultPoints);
    QGuiApplication::setFont(barDefault);
    const QTimeZone zone("America/New_York");
    const QDateTime date(QDate(2026, 11, 29), QTime(9, 33), zone);
    const double inkHeight = StackedClock::inkHeight(date, zone);
    if (inkHeight > 16.5)
        problems.append(QStringLiteral("two-line clock ink stands ") + windowsShortest(inkHeight) +
                        QStringLiteral("pt, over 16.5pt"));

    // 5. Stacking the lines' boxes instead of their ink must not fit.
    const double barPoints = BarFont::pointSize();
    const QFontMetricsF timeBox(BarFont::monospacedDigits(std::round(barPoints * 0.8), QFont::DemiBold));
    const QFontMetricsF dateBox(BarFont::system(std::round(barPoints * 0.72)));
    const double lineBoxes = timeBox.boundingRect(QStringLiteral("9:33 AM")).height() +
                             dateBox.boundingRect(QStringLiteral("Sun Nov 29")).height() - 1;
    if (lineBoxes <= 16.5)
        problems.append(QStringLiteral("decoy: the old line-box stack (") + windowsShortest(lineBoxes) +
                        QStringLiteral("pt) passed the 16.5pt bar, so the check cannot fail"));

    QGuiApplication::setFont(appFont);

    // 6-7. The date's gray on a light and a dark bar, and a gray that must fail.
    const QColor lightBar = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
    const QColor darkBar = QColor::fromRgbF(0.24f, 0.24f, 0.24f);
    if (DateTile::contrast(StackedClock::quietLight(), lightBar) < 4.5 ||
        DateTile::contrast(StackedClock::quietDark(), darkBar) < 4.5)
        problems.append(QStringLiteral("two-line clock: the date's gray is under 4.5:1 on a bar"));
    if (DateTile::contrast(QColor::fromRgbF(0.4f, 0.4f, 0.4f), lightBar) >= 4.5)
        problems.append(QStringLiteral("decoy: half-alpha black (#666) passed 4.5:1 on the light bar, so the "
                                       "contrast check cannot fail"));

    // 8. Always printed, before the verdict.
    out << QStringLiteral("two-line clock: ink %1pt (line boxes were %2pt)")
               .arg(QString::asprintf("%.1f", inkHeight), QString::asprintf("%.1f", lineBoxes))
        << '\n';

    // 9. Join links: https or the Zoom application's own address, nothing else.
    const QString regional = QStringLiteral("https://us02web.zoom.us/j/81234567890?pwd=Qz7.k-m");
    const auto url = [](const WindowsJoinCase &c) {
        return AlertController::joinURL(JoinLink{c.url, c.name}, c.zoom);
    };
    const WindowsJoinCase j1{regional, QStringLiteral("Zoom"), true};
    const QString j1Expected =
        QStringLiteral("zoommtg://zoom.us/join?action=join&confno=81234567890&pwd=Qz7.k-m");
    if (const auto got = url(j1); !got || got->toString() != j1Expected) {
        const auto again = url(j1);
        problems.append(QStringLiteral("zoom app link: ") +
                        (again ? again->toString() : QStringLiteral("nil")));
    }
    if (const auto got = url({regional, QStringLiteral("Zoom"), false});
        !got || got->scheme() != QStringLiteral("https"))
        problems.append(QStringLiteral("zoom without the app must stay https"));
    if (const auto got = url({QStringLiteral("https://zoom.us/w/81234567890"), QStringLiteral("Zoom"), true});
        !got || got->scheme() != QStringLiteral("https"))
        problems.append(QStringLiteral("a Zoom webinar link must stay https"));
    if (const auto got = url(
            {QStringLiteral("https://zoom.us/j/81234567890?pwd=r%27s%4Fv"), QStringLiteral("Zoom"), true});
        got && got->toString().contains(QStringLiteral("pwd")))
        problems.append(QStringLiteral("an odd password must be dropped, not passed on"));
    for (const QString &refused :
         {QStringLiteral("file:///etc/passwd"), QStringLiteral("ssh://zoom.us"),
          QStringLiteral("http://zoom.us/j/1"), QStringLiteral("zoommtg://zoom.us/join?confno=1")}) {
        if (url({refused, QStringLiteral("x"), true}))
            problems.append(QStringLiteral("opened a non-https link: ") + refused);
    }

    // 10. The verdict.
    for (const QString &problem : problems)
        out << QStringLiteral("FAIL windows: ") << problem << '\n';
    if (problems.isEmpty())
        out << QStringLiteral("PASS windows: alert recipe holds (decoy refused), join links stay on https or "
                              "the Zoom app")
            << '\n';
    out.flush();
    return problems.isEmpty() ? 0 : 1;
}

} // namespace tessel::menubar::Selftests
