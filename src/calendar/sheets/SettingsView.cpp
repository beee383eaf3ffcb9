/*
 * Lays out a bar over a stack of pages and turns the requests of the settings column into
 * navigation. The column gets a set of callbacks: some push a page onto the stack, others open
 * content over the sheet through overSheet(), and one passes an intent to the feedback presenter.
 * The column stays at the bottom of the stack, so the stack's count tells whether there is a page
 * to go back from. Sheets shown on top are held by guarded pointers, which turn null when those
 * widgets are deleted.
 */
#include "calendar/sheets/SettingsView.h"

#include "calendar/look/Theme.h"
#include "calendar/settings/CalendarsView.h"
#include "calendar/settings/YourUsePage.h"
#include "calendar/sheets/SettingsColumn.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/ViewHelpers.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/weather/WeatherPrimer.h"
#include "kits/feedback/FeedbackSheet.h"
#include "kits/feedback/FeedbackSheetItemPresenter.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tessel::calendar {

SettingsView::SettingsView(CalendarStore &store, std::function<void()> dismiss, WeatherStore *weather,
                           QWidget *parent)
    : QWidget(parent), m_store(store), m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("SettingsView"));
    setAccessibleName(QStringLiteral("Settings"));
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 10, 12, 6);
    m_back = new QPushButton(QStringLiteral("‹ Settings"), this);
    m_back->setObjectName(QStringLiteral("Back"));
    m_back->setAccessibleName(QStringLiteral("Back to Settings"));
    m_back->setFlat(true);
    m_back->hide();
    connect(m_back, &QPushButton::clicked, this, [this] { back(); });
    bar->addWidget(m_back);
    m_title = new QLabel(this);
    m_title->setFont(Theme::font(Theme::TextStyle::headline));
    m_title->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_title, 1);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setObjectName(QStringLiteral("Done"));
    m_done->setDefault(true);
    // The callback may be empty; the button then does nothing.
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (m_dismiss) m_dismiss();
    });
    bar->addWidget(m_done);
    frame->addLayout(bar);

    m_stack = new QStackedWidget(this);
    frame->addWidget(m_stack, 1);
    SettingsColumn::Actions actions;
    // The page is made without a parent here; push() hands it to the stack.
    actions.openCalendars = [this] { push(new CalendarsView(&m_store), QStringLiteral("Calendars")); };
    actions.openYourUse = [this] { push(new YourUsePage, QStringLiteral("Your use")); };
    actions.openWeatherPrimer = [this] { showPrimer(); };
    actions.previewAccess = [this](AccessView::State state) { preview(state); };
    m_feedbackIntent = feedbackSheet(this);
    actions.feedback = [this](FeedbackIntent intent) { m_feedbackIntent->setItem(intent); };
    // The actions are moved into the column, so they have to be complete before this line.
    m_column = new SettingsColumn(store, weather, std::move(actions), m_stack);
    m_stack->addWidget(m_column);
    // The window's notice at the sheet's foot: the one at the window's own foot lies under the sheet
    // (a setting changed here that could not be saved is said here).
    new NoticeToast(Notice::shared(), this);
}

QWidget *SettingsView::currentPage() const
{
    return m_stack->currentWidget();
}

int SettingsView::depth() const
{
    return m_stack->count();
}

// Takes over a page without a parent: the stack becomes its owner until back() removes it. The
// title and the back button belong to the bar, not to the page, and are changed here along with
// it.
void SettingsView::push(QWidget *page, const QString &title)
{
    page->setParent(m_stack);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    m_title->setText(title);
    m_back->show();
    // The focus leaves the row that opened the page, which is now covered, for the button that
    // leads back.
    m_back->setFocus();
}

void SettingsView::back()
{
    // A count of 1 is the column alone, which is never removed.
    if (m_stack->count() < 2) return;
    QWidget *top = m_stack->widget(m_stack->count() - 1);
    m_stack->removeWidget(top);
    // removeWidget takes the page out of the stack without deleting it. The deletion waits for the
    // event loop, so an event the page is still handling can finish.
    top->deleteLater();
    const bool root = m_stack->count() == 1;
    m_back->setVisible(!root);
    if (root) m_title->clear();
}

void SettingsView::preview(AccessView::State state)
{
    auto *view = new AccessView(state, true, &m_store);
    view->setObjectName(QStringLiteral("AccessPreview"));
    // Guarded, so previewing() gives null again once the view is deleted.
    m_previewing = view;
    overSheet(view, [view](std::function<void()> close) { view->setDismiss(std::move(close)); });
}

// Two ways to show the content, with one contract: `takeClose` is called once, before the content
// is shown, with a function that closes it. That function holds guarded pointers, so calling it
// late, after the host, the content or the cover has gone, does nothing.
void SettingsView::overSheet(QWidget *content, const std::function<void(std::function<void()>)> &takeClose)
{
    // In the window's sheet host: a sheet over this one, inside the window whatever its size.
    if (SheetHost *host = SheetHost::of(window())) {
        QPointer<SheetHost> guard(host);
        QPointer<QWidget> shown(content);
        const auto close = [guard, shown] {
            if (guard && shown) guard->close(shown);
        };
        takeClose(close);
        host->present(content, close, true);
        return;
    }
    // Elsewhere: a cover over the window.
    QDialog *cover = tesselCover(this, content);
    // The cover is a window of its own, so it is given the palette that theme colours are resolved
    // against.
    cover->setPalette(window()->palette());
    QPointer<QDialog> guard(cover);
    takeClose([guard] {
        if (guard) guard->close();
    });
    cover->show();
}

void SettingsView::showPrimer()
{
    // One primer at a time: a second request is ignored until the first is deleted, which clears
    // the pointer.
    if (m_primer) return;
    auto *primer = new WeatherPrimer;
    m_primer = primer;
    overSheet(primer, [primer](std::function<void()> close) {
        // The primer is also the connection's context, so the connection ends with it.
        QObject::connect(primer, &WeatherPrimer::dismissRequested, primer, std::move(close));
    });
}

void SettingsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::ground().resolve(palette()));
}

} // namespace tessel::calendar
