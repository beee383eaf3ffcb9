/*
 * Opens, refreshes and closes the windows of an alert. `present` closes the earlier panels, picks
 * a target display and builds one card or a full-screen panel for each display; `repaint` then
 * updates those panels in place. The banner takes a separate path through `showBanner`, which
 * creates it once and afterwards refreshes and repositions it. Panels are held by guarded pointers
 * because an ordered-out panel is deleted later, from the event loop.
 */
#include "menubar/alerts/AlertWindows.h"

#include "kits/diagnostics/Diag.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertCardView.h"
#include "menubar/alerts/BannerView.h"
#include "platform/Clock.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace tessel::menubar {

namespace {
// The instant the windows note their showing at, in UTC as the controller's passes read it.
QDateTime windowsNow()
{
    return Clock::now().toUTC();
}
} // namespace

AlertWindows::AlertWindows(Content content) : m_content(std::move(content)) {}

AlertWindows::~AlertWindows()
{
    // Deleted directly, since `orderOut` would leave the deletion to an event loop that may no
    // longer run. A panel that is already gone reads as null, and deleting null does nothing.
    for (const QPointer<AlertPanel> &panel : std::as_const(m_panels))
        delete panel.data();
    delete m_banner.data();
}

QList<AlertScreen> AlertWindows::systemScreens()
{
    QList<AlertScreen> list;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (QScreen *screen : QGuiApplication::screens())
        list.append(
            AlertScreen{screen->name(), screen->geometry(), screen->availableGeometry(), screen == primary});
    return list;
}

QList<AlertScreen> AlertWindows::screens() const
{
    return m_screensSource ? m_screensSource() : systemScreens();
}

QList<AlertPanel *> AlertWindows::panels() const
{
    QList<AlertPanel *> list;
    // A panel deleted elsewhere leaves a null entry in the list, which is skipped here.
    for (const QPointer<AlertPanel> &panel : m_panels)
        if (panel) list.append(panel.data());
    return list;
}

std::optional<AlertScreen> AlertWindows::screenUnderPointer() const
{
    const QPoint pointer = m_pointerSource ? m_pointerSource() : QCursor::pos();
    // The first match wins when displays overlap, as mirrored ones do. A pointer outside every
    // rectangle gives no display.
    for (const AlertScreen &screen : screens())
        if (screen.geometry.contains(pointer)) return screen;
    return std::nullopt;
}

std::optional<AlertScreen> AlertWindows::targetScreen(const QList<AlertScreen> &list) const
{
    // The order of preference is the display under the pointer, the primary one, then the first in
    // the list. The result is empty only when `list` is empty too.
    if (const std::optional<AlertScreen> under = screenUnderPointer()) return under;
    for (const AlertScreen &screen : list)
        if (screen.primary) return screen;
    if (!list.isEmpty()) return list.first();
    return std::nullopt;
}

std::function<bool(QKeyEvent *)> AlertWindows::keyHandler(const DueAlert &alert)
{
    // The callback and the alert are captured by value, so the handler depends on neither this
    // object nor the caller's alert staying alive.
    return [key = m_content.key, alert](QKeyEvent *event) { return key ? key(event, alert) : false; };
}

AlertPanel *AlertWindows::makeCardPanel(const DueAlert &alert, int more, double nowMs,
                                        const AlertScreen &target)
{
    auto *view = new AlertCardView(m_content.model(alert, more, nowMs, true), m_content.actions(alert), true);
    // The whole card stays within the screen's free area, however low the screen or large the scale.
    view->fitInto(target.available.size());
    // Read after `fitInto`, so that the panel gets the size of the fitted card.
    const QSize size = view->sizeHint();
    const QRectF area(target.available);
    // Centred in floating point, because the centre of an integer QRect is rounded. For instance,
    // a 400 by 300 card in a free area of 1920 by 1040 at the origin lands at 760, 370.
    const QRect frame(int(std::lround(area.center().x() - size.width() * 0.5)),
                      int(std::lround(area.center().y() - size.height() * 0.5)), size.width(), size.height());
    AlertPanel *panel = AlertPanel::make(frame, false, true);
    panel->setContent(view);
    panel->setScreenName(target.name);
    panel->onKey = keyHandler(alert);
    panel->setGeometry(frame);
    panel->orderFront();
    panel->makeKey();
    return panel;
}

