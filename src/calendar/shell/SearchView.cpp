/*
 * Lays out the event search sheet and keeps it in step with its search state. Typing and scope
 * choices go into the state, whose four change signals all lead to `render`; that asks `showing`
 * which one of progress, hint, results or no results applies and updates the widgets to match.
 * Loading starts with the first show and not in the constructor, so building the view asks nothing
 * of the store.
 */
#include "calendar/shell/SearchView.h"

#include "calendar/look/Theme.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/ChromeText.h"
#include "calendar/shell/SearchChips.h"
#include "calendar/shell/SearchField.h"
#include "calendar/shell/SearchNoResults.h"
#include "calendar/shell/SearchResultList.h"
#include "calendar/shell/SearchState.h"
#include "calendar/shell/SheetBar.h"
#include "calendar/shell/SheetHost.h"
#include "platform/Clock.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
constexpr int searchBarHeight = 52;
} // namespace

SearchView::SearchView(CalendarStore &store, const QString &initial, Pick onPick, QWidget *parent)
    : QWidget(parent), m_store(store), m_initial(initial), m_onPick(std::move(onPick)),
      m_state(new SearchState(this))
{
    setObjectName(QStringLiteral("SearchView"));
    setAccessibleName(QString::fromLatin1(title));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new SheetBar(QString::fromLatin1(title), searchBarHeight, this);
    m_done = bar->done();
    connect(m_done, &QAbstractButton::clicked, this, &SearchView::dismiss);
    column->addWidget(bar);

    m_field = new SearchField(this);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(16, 8, 16, 8);
    fieldRow->addWidget(m_field);
    column->addLayout(fieldRow);
    // The only way text reaches the state, for typed letters and for the initial query set in
    // `start` alike.
    connect(m_field->edit(), &QLineEdit::textChanged, m_state, &SearchState::setQuery);

    m_chips = new SearchChips([this](SearchScope scope) { m_state->pickScope(scope); }, this);
    auto *chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(16, 0, 16, 8);
    chipRow->addWidget(m_chips);
    column->addLayout(chipRow);

    m_progress = new QProgressBar;
    // An empty range makes Qt draw a busy indicator without a percentage, as the length of a load
    // or search is unknown.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(120, 4);
    m_progress->setAccessibleName(QStringLiteral("Loading events"));
    // Each state's padding lives in a box of its own, so a hidden state leaves no room behind.
    m_progressBox = new QWidget(this);
    auto *progressRow = new QHBoxLayout(m_progressBox);
    progressRow->setContentsMargins(0, 40, 0, 0);
    // The bar was made without a parent; adding it to this box's layout makes the box its owner.
    progressRow->addWidget(m_progress, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_progressBox);

    m_hintBox = new QWidget(this);
    m_hint = new ChromeText(QString(), Theme::font(Theme::TextStyle::subheadline), Theme::muted(), m_hintBox);
    m_hint->setWrap(true);
    m_hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto *hintRow = new QHBoxLayout(m_hintBox);
    hintRow->setContentsMargins(32, 32, 32, 0);
    hintRow->addWidget(m_hint, 0, Qt::AlignTop);
    column->addWidget(m_hintBox);

    m_list = new SearchResultList(
        [this](const Occurrence &occurrence) {
            if (m_onPick) m_onPick(occurrence);
        },
        this);
    // The list and the no-results panel both stretch, but at most one is visible, and a hidden
    // widget takes no room in the layout, so whichever is shown fills the sheet below the chips.
    column->addWidget(m_list, 1);
    m_noResults = new SearchNoResults([this](SearchScope scope) { m_state->pickScope(scope); }, this);
    column->addWidget(m_noResults, 1);
    // With the list and the no-results panel both hidden, this spacer takes up the spare height
    // and keeps the rows above together at the top.
    column->addStretch(0);

    connect(m_state, &SearchState::queryChanged, this, &SearchView::render);
    connect(m_state, &SearchState::scopeChanged, this, &SearchView::render);
    connect(m_state, &SearchState::readyChanged, this, &SearchView::render);
    connect(m_state, &SearchState::resultsChanged, this, &SearchView::render);
    // The signals report changes only, so the first appearance has to be set by hand. Nothing is
    // ready yet, and the view begins with progress.
    render();
}

SearchView::~SearchView() = default;

