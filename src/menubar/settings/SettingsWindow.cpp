#include "menubar/settings/SettingsWindow.h"

#include "kits/diagnostics/Stats.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/Theme.h"
#include "menubar/presence/AppPresence.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/AboutPage.h"
#include "menubar/settings/AlertsPage.h"
#include "menubar/settings/AppPresencePicker.h"
#include "menubar/settings/SignInCard.h"
#include "menubar/settings/TurnOnCard.h"
#include "platform/Activation.h"

#include <QPainter>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tessel::menubar {

namespace {
constexpr SettingsTab settingsHostedTabs[] = {SettingsTab::general, SettingsTab::alerts, SettingsTab::about};

// A page on the palette's ground, scrolling when the window is short.
class SettingsPageGround : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::ground()); }
};

QWidget *settingsScrolling(QWidget *page)
{
    auto *ground = new SettingsPageGround;
    auto *column = new QVBoxLayout(ground);
    column->setContentsMargins(28, 24, 28, 24);
    column->addWidget(page);
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(ground);
    return scroll;
}

// The Alerts tab: the sign-in card, the turn-on card while signed in with alerts off, the page.
class SettingsAlertsTab : public QWidget
{
public:
    SettingsAlertsTab()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(22);
        column->addWidget(new SignInCard(CalendarFeed::shared(), this));
        m_turnOn = new TurnOnCard(AppState::shared(), this);
        column->addWidget(m_turnOn);
        column->addWidget(new AlertsPage(AppState::shared(), CalendarFeed::shared(), this));
        auto follow = [this] {
            m_turnOn->setVisible(CalendarFeed::shared().signIn().signedIn() && !AppState::shared().macOn());
        };
        connect(&CalendarFeed::shared(), &CalendarFeed::signInChanged, this, follow);
        connect(&AppState::shared(), &AppState::macOnChanged, this, follow);
        follow();
    }

private:
    TurnOnCard *m_turnOn = nullptr;
};
} // namespace

QString SettingsTabs::title(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("General");
    case SettingsTab::appearance:
        return QStringLiteral("Appearance");
    case SettingsTab::events:
        return QStringLiteral("Events");
    case SettingsTab::alerts:
        return QStringLiteral("Alerts");
    case SettingsTab::calendars:
        return QStringLiteral("Calendars");
    case SettingsTab::weather:
        return QStringLiteral("Weather");
    case SettingsTab::updates:
        return QStringLiteral("Updates");
    case SettingsTab::about:
        return QStringLiteral("About");
    }
    return {};
}

SettingsWindow &SettingsWindow::shared()
{
    static SettingsWindow window;
    return window;
}

void SettingsWindow::build()
{
    m_window = new QWidget;
    m_window->setObjectName(QStringLiteral("SettingsWindow"));
    m_window->resize(760, 680);
    m_window->setMinimumSize(680, 520);
    auto *column = new QVBoxLayout(m_window);
    column->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(m_window);
    m_tabs->setDocumentMode(true);
    // The platform style shows no ring on a focused tab; Ctrl+Tab and Ctrl+Shift+Tab turn the pages,
    // and Tab walks only the page's own controls, each of which draws its ring in the accent.
    m_tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_tabs);

    auto *general = new QWidget;
    auto *generalColumn = new QVBoxLayout(general);
    generalColumn->setContentsMargins(0, 12, 0, 12);
    AppPresencePicker::Style style;
    style.accent = &Theme::accent;
    style.ground = &Theme::accentSoft;
    style.selectedLabel = std::function<QColor()>(&Theme::onAccent);
    style.captionColor = &Theme::muted;
    generalColumn->addWidget(new AppPresencePicker(AppPresence::shared(), style, general));
    m_tabs->addTab(settingsScrolling(general), SettingsTabs::title(SettingsTab::general));
    m_tabs->addTab(settingsScrolling(new SettingsAlertsTab), SettingsTabs::title(SettingsTab::alerts));
    m_tabs->addTab(settingsScrolling(new AboutPage(AppState::shared(), CalendarFeed::shared())),
                   SettingsTabs::title(SettingsTab::about));
    connect(m_tabs, &QTabWidget::currentChanged, m_window,
            [this](int index) { m_window->setWindowTitle(m_tabs->tabText(index)); });
}

std::optional<SettingsTab> SettingsWindow::currentTab() const
{
    if (!m_tabs) return std::nullopt;
    const int index = m_tabs->currentIndex();
    if (index < 0 || index >= int(std::size(settingsHostedTabs))) return std::nullopt;
    return settingsHostedTabs[index];
}

void SettingsWindow::show(std::optional<SettingsTab> tab)
{
    if (!m_window) build();
    if (tab)
        for (int i = 0; i < int(std::size(settingsHostedTabs)); ++i)
            if (settingsHostedTabs[i] == *tab) m_tabs->setCurrentIndex(i);
    m_window->setWindowTitle(m_tabs->tabText(m_tabs->currentIndex()));
    Stats::record(QStringLiteral("settings.open"));
    // The platform style draws its focus frames (the tabs, text fields) in the highlight colour: the
    // accent of the current appearance, as the window's own controls draw their rings.
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Highlight, Theme::accent());
    palette.setColor(QPalette::HighlightedText, Theme::onAccent());
    m_window->setPalette(palette);
    m_window->show();
    Activation::shared().activateWindow(m_window);
    AppPresence::shared().windowsChanged();
}

} // namespace tessel::menubar
