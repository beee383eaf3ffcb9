#include "menubar/settings/SettingsRoot.h"

#include "calendar/look/TesselTheme.h"
#include "calendar/look/TesselType.h"
#include "calendar/shell/Notice.h"
#include "kits/update/RKUpdateSigning.h"
#include "kits/update/RKUpdatesSettingsView.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/Card.h"
#include "menubar/kit/NoticeRow.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/Theme.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/AboutPage.h"
#include "menubar/settings/AlertsPage.h"
#include "menubar/settings/AppearanceSettings.h"
#include "menubar/settings/CalendarsSettings.h"
#include "menubar/settings/EventsSettings.h"
#include "menubar/settings/GeneralSettings.h"
#include "menubar/settings/SettingsModel.h"
#include "menubar/settings/SettingsTabButton.h"
#include "menubar/settings/SignInCard.h"
#include "menubar/settings/TurnOnPlace.h"
#include "menubar/settings/WeatherSettings.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tessel::menubar {

namespace {
constexpr const char *rootAppearanceKey = "appearance";
constexpr int rootBarInsetX = 14;
constexpr int rootBarInsetY = 8;
constexpr int rootBarGap = 4;

// The tab bar's ground: the palette's raised colour across the whole width.
class SettingsBarGround : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter(this).fillRect(rect(), Theme::raised());
    }
};

// The scrolling area's ground.
class SettingsPageGround : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter(this).fillRect(rect(), Theme::ground());
    }
};
} // namespace

SettingsRoot::SettingsRoot(SettingsModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("SettingsRoot"));
    Theme::markOwnScheme(*this);
    setMinimumSize(minWidth, minHeight);
    const Defaults &defaults = Defaults::standard();
    m_themeID = defaults.stringOr(QLatin1String(calendar::TesselTheme::key),
                                  QLatin1String(calendar::TesselTheme::defaultId));
    m_typeID = defaults.stringOr(QLatin1String(calendar::TesselTheme::typeKey),
                                 QLatin1String(calendar::TesselTheme::defaultType));
    m_appearance = defaults.stringOr(QLatin1String(rootAppearanceKey), QStringLiteral("system"));

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_bar = new SettingsBarGround(this);
    m_bar->setObjectName(QStringLiteral("settingsTabBar"));
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(rootBarInsetX, rootBarInsetY, rootBarInsetX, rootBarInsetY);
    row->setSpacing(rootBarGap);
    row->addStretch(1);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (SettingsTab tab : SettingsTabs::all()) {
        auto *button = new SettingsTabButton(tab, m_bar);
        group->addButton(button);
        m_buttons.append(button);
        row->addWidget(button, 0, Qt::AlignVCenter);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        auto *key =
            new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + SettingsTabs::position(tab))), this);
        connect(key, &QShortcut::activated, this, [this, tab] { selectTab(tab); });
    }
    row->addStretch(1);
    stack->addWidget(m_bar);
    stack->addWidget(new KitDivider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("settingsScroller"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto *ground = new SettingsPageGround;
    auto *centred = new QHBoxLayout(ground);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->setSpacing(0);
    m_column = new QWidget(ground);
    m_column->setObjectName(QStringLiteral("settingsColumn"));
    m_column->setMaximumWidth(columnMaxWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(columnInsetX, columnInsetY, columnInsetX, columnInsetY);
    m_columnLayout->setSpacing(0);
    centred->addStretch(0);
    centred->addWidget(m_column, 1);
    centred->addStretch(0);
    m_scroll->setWidget(ground);
    stack->addWidget(m_scroll, 1);
    // A setting changed here that could not be saved is said here, in a row of its own under the page
    // so that it covers none of the page's controls; what the calendar window says of its own changes,
    // with their Undo, stays in that window.
    m_notice = new calendar::Notice;
    m_notice->setParent(this);
    m_noticeRow = new NoticeRow(*m_notice, this);
    m_noticeRow->onResized = [this] { fitNoticeRow(); };
    stack->addWidget(m_noticeRow);

    // A control reached by the keyboard from outside the page (Tab from the tab bar, a focus given
    // back after a rebuild) scrolls into view, as one reached from inside it does. One the pointer
    // took or rests on stays where it is, even partly cut off: moving it would put the next click on
    // another control.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || !m_scroll->widget() || !m_scroll->widget()->isAncestorOf(now)) return;
        if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
        if (now->rect().contains(now->mapFromGlobal(QCursor::pos()))) return;
        m_scroll->ensureWidgetVisible(now);
    });
    connect(&m_model, &SettingsModel::tabChanged, this, [this] { buildPage(); });
    connect(&Defaults::standard(), &Defaults::changed, this, &SettingsRoot::defaultsChanged);
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        if (m_appearance != QLatin1String("light") && m_appearance != QLatin1String("dark")) {
            applyLook();
            buildPage(Place::kept);
        }
    });
    applyLook();
    buildPage();
}

