#include "menubar/selftests/SelftestWindows.h"

#include "menubar/alerts/AlertController.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/clock/BarFont.h"
#include "menubar/clock/DateTile.h"
#include "menubar/clock/StackedClock.h"
#include "platform/WindowHints.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QTextStream>
#include <QTimeZone>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <memory>

namespace tessel::menubar::Selftests {

namespace {

// What the recipe reads of a window, as the X server holds it.
struct WindowsRecipeFacts
{
    int level = 0;
    unsigned behavior = 0;
    bool canTakeKeyboard = true;
    bool nonActivating = false;
    bool restorable = true;
};

// The floating level: what a window manager gives `_NET_WM_STATE_ABOVE`.
constexpr int windowsFloatingLevel = 3;
constexpr quint32 windowsAllDesktops = 0xFFFFFFFFu;

WindowsRecipeFacts windowsFactsOf(const WindowHints::Applied &x)
{
    const auto has = [&x](const char *state) { return x.states.contains(QLatin1String(state)); };
    WindowsRecipeFacts facts;
    // No window manager stacks, moves, lists or focuses an override-redirect window: raised, it stands
    // over every managed window, full-screen ones included, as a screen saver's window does, and it
    // stays put on every desktop.
    const bool unmanaged = x.overrideRedirect;
    facts.level = unmanaged ? AlertPanel::level : has("_NET_WM_STATE_ABOVE") ? windowsFloatingLevel : 0;
    // On every desktop: the desktop "all"; a window manager drops the sticky state it reads that from.
    if (unmanaged || x.desktop == windowsAllDesktops) facts.behavior |= AlertPanel::behaviorCanJoinAllSpaces;
    // Window managers stack a focused full-screen window over windows that are only "above".
    if (unmanaged || (has("_NET_WM_STATE_FULLSCREEN") && has("_NET_WM_STATE_ABOVE")))
        facts.behavior |= AlertPanel::behaviorFullScreenAuxiliary;
    // Pagers and overviews leave the window where it is; the task list and window cycling skip it.
    if (unmanaged || has("_NET_WM_STATE_SKIP_PAGER")) facts.behavior |= AlertPanel::behaviorStationary;
    if (unmanaged || has("_NET_WM_STATE_SKIP_TASKBAR")) facts.behavior |= AlertPanel::behaviorIgnoresCycle;
    // Without an input field in WM_HINTS a window takes focus, as the ICCCM reads it.
    facts.canTakeKeyboard = x.input.value_or(true);
    // A user time of 0 asks the window manager not to focus the window when it is mapped.
    facts.nonActivating = unmanaged || x.userTime == 0u;
    // A session or a window manager brings back only the application's ordinary managed windows.
    const QString type = x.types.value(0);
    facts.restorable = !unmanaged && (type.isEmpty() || type == QLatin1String("_NET_WM_WINDOW_TYPE_NORMAL") ||
                                      type == QLatin1String("_NET_WM_WINDOW_TYPE_DIALOG"));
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

QStringList recipeHolds(QWidget *window, QStringList *notMeasured)
{
    QStringList problems;
    if (!window) return {QStringLiteral("no window")};
    // The native window, made as showing it would make it; it stays unmapped.
    window->winId();
    const std::optional<WindowHints::Applied> applied = WindowHints::applied(window->windowHandle());
    if (!applied) {
        if (notMeasured)
            notMeasured->append(QStringLiteral("no X11 display, so no window's applied hints can be read"));
        return problems;
    }
    const WindowsRecipeFacts facts = windowsFactsOf(*applied);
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
    if (notMeasured)
        notMeasured->append(
            QStringLiteral("kept out of screen sharing: X11 lets any client capture any window"));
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
    QStringList notMeasured;
    for (const QString &problem : recipeHolds(panel.get(), &notMeasured))
        problems.append(QStringLiteral("alert panel: ") + problem);
    // Without a display nothing of the recipe was read: neither a pass nor a refused decoy.
    const bool recipeRead = WindowHints::applied(panel->windowHandle()).has_value();

    // 2. A plain titled window must fail the same check.
    QWidget decoy;
    decoy.setWindowFlags(Qt::Window | Qt::WindowTitleHint);
    decoy.setGeometry(-20000, -20000, 10, 10);
    if (recipeRead && recipeHolds(&decoy).isEmpty())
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

    // 10. The verdict: what could not be read is never counted as held.
    for (const QString &reason : notMeasured)
        out << QStringLiteral("NOT MEASURED windows: alert panel: ") << reason << '\n';
    for (const QString &problem : problems)
        out << QStringLiteral("FAIL windows: ") << problem << '\n';
    if (problems.isEmpty() && recipeRead)
        out << QStringLiteral("PASS windows: alert recipe holds (decoy refused), join links stay on https or "
                              "the Zoom app")
            << '\n';
    out.flush();
    return problems.isEmpty() && recipeRead ? 0 : 1;
}

} // namespace tessel::menubar::Selftests