AlertPanel *AlertWindows::makeFullPanel(const DueAlert &alert, int more, double nowMs,
                                        const AlertScreen &screen, bool primary)
{
    AlertPanel *panel = AlertPanel::make(screen.geometry, false, false);
    auto *view =
        new AlertCardView(m_content.model(alert, more, nowMs, primary), m_content.actions(alert), false);
    // Every control stays on the screen, however low the screen or large the scale.
    view->fitInto(screen.geometry.size());
    panel->setContent(view);
    panel->setScreenName(screen.name);
    panel->onKey = keyHandler(alert);
    panel->setGeometry(screen.geometry);
    panel->orderFront();
    // Only one window can hold the keyboard, so the panels on the other displays are shown without
    // asking for it.
    if (primary) panel->makeKey();
    return panel;
}

bool AlertWindows::present(const DueAlert &alert, int more, double nowMs, bool centered)
{
    // Must come before `m_openKey` is set, because `hidePanels` clears it.
    hidePanels();
    m_openKey = alert.key;
    m_shownAt = windowsNow();
    const QList<AlertScreen> list = screens();
    const std::optional<AlertScreen> target = targetScreen(list);
    const QString link = alert.join ? alert.join->name : QStringLiteral("no link");
    QString line;
    // A missing target means the list of displays is empty. The other branch then opens nothing,
    // and the check for empty panels answers false.
    if (centered && target) {
        m_panels.append(makeCardPanel(alert, more, nowMs, *target));
        line =
            QStringLiteral("alert shown as the centered card: ") + alert.level + QStringLiteral(", ") + link;
    } else {
        // The target is recognised by comparing whole values, so a display whose geometry differs
        // from the target's does not count as primary.
        for (const AlertScreen &screen : list)
            m_panels.append(makeFullPanel(alert, more, nowMs, screen, target && screen == *target));
        line = QStringLiteral("alert shown on ") + QString::number(list.size()) +
               QStringLiteral(" display(s): ") + alert.level + QStringLiteral(", ") + link;
    }
    if (m_panels.isEmpty()) {
        // Nothing to show on; `openKey` stays, so a display that appears presents the alert.
        Diag::note(QStringLiteral("alert not shown: no display"));
        return false;
    }
    Stats::record(QStringLiteral("alert.shown"), windowsNow());
    Diag::note(line);
    return true;
}

void AlertWindows::repaint(const DueAlert &alert, int more, double nowMs, bool centered)
{
    const QList<AlertPanel *> open = panels();
    // Looked up before the models are built, because a full-screen panel is modelled as primary
    // only while it holds the keyboard. A card is modelled as primary regardless.
    AlertPanel *keyPanel = nullptr;
    for (AlertPanel *panel : open) {
        if (panel->isKey()) {
            keyPanel = panel;
            break;
        }
    }
    const bool asCard = centered;
    for (AlertPanel *panel : open) {
        auto *view = qobject_cast<AlertCardView *>(panel->content());
        if (!view) continue;
        const AlertCardModel m = m_content.model(alert, more, nowMs, panel == keyPanel || asCard);
        // The view is rebuilt only when the style has changed since it was made; `setContent` then
        // schedules the old view for deletion. Otherwise the same view takes the new model.
        if (view->centered() != asCard)
            panel->setContent(new AlertCardView(m, m_content.actions(alert), asCard));
        else
            view->setModel(m);
    }
    if (keyPanel || open.isEmpty()) return;
    // Another window took the keyboard: give it back to the panel under the pointer.
    const std::optional<AlertScreen> under = screenUnderPointer();
    // The first panel is the fallback, for example when the card is on one display and the pointer
    // has moved to another.
    AlertPanel *pick = open.first();
    for (AlertPanel *panel : open) {
        // With the pointer outside all displays, only a panel without a screen name matches.
        if (under ? panel->screenName() == under->name : panel->screenName().isEmpty()) {
            pick = panel;
            break;
        }
    }
    pick->makeKey();
}

