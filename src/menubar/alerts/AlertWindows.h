#pragma once

#include "engine/DueAlert.h"
#include "menubar/alerts/AlertActions.h"
#include "menubar/alerts/AlertCardModel.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/alerts/AlertScreen.h"

#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QKeyEvent;

namespace tessel::menubar {

// The alert panels on screen: the centred card on the display under the pointer or full-screen panels
// on every display, their once-a-second refresh, the corner banner on the main display, and the report
// the self-tests read. What the panels show and do comes from the owner's `Content`.
//
// Owned by the alert controller and dropped with it, which closes every panel. The displays and the
// pointer are Qt's unless a test sets its own sources. Main thread only.
class AlertWindows
{
public:
    // What the owner puts in the panels.
    struct Content
    {
        std::function<AlertCardModel(const DueAlert &, int more, double nowMs, bool primary)> model;
        std::function<AlertActions(const DueAlert &)> actions;
        // The panel's key handling; true when the key was used or swallowed.
        std::function<bool(QKeyEvent *, const DueAlert &)> key;
        // The banner's countdown text to a start at `nowMs`.
        std::function<QString(double startMs, double nowMs)> countdown;
    };

    static constexpr int bannerRightMargin = 16;
    static constexpr int bannerTopMargin = 12;
    static constexpr int bannerWidth = 380;
    static constexpr int bannerHeight = 64;

    explicit AlertWindows(Content content);
    ~AlertWindows();
    AlertWindows(const AlertWindows &) = delete;
    AlertWindows &operator=(const AlertWindows &) = delete;

    // Opens the panels of `alert` afresh (as a card when `centered`); true when a panel opened.
    bool present(const DueAlert &alert, int more, double nowMs, bool centered);
    // Refreshes the open panels of `alert` and gives the keyboard back to one when another window took it.
    void repaint(const DueAlert &alert, int more, double nowMs, bool centered);
    void showBanner(const DueAlert &alert, double nowMs);
    void hidePanels();
    void dropBanner();

    [[nodiscard]] QList<AlertPanel *> panels() const;
    [[nodiscard]] int panelCount() const { return int(m_panels.size()); }
    [[nodiscard]] AlertPanel *banner() const { return m_banner; }
    [[nodiscard]] std::optional<QString> openKey() const { return m_openKey; }
    void forgetOpenKey() { m_openKey.reset(); }
    // When the open panels were presented; invalid before the first.
    [[nodiscard]] QDateTime shownAt() const { return m_shownAt; }
    [[nodiscard]] QList<QVariantMap> windowReport() const;

    [[nodiscard]] QList<AlertScreen> screens() const;
    [[nodiscard]] std::optional<AlertScreen> screenUnderPointer() const;
    // The displays as Qt knows them, in its order.
    [[nodiscard]] static QList<AlertScreen> systemScreens();
    void setScreensSource(std::function<QList<AlertScreen>()> source) { m_screensSource = std::move(source); }
    void setPointerSource(std::function<QPoint()> source) { m_pointerSource = std::move(source); }

private:
    [[nodiscard]] std::optional<AlertScreen> targetScreen(const QList<AlertScreen> &screens) const;
    AlertPanel *makeCardPanel(const DueAlert &alert, int more, double nowMs, const AlertScreen &target);
    AlertPanel *makeFullPanel(const DueAlert &alert, int more, double nowMs, const AlertScreen &screen,
                              bool primary);
    std::function<bool(QKeyEvent *)> keyHandler(const DueAlert &alert);

    Content m_content;
    QList<QPointer<AlertPanel>> m_panels;
    QPointer<AlertPanel> m_banner;
    std::optional<QString> m_openKey;
    QDateTime m_shownAt;
    bool m_bannerUnplaced = false;
    std::function<QList<AlertScreen>()> m_screensSource;
    std::function<QPoint()> m_pointerSource;
};

} // namespace tessel::menubar