void SettingsRoot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    // Each time it is shown the keyboard starts on the selected tab, and the page at its top.
    tabButton(m_model.tab())->setFocus(Qt::ActiveWindowFocusReason);
    m_scroll->verticalScrollBar()->setValue(0);
}

void SettingsRoot::fitNoticeRow()
{
    const int was = m_noticeHeight;
    const int now = m_noticeRow->minimumHeight();
    m_noticeHeight = now;
    auto *stack = static_cast<QVBoxLayout *>(layout());
    if (!isVisible()) {
        // Nothing is on screen to keep in place; the row waits at the foot.
        if (m_noticeAbove) placeNoticeRow(false);
        return;
    }
    // Where the page lies in the window now: the row's room is taken from the view around it, never
    // by moving the page, so what the pointer or the keyboard is on stays where it is.
    const int pageWas = m_scroll->widget()->mapTo(this, QPoint(0, 0)).y();
    if (was == 0 && now > 0) {
        // At the foot, unless that would cover the control in hand; then above the page.
        const QRect view(m_scroll->viewport()->mapTo(this, QPoint(0, 0)), m_scroll->viewport()->size());
        const QRect foot(view.left(), view.bottom() + 1 - now, view.width(), now);
        const QRect top(view.left(), view.top(), view.width(), now);
        placeNoticeRow(holdsControlInHand(foot) && !holdsControlInHand(top));
    } else if (now == 0 && m_noticeAbove) {
        placeNoticeRow(false);
    }
    stack->activate();
    const int viewTop = m_scroll->viewport()->mapTo(this, QPoint(0, 0)).y();
    m_scroll->verticalScrollBar()->setValue(viewTop - pageWas);
}

void SettingsRoot::placeNoticeRow(bool above)
{
    auto *stack = static_cast<QVBoxLayout *>(layout());
    stack->removeWidget(m_noticeRow);
    stack->insertWidget(above ? stack->indexOf(m_scroll) : -1, m_noticeRow);
    m_noticeAbove = above;
}

bool SettingsRoot::holdsControlInHand(const QRect &strip) const
{
    const QRect view(m_scroll->viewport()->mapTo(this, QPoint(0, 0)), m_scroll->viewport()->size());
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    if (view.contains(pointer) && strip.contains(pointer)) return true;
    const QWidget *focused = focusWidget();
    if (!focused || !m_scroll->widget()->isAncestorOf(focused)) return false;
    const QRect control(focused->mapTo(this, QPoint(0, 0)), focused->size());
    return strip.intersects(control & view);
}

void SettingsRoot::fitMinimumTo(const QSize &room)
{
    setMinimumSize(QSize(minWidth, minHeight).boundedTo(room));
}

void SettingsRoot::selectTab(SettingsTab tab)
{
    // Only the model changes; the page follows it.
    m_model.setTab(tab);
}

void SettingsRoot::step(int by)
{
    const QList<SettingsTab> &tabs = SettingsTabs::all();
    const int at = int(tabs.indexOf(m_model.tab()));
    selectTab(tabs.at((at + by + int(tabs.size())) % int(tabs.size())));
}