void AlertWindows::showBanner(const DueAlert &alert, double nowMs)
{
    const QString countdown = m_content.countdown(alert.startMs, nowMs);
    const std::optional<QString> joinLabel =
        alert.join ? std::optional<QString>(QStringLiteral("Join ") + alert.join->name) : std::nullopt;
    std::optional<AlertScreen> main;
    for (const AlertScreen &screen : screens()) {
        if (screen.primary) {
            main = screen;
            break;
        }
    }
    if (!m_banner) {
        if (!main) {
            // Noted once for a run of failed attempts. The flag is cleared when a banner can be
            // shown or is dropped, so a later failure is noted again.
            if (!m_bannerUnplaced) Diag::note(QStringLiteral("alert not shown: no display"));
            m_bannerUnplaced = true;
            return;
        }
        // A provisional frame: the content's size hint decides the real size and place below.
        AlertPanel *panel = AlertPanel::make(QRect(0, 0, bannerWidth, bannerHeight), true);
        panel->setContent(new BannerView(alert.title, countdown, joinLabel, m_content.actions(alert)));
        m_banner = panel;
        // Counted only when the banner is created, not at each refresh.
        Stats::record(QStringLiteral("banner.shown"), windowsNow());
    } else if (auto *view = qobject_cast<BannerView *>(m_banner->content())) {
        view->setValues(alert.title, countdown, joinLabel);
        view->setActions(m_content.actions(alert));
    }
    m_bannerUnplaced = false;
    // An existing banner has its values refreshed even without a primary display, but stays where
    // it was.
    if (!main) return;
    const QSize size =
        m_banner->content() ? m_banner->content()->sizeHint() : QSize(bannerWidth, bannerHeight);
    const QRect &area = main->available;
    // The right edge is x plus width, since `QRect::right()` is one less. With a free area 1920
    // wide at x 0 and a banner 380 wide, x is 1920 - 380 - 16 = 1524.
    m_banner->setGeometry(area.x() + area.width() - size.width() - bannerRightMargin,
                          area.y() + bannerTopMargin, size.width(), size.height());
    // `orderFront` also raises, so a banner already visible is not pushed above other windows at
    // each refresh.
    if (!m_banner->isVisible()) m_banner->orderFront();
}

void AlertWindows::hidePanels()
{
    // `orderOut` only schedules the deletion, so the list can be cleared right after the loop.
    for (const QPointer<AlertPanel> &panel : std::as_const(m_panels))
        if (panel) panel->orderOut();
    m_panels.clear();
    m_openKey.reset();
}

void AlertWindows::dropBanner()
{
    if (m_banner) m_banner->orderOut();
    // Cleared at once because the panel lives on until the event loop runs. A `showBanner` call
    // before then would otherwise reuse the closing panel.
    m_banner = nullptr;
    m_bannerUnplaced = false;
}

QList<QVariantMap> AlertWindows::windowReport() const
{
    QList<QVariantMap> report;
    // Covers the card and the full-screen panels, not the banner. A frame reads as "{{0, 0},
    // {1920, 1080}}", with the position before the size.
    for (AlertPanel *panel : panels()) {
        const QRect frame = panel->geometry();
        report.append(QVariantMap{
            {QStringLiteral("level"), panel->windowLevel()},
            {QStringLiteral("behavior"), panel->collectionBehavior()},
            {QStringLiteral("frame"), QStringLiteral("{{%1, %2}, {%3, %4}}")
                                          .arg(frame.x())
                                          .arg(frame.y())
                                          .arg(frame.width())
                                          .arg(frame.height())},
            {QStringLiteral("screen"), panel->screenName()},
            {QStringLiteral("key"), panel->isKey()},
            {QStringLiteral("visible"), panel->isVisible()},
            {QStringLiteral("sharing"), panel->sharingType()},
        });
    }
    return report;
}

} // namespace tessel::menubar
