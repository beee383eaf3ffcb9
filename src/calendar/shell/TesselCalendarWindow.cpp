#include "calendar/shell/TesselCalendarWindow.h"

#include "calendar/import/FantasticalImport.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/TesselType.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/AssistantWiring.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/DuplicatesWiring.h"
#include "calendar/shell/FeedbackWiring.h"
#include "calendar/shell/LeftOutNote.h"
#include "calendar/shell/LeftOutSheet.h"
#include "calendar/shell/MotionMeter.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarPrefs.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Appearance.h"
#include "platform/CallLog.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"

#include <QGuiApplication>
#include <QLabel>
#include <QShowEvent>

namespace tessel::calendar {

namespace {
RootView::HomeMaker &windowHomeMaker()
{
    static RootView::HomeMaker maker;
    return maker;
}

// The window's palette for one scheme, from the active theme's tokens.
QPalette windowPalette(bool dark)
{
    QPalette palette = QGuiApplication::palette();
    const auto set = [&](QPalette::ColorRole role, const DynamicColor &color) {
        palette.setColor(QPalette::All, role, color.resolve(dark));
    };
    set(QPalette::Window, Theme::ground());
    set(QPalette::Base, Theme::card());
    set(QPalette::AlternateBase, Theme::raised());
    set(QPalette::Button, Theme::card());
    set(QPalette::WindowText, Theme::ink());
    set(QPalette::Text, Theme::ink());
    set(QPalette::ButtonText, Theme::ink());
    set(QPalette::PlaceholderText, Theme::muted());
    set(QPalette::Mid, Theme::line());
    set(QPalette::Highlight, Theme::accent());
    set(QPalette::HighlightedText, Theme::onAccent());
    set(QPalette::Link, Theme::accentInk());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Theme::muted().resolve(dark));
    palette.setColor(QPalette::Disabled, QPalette::Text, Theme::muted().resolve(dark));
    return palette;
}
} // namespace

QPalette TesselCalendarWindow::themePalette(bool dark)
{
    return windowPalette(dark);
}

TesselCalendarWindow::TesselCalendarWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TesselCalendarWindow"));
    CallLog::note(QStringLiteral("TesselCalendarWindow.init"));
    DuplicatesWiring::install();
    AssistantWiring::install();
    FeedbackWiring::install();
    // The paging bench hears the trackpad slides from now on; it measures only when switched on.
    MotionMeter::shared();
    const Defaults &defaults = Defaults::standard();
    m_themeID = defaults.stringOr(QLatin1String(TesselTheme::key), QLatin1String(TesselTheme::defaultId));
    m_typeID =
        defaults.stringOr(QLatin1String(TesselTheme::typeKey), QLatin1String(TesselTheme::defaultType));
    m_appearance = defaults.stringOr(QLatin1String(appearanceKey), QStringLiteral("system"));
    applyLook();

    m_store = new CalendarStore(this);
    // The window's views read the shared weather store: it asks its approximate place through the
    // window's web session from now on.
    TesselCalendarPrefs::weatherStore();
    m_calendarCount = int(m_store->calendars().size());
    // Under the sheets, which stay centred on the whole window whatever the row takes.
    m_notice = new Notice;
    m_notice->setParent(this);
    m_noticeRow = new QWidget(this);
    m_noticeRow->setObjectName(QStringLiteral("NoticeRow"));
    m_noticeRow->setAutoFillBackground(true);
    m_noticeToast = new NoticeToast(*m_notice, m_noticeRow);
    // Read, never focused: the keyboard's walk through the window passes it.
    m_noticeToast->setFocusPolicy(Qt::NoFocus);
    // After the toast has laid itself out for the notice's change.
    connect(m_notice, &Notice::changed, this, &TesselCalendarWindow::placeParts);
    m_sheets = new SheetHost(this);
    m_live = new QLabel(this);
    m_live->setObjectName(QStringLiteral("liveAnnouncements"));
    m_live->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_live->setFocusPolicy(Qt::NoFocus);
    QPalette unseen = m_live->palette();
    unseen.setColor(QPalette::WindowText, Qt::transparent);
    m_live->setPalette(unseen);
    m_live->setGeometry(0, 0, 1, 1);
    Platform::setAnnouncementLabel(m_live);
    buildRoot();
    // Under the sheets, like the notice row; in the keyboard's Tab order after the views.
    m_leftOut = new LeftOutNote(
        *m_store, [this] { LeftOutSheet::present(m_sheets, *m_store); }, this);
    m_leftOut->stackUnder(m_sheets);
    connect(m_leftOut, &LeftOutNote::shownChanged, this, [this] {
        placeParts();
        keepLeftOutLast();
    });
    // The root makes its views again as the store's state changes, and each widget made joins the
    // end of the Tab order: the line goes back behind them once they are made.
    for (auto changed : {&CalendarStore::accessChanged, &CalendarStore::loadedChanged})
        connect(m_store, changed, this, &TesselCalendarWindow::keepLeftOutLast, Qt::QueuedConnection);
    for (auto changed : {&CalendarSource::hiddenChanged, &CalendarSource::calendarsChanged})
        connect(m_store, changed, this, &TesselCalendarWindow::keepLeftOutLast, Qt::QueuedConnection);

    connect(&Defaults::standard(), &Defaults::changed, this, &TesselCalendarWindow::defaultsChanged);
    connect(&Appearance::shared(), &Appearance::changed, this, &TesselCalendarWindow::applyLook);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) m_store->readAccess();
    });
    connect(m_store, &CalendarSource::calendarsChanged, this, &TesselCalendarWindow::calendarsCounted);
    connect(&CloudFill::shared(), &CloudFill::generationChanged, this, [this] { m_store->reload(false); });
}