void SettingsRoot::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab and Ctrl+Shift+Tab step through the tabs, as in a tabbed window; the page's controls
    // leave them to the window.
    const bool tabKey = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tabKey && (event->modifiers() & Qt::ControlModifier)) {
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        step(back ? -1 : +1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsRoot::defaultsChanged(const QString &key)
{
    const Defaults &defaults = Defaults::standard();
    const QString themeID = defaults.stringOr(QLatin1String(calendar::TesselTheme::key),
                                              QLatin1String(calendar::TesselTheme::defaultId));
    const QString typeID = defaults.stringOr(QLatin1String(calendar::TesselTheme::typeKey),
                                             QLatin1String(calendar::TesselTheme::defaultType));
    const QString appearance = defaults.stringOr(QLatin1String(rootAppearanceKey), QStringLiteral("system"));
    Q_UNUSED(key);
    if (themeID == m_themeID && typeID == m_typeID && appearance == m_appearance) return;
    m_themeID = themeID;
    m_typeID = typeID;
    m_appearance = appearance;
    applyLook();
    buildPage(Place::kept);
}

void SettingsRoot::applyLook()
{
    calendar::TesselTheme::activate(m_themeID);
    m_dark = Appearance::shared().isDark(m_appearance);
    setPalette(Theme::windowPalette(m_dark, QApplication::palette()));
    setFont(calendar::TesselType::apply(calendar::TesselType::design(m_typeID), QApplication::font()));
    update();
}

void SettingsRoot::buildPage(Place place)
{
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The stored theme is the one every page draws with.
    calendar::TesselTheme::activate(m_themeID);
    const SettingsTab tab = m_model.tab();
    for (SettingsTabButton *button : std::as_const(m_buttons))
        button->setChecked(button->tab() == tab);
    QWidget *focused = window()->focusWidget();
    const bool hadFocus =
        focused && (m_bar->isAncestorOf(focused) || (m_page && m_page->isAncestorOf(focused)));
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    auto *page = new QWidget(m_column);
    page->setObjectName(QStringLiteral("settingsPage.") + SettingsTabs::title(tab));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(columnGap);
    addViews(tab, page, column);
    column->addStretch(1);
    m_columnLayout->addWidget(page);
    m_page = page;
    if (isVisible()) page->show();
    if (place == Place::kept) {
        // Laid out now, so the scroll area knows the new page's height before going back to its place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_scroll->verticalScrollBar()->setValue(scrolled);
    } else {
        m_scroll->verticalScrollBar()->setValue(0);
    }
    ++m_pageBuilds;
    // A keyboard user on the tab bar, or whose control went with the old page, continues from the
    // selected tab.
    if (hadFocus) tabButton(tab)->setFocus(Qt::OtherFocusReason);
}

void SettingsRoot::addViews(SettingsTab tab, QWidget *page, QVBoxLayout *column)
{
    switch (tab) {
    case SettingsTab::general:
        column->addWidget(new GeneralSettings(page));
        break;
    case SettingsTab::appearance:
        column->addWidget(new AppearanceSettings(page));
        break;
    case SettingsTab::events:
        column->addWidget(new EventsSettings(page));
        break;
    case SettingsTab::alerts: {
        column->addWidget(new SignInCard(CalendarFeed::shared(), page));
        column->addWidget(new AlertsPage(AppState::shared(), CalendarFeed::shared(), page));
        // The invitation goes as soon as alerts are on, from its own button or the page's switch, and
        // comes back when they are turned off or the account signs in, while the page lives; never
        // moving what the pointer is on.
        auto *turnOn = new TurnOnPlace(page, column);
        turnOn->follow();
        connect(&AppState::shared(), &AppState::macOnChanged, turnOn, &TurnOnPlace::follow);
        connect(&CalendarFeed::shared(), &CalendarFeed::signInChanged, turnOn, &TurnOnPlace::follow);
        break;
    }
    case SettingsTab::calendars:
        column->addWidget(new CalendarsSettings(m_model, page));
        break;
    case SettingsTab::weather:
        column->addWidget(new WeatherSettings(page));
        break;
    case SettingsTab::updates: {
        // A build without a signing key has no updater, and the card's note says so too.
        const QString note =
            RKUpdate::builtInPublicKey()
                ? QStringLiteral("Tessel Calendar keeps itself up to date from Kestrano's update feed.")
                : QStringLiteral("This build of Tessel Calendar does not update itself.");
        auto *card = new Card(QStringLiteral("Updates"), note, page);
        auto *rows = new QWidget;
        auto *inset = new QVBoxLayout(rows);
        inset->setContentsMargins(0, 4, 0, 4);
        inset->addWidget(new RKUpdatesSettingsView(QStringLiteral("Tessel Calendar"), rows));
        card->addContent(rows);
        column->addWidget(card);
        break;
    }
    case SettingsTab::about:
        column->addWidget(new AboutPage(AppState::shared(), CalendarFeed::shared(), page));
        break;
    }
}

} // namespace tessel::menubar