SearchView *SearchView::present(QWidget *window, CalendarStore &store, const QString &initial, Pick onPick)
{
    SheetHost *host = SheetHost::of(window);
    // Without a sheet host in the window no view is created and the caller gets null.
    if (!host) return nullptr;
    auto *view = new SearchView(store, initial, std::move(onPick));
    // The callback handed to the host may run after the view is gone; the guarded pointer then
    // reads null and nothing is closed.
    const QPointer<SearchView> guard(view);
    host->present(view, [host, guard] {
        if (guard) host->close(guard);
    });
    return view;
}

std::optional<QString> SearchView::matchedPerson(const Occurrence &occurrence) const
{
    return m_state->matchedPerson(occurrence);
}

void SearchView::dismiss()
{
    // Closing through the host is right only while this view is really its child. Placed anywhere
    // else, the view merely hides and stays alive.
    if (SheetHost *host = SheetHost::of(window()); host && host->count() > 0 && parentWidget() == host) {
        host->close(this);
        return;
    }
    hide();
}

void SearchView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown again after hiding. The flag keeps a later show from resetting the
    // text to the initial query and loading the corpus again.
    if (!m_started) start();
}

void SearchView::start()
{
    m_started = true;
    if (!m_initial.isEmpty()) m_field->edit()->setText(m_initial);
    m_field->edit()->setFocus(Qt::OtherFocusReason);
    // Comes after the text is set, so the refresh that follows the corpus' arrival already
    // searches for the initial query.
    m_state->load(m_store);
}

QString SearchView::showing() const
{
    // The order of these tests matters. Shortening "lunch" to "l" leaves no words, so the hint
    // appears although the days of the earlier query are still held; testing the days first would
    // keep showing them.
    if (!m_state->ready()) return QStringLiteral("progress");
    if (m_state->words().isEmpty()) return QStringLiteral("hint");
    // The last results stay while the next search runs; nothing found is said only once it has ended.
    if (!m_state->days().isEmpty()) return QStringLiteral("results");
    // Reached only with words and no days, where an empty result may just mean that the answer has
    // not landed.
    if (m_state->searching()) return QStringLiteral("progress");
    return QStringLiteral("noResults");
}

void SearchView::render()
{
    // Read once, so that every widget below is set from the same answer and no two states show
    // together.
    const QString shown = showing();
    // The counts go with the results they count: none while a search with nothing to show yet runs.
    m_chips->show(m_state->scope(), m_state->counts(),
                  shown == QLatin1String("results") || shown == QLatin1String("noResults"));
    m_progressBox->setVisible(shown == QLatin1String("progress"));
    m_progress->setAccessibleName(m_state->ready() ? QStringLiteral("Searching")
                                                   : QStringLiteral("Loading events"));
    m_hintBox->setVisible(shown == QLatin1String("hint"));
    m_list->setVisible(shown == QLatin1String("results"));
    m_noResults->setVisible(shown == QLatin1String("noResults"));
    m_hint->setText(
        QStringLiteral("Search %1 events from a year ago to a year ahead, by title, place, notes or the "
                       "people invited.")
            .arg(QLocale().toString(qlonglong(m_state->corpus().size()))));
    // The days alone do not decide what the rows show, because the matched person depends on query
    // and scope too. Going from "an" to "ann" may find the same days but another attendee; the
    // key, here "ann|people" in the people scope, differs and the list is filled again. With days
    // and key both unchanged, the list is left as it is.
    const QString key = m_state->query() + QLatin1Char('|') + m_state->scope().id();
    if (shown == QLatin1String("results") && (m_state->days() != m_shownDays || key != m_shownKey)) {
        m_shownDays = m_state->days();
        m_shownKey = key;
        m_list->setDays(
            m_shownDays, [this](const Occurrence &o) { return m_state->matchedPerson(o); }, Clock::now());
    }
    if (shown == QLatin1String("noResults")) {
        const std::optional<SearchScope> suggestion = m_state->suggestion();
        // A scope is offered only together with its number of matches. If title is suggested and
        // counted 3 times, the panel gets title and 3; without an entry in the counts it gets no
        // scope and 0.
        const bool counted = suggestion && m_state->counts().contains(*suggestion);
        m_noResults->show(m_state->scope(), m_state->query(), counted ? suggestion : std::nullopt,
                          counted ? m_state->counts().value(*suggestion) : 0);
    }
}

void SearchView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the whole widget with the theme's ground colour; the child widgets are painted
    // afterwards, on top of it.
    painter.fillRect(rect(), ChromePaint::color(Theme::ground(), this));
}

} // namespace tessel::calendar