TesselCalendarWindow::~TesselCalendarWindow()
{
    // A newer window's label stays registered.
    if (Platform::announcementLabel() == m_live) Platform::setAnnouncementLabel(nullptr);
}

void TesselCalendarWindow::setHomeMaker(RootView::HomeMaker maker)
{
    windowHomeMaker() = std::move(maker);
}

void TesselCalendarWindow::defaultsChanged(const QString &key)
{
    const Defaults &defaults = Defaults::standard();
    const QString themeID =
        defaults.stringOr(QLatin1String(TesselTheme::key), QLatin1String(TesselTheme::defaultId));
    const QString typeID =
        defaults.stringOr(QLatin1String(TesselTheme::typeKey), QLatin1String(TesselTheme::defaultType));
    const QString appearance = defaults.stringOr(QLatin1String(appearanceKey), QStringLiteral("system"));
    const bool themeChanged = themeID != m_themeID;
    if (themeChanged || typeID != m_typeID || appearance != m_appearance) {
        m_themeID = themeID;
        m_typeID = typeID;
        m_appearance = appearance;
        applyLook();
        if (themeChanged) buildRoot();
    }
    Q_UNUSED(key);
    m_store->syncPrefs();
}

void TesselCalendarWindow::applyLook()
{
    TesselTheme::activate(m_themeID);
    m_dark = Appearance::shared().isDark(m_appearance);
    setPalette(windowPalette(m_dark));
    setFont(TesselType::apply(TesselType::design(m_typeID), QGuiApplication::font()));
    update();
}

void TesselCalendarWindow::buildRoot()
{
    if (m_root) {
        m_root->hide();
        m_root->deleteLater();
    }
    m_root = new RootView(*m_store, windowHomeMaker(), this);
    placeParts();
    m_root->show();
    ++m_rootBuilds;
    m_sheets->raise();
    m_live->raise();
    keepLeftOutLast();
}

void TesselCalendarWindow::calendarsCounted()
{
    const int count = int(m_store->calendars().size());
    if (count == m_calendarCount) return;
    m_calendarCount = count;
    if (count <= 0) return;
    ++m_seedChecks;
    FantasticalImport::importSeedIfNew(*m_store);
}

void TesselCalendarWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Usage::record(Usage::Feature::appOpen);
}

void TesselCalendarWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeParts();
}

void TesselCalendarWindow::keepLeftOutLast()
{
    if (!m_leftOut) return;
    QWidget *button = m_leftOut->showButton();
    // The last of this window's controls in the Tab order of the window that holds it: a widget made
    // later joins the end of that order, wherever it stands among the others.
    QWidget *top = window();
    QWidget *last = nullptr;
    for (QWidget *w = top->nextInFocusChain(); w != top; w = w->nextInFocusChain())
        if (w != button && w->focusPolicy() != Qt::NoFocus && isAncestorOf(w)) last = w;
    if (last) QWidget::setTabOrder(last, button);
}

bool TesselCalendarWindow::event(QEvent *event)
{
    // Before the window gives its first control the keyboard.
    if (event->type() == QEvent::WindowActivate) keepLeftOutLast();
    return QWidget::event(event);
}

void TesselCalendarWindow::placeParts()
{
    const int row = m_noticeToast->isHidden() ? 0 : m_noticeToast->height() + NoticeToast::bottomMargin;
    const int foot = !m_leftOut || m_leftOut->isHidden() ? 0 : LeftOutNote::lineHeight;
    if (m_leftOut) m_leftOut->setGeometry(0, height() - foot, width(), foot);
    // The row first: a view laid out again for the root's new height reads the row's.
    m_noticeRow->setGeometry(0, height() - foot - row, width(), row);
    if (m_root) m_root->setGeometry(0, 0, width(), height() - foot - row);
}

Notice &TesselCalendarWindow::saveNotice() const
{
    if (const QWidget *sheet = m_sheets->top())
        if (const NoticeToast *toast = sheet->findChild<NoticeToast *>()) return toast->notice();
    return *m_notice;
}

int TesselCalendarWindow::noticeRoomBelow(const QWidget *widget)
{
    const TesselCalendarWindow *window = nullptr;
    for (const QWidget *up = widget ? widget->parentWidget() : nullptr; up && !window;
         up = up->parentWidget())
        window = qobject_cast<const TesselCalendarWindow *>(up);
    if (!window || window->m_noticeRow->height() <= 0) return 0;
    const int bottom = widget->mapTo(window, QPoint(0, widget->height())).y();
    return bottom >= window->m_noticeRow->y() ? window->m_noticeRow->height() : 0;
}

} // namespace tessel::calendar
