// The alert controller's windows: the full-screen panels on every display or the centred card, their
// once-a-second refresh, the corner banner, and the report the self-tests read.
#include "kits/diagnostics/Diag.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertCardView.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/alerts/BannerView.h"
#include "platform/EventSound.h"

#include <QCursor>

#include <cmath>

namespace tessel::menubar {

namespace {
// The freedesktop sound theme's event for something that wants attention now.
const QString alertChimeEvent = QStringLiteral("message-new-instant");
} // namespace

// A QPointer reads as null once its panel is destroyed, so callers get the live panels alone, in
// the order they were added. The result can be empty while `m_panels` still has entries.
QList<AlertPanel *> AlertController::panels() const
{
    QList<AlertPanel *> list;
    for (const QPointer<AlertPanel> &panel : m_panels)
        if (panel) list.append(panel.data());
    return list;
}

// Tests against each screen's full geometry, not its available area, so a pointer over a desktop
// bar still counts. Nothing comes back when the pointer lies on no listed screen.
std::optional<AlertController::Screen> AlertController::screenUnderPointer() const
{
    const QPoint pointer = m_pointerSource ? m_pointerSource() : QCursor::pos();
    for (const Screen &screen : screens())
        if (screen.geometry.contains(pointer)) return screen;
    return std::nullopt;
}

// Falls back from the pointer's screen to the primary one, then to the first of `list`. With a
// non-empty `list` there is always an answer.
std::optional<AlertController::Screen> AlertController::targetScreen(const QList<Screen> &list) const
{
    if (const std::optional<Screen> under = screenUnderPointer()) return under;
    for (const Screen &screen : list)
        if (screen.primary) return screen;
    if (!list.isEmpty()) return list.first();
    return std::nullopt;
}

// The handler sits in a panel, which may outlive the controller; the QPointer then turns a key
// press into "not handled" instead of a call on a dead object. The alert is captured by value, so
// the handler does not depend on the caller's reference.
std::function<bool(QKeyEvent *)> AlertController::keyHandler(const DueAlert &alert)
{
    QPointer<AlertController> self(this);
    return [self, alert](QKeyEvent *event) { return self ? self->handleKey(event, alert) : false; };
}

AlertPanel *AlertController::makeCardPanel(const DueAlert &alert, int more, double nowMs,
                                           const Screen &target)
{
    // Built before the panel because its size hint decides the panel's frame.
    auto *view = new AlertCardView(model(alert, more, nowMs, true), actions(alert), true);
    const QSize size = view->sizeHint();
    // Taken as floating point because QRect::center() is off by half a pixel for even sizes. In an
    // available area of 1920 x 1040 at the origin the centre is (960, 520), so a 480 x 360 card
    // lands at (720, 340).
    const QRectF area(target.available);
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

// Covers the whole display, reserved areas included. Every panel gets the key handler, but only
// the primary one asks for the keyboard, so panels on several displays do not compete for it.
AlertPanel *AlertController::makeFullPanel(const DueAlert &alert, int more, double nowMs,
                                           const Screen &screen, bool primary)
{
    AlertPanel *panel = AlertPanel::make(screen.geometry, false, false);
    panel->setContent(new AlertCardView(model(alert, more, nowMs, primary), actions(alert), false));
    panel->setScreenName(screen.name);
    panel->onKey = keyHandler(alert);
    panel->setGeometry(screen.geometry);
    panel->orderFront();
    if (primary) panel->makeKey();
    return panel;
}

void AlertController::present(const DueAlert &alert, int more, double nowMs)
{
    // Must come before `m_openKey` is set, since hiding the panels resets that key.
    hidePanels();
    m_openKey = alert.key;
    m_shownAt = now();
    const QList<Screen> list = screens();
    const std::optional<Screen> target = targetScreen(list);
    const QString link = alert.join ? alert.join->name : QStringLiteral("no link");
    QString line;
    // A missing target means there are no screens, so the branch below then adds no panel and the
    // empty check reports it, even in card mode.
    if (centered() && target) {
        m_panels.append(makeCardPanel(alert, more, nowMs, *target));
        line =
            QStringLiteral("alert shown as the centered card: ") + alert.level + QStringLiteral(", ") + link;
    } else {
        for (const Screen &screen : list)
            m_panels.append(makeFullPanel(alert, more, nowMs, screen, target && screen == *target));
        line = QStringLiteral("alert shown on ") + QString::number(list.size()) +
               QStringLiteral(" display(s): ") + alert.level + QStringLiteral(", ") + link;
    }
    if (m_panels.isEmpty()) {
        // Nothing to show on; `openKey` stays, so a display that appears presents the alert.
        Diag::note(QStringLiteral("alert not shown: no display"));
        return;
    }
    // Reached only with a panel on screen, so an alert that found no display is neither counted
    // nor sounded.
    Stats::record(QStringLiteral("alert.shown"), now());
    Diag::note(line);
    chime();
}

// Updates the open panels in place, keeping the windows and, where possible, their views. It then
// makes sure that one of them holds the keyboard.
void AlertController::repaint(const DueAlert &alert, int more, double nowMs)
{
    const QList<AlertPanel *> open = panels();
    AlertPanel *keyPanel = nullptr;
    for (AlertPanel *panel : open) {
        if (panel->isKey()) {
            keyPanel = panel;
            break;
        }
    }
    const bool asCard = centered();
    for (AlertPanel *panel : open) {
        auto *view = qobject_cast<AlertCardView *>(panel->content());
        if (!view) continue;
        // The key panel was determined before this loop. In full-screen mode a panel given the
        // keyboard at the end is therefore drawn as the primary one from the next call on.
        const AlertCardModel m = model(alert, more, nowMs, panel == keyPanel || asCard);
        // A view is built either as a card or as full-screen content, so a change of that setting
        // needs a new view; otherwise new values are enough.
        if (view->centered() != asCard)
            panel->setContent(new AlertCardView(m, actions(alert), asCard));
        else
            view->setModel(m);
    }
    // The empty check also protects open.first() below.
    if (keyPanel || open.isEmpty()) return;
    // Another window took the keyboard: give it back to the panel under the pointer.
    const std::optional<Screen> under = screenUnderPointer();
    // The fallback when no panel's screen name matches. With the pointer on no screen, the loop
    // looks for a panel without a screen name instead.
    AlertPanel *pick = open.first();
    for (AlertPanel *panel : open) {
        if (under ? panel->screenName() == under->name : panel->screenName().isEmpty()) {
            pick = panel;
            break;
        }
    }
    pick->makeKey();
}

// Creates the banner on the first call that finds a primary display and updates that same banner
// afterwards, so it can be called on every refresh.
void AlertController::showBanner(const DueAlert &alert, double nowMs)
{
    const QString countdown = m_engine->countdown(alert.startMs, nowMs);
    const std::optional<QString> joinLabel =
        alert.join ? std::optional<QString>(QStringLiteral("Join ") + alert.join->name) : std::nullopt;
    std::optional<Screen> main;
    for (const Screen &screen : screens()) {
        if (screen.primary) {
            main = screen;
            break;
        }
    }
    if (!m_banner) {
        if (!main) {
            // The flag limits the note to one for a run of calls without a primary display;
            // placing or dropping the banner rearms it.
            if (!m_bannerUnplaced) Diag::note(QStringLiteral("alert not shown: no display"));
            m_bannerUnplaced = true;
            return;
        }
        AlertPanel *panel = AlertPanel::make(QRect(0, 0, bannerWidth, bannerHeight), true);
        panel->setContent(new BannerView(alert.title, countdown, joinLabel, actions(alert)));
        m_banner = panel;
        Stats::record(QStringLiteral("banner.shown"), now());
    } else if (auto *view = qobject_cast<BannerView *>(m_banner->content())) {
        view->setValues(alert.title, countdown, joinLabel);
        // Renewed with the values, so the buttons act on the alert now shown, not on the one the
        // banner was created for.
        view->setActions(actions(alert));
    }
    m_bannerUnplaced = false;
    // An existing banner has its new values by now; without a primary display it just keeps its
    // position.
    if (!main) return;
    // Read after the values were set, because new text can change the size wanted.
    const QSize size =
        m_banner->content() ? m_banner->content()->sizeHint() : QSize(bannerWidth, bannerHeight);
    const QRect &area = main->available;
    // Anchored at the top right, so a wider banner grows to the left. In a 1920 wide area starting
    // at 0, a 360 wide banner gets x = 1560 less the right margin.
    m_banner->setGeometry(area.x() + area.width() - size.width() - bannerRightMargin,
                          area.y() + bannerTopMargin, size.width(), size.height());
    // Ordered to the front only when hidden, so a refresh does not raise it again each time.
    if (!m_banner->isVisible()) m_banner->orderFront();
}

// Also forgets the open key, so anyone presenting a new alert has to set it afterwards.
void AlertController::hidePanels()
{
    for (const QPointer<AlertPanel> &panel : std::as_const(m_panels))
        if (panel) panel->orderOut();
    m_panels.clear();
    m_openKey.reset();
}

void AlertController::dropBanner()
{
    if (m_banner) m_banner->orderOut();
    m_banner = nullptr;
    m_bannerUnplaced = false;
}

void AlertController::hideAll()
{
    hidePanels();
    dropBanner();
    setCurrent(std::nullopt);
}

void AlertController::chime()
{
    // Only a real boolean false turns the sound off. A missing value or one of another type, such
    // as the text "false", still chimes.
    const QVariant chime = rules().value(QStringLiteral("chime"));
    if (chime.typeId() == QMetaType::Bool && !chime.toBool()) return;
    if (silent) return;
    if (m_player)
        m_player();
    else
        EventSound::play(alertChimeEvent, QStringLiteral("Meeting alert"));
}

// One map for each live alert panel; the banner is not among them. A panel of 480 x 360 at (720,
// 340) has the frame text "{{720, 340}, {480, 360}}".
QList<QVariantMap> AlertController::windowReport() const
{
    QList<QVariantMap> report;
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
