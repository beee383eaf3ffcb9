/*
 * Builds the settings cards once, in the constructor, and afterwards updates single controls in
 * place as the defaults and the stores report changes. A setting changed here is written to the
 * defaults or a store, and the report of that change leads to reading the stored value again, so
 * what is stored decides what shows. A toggle's signals are blocked while it is set from such a
 * report, which keeps a report from becoming a new write. The hidden events card works
 * differently: its rows are rebuilt from m_hidden, and it leaves the column when nothing is
 * hidden. Construction order matters, because cards stack in the order they are added and the
 * signal handlers rely on controls that already exist.
 */
#include "calendar/sheets/SettingsColumn.h"

#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/model/WindowKeys.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/settings/Diagnostics.h"
#include "calendar/settings/LaunchClock.h"
#include "calendar/settings/LookCard.h"
#include "calendar/settings/SettingsCard.h"
#include "calendar/settings/SettingsLine.h"
#include "calendar/settings/SettingsRowLabel.h"
#include "calendar/settings/SettingsText.h"
#include "calendar/settings/SettingsToggle.h"
#include "calendar/sheets/SettingsMenuLabel.h"
#include "calendar/sheets/SettingsVersionLine.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/weather/WeatherStore.h"
#include "kits/diagnostics/Usage.h"
#include "kits/feedback/FeedbackRewardLine.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"

#include <QCollator>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tessel::calendar {

namespace {
// Read and written in refreshWeek and matched in follow, so the menu and the change report must
// share this one key.
const QString columnWeekKey = QLatin1String(WindowKeys::weekStart);
const QString columnExpandedKey = QStringLiteral("grid.expanded");

QString columnDevice()
{
    return QLatin1String(Platform::deviceWord);
}

// A row of a card that is not one of the blocks: a horizontal stack at least 48 tall.
QWidget *columnRow(QHBoxLayout *&line)
{
    auto *row = new QWidget;
    row->setMinimumHeight(SettingsRowLabel::minimumRowHeight);
    line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    // No spacing of its own: the caller puts in the gaps it wants with addSpacing and addStretch.
    line->setSpacing(0);
    return row;
}

// A text button in the accent's ink, semibold, at least 44 tall; Tab reaches it and it draws the
// accent ring while it has the focus.
SheetButton *columnLinkButton(const QString &title, Theme::TextStyle style)
{
    SheetButton::Look look;
    look.ink = Theme::accentInk();
    look.font = Theme::font(style, QFont::DemiBold);
    look.minHeight = 44;
    auto *button = new SheetButton(title, QString(), look);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

QList<SettingsColumn::WeekChoice> SettingsColumn::weekChoices()
{
    // The numbers count from Sunday as 1, unlike Qt::DayOfWeek, where Monday is 1 and Sunday is 7,
    // so they cannot be cast to it. "Automatic" has to stay first, because weekTitle falls back to
    // the first entry.
    return {{"Automatic", 0}, {"Sunday", 1}, {"Monday", 2}, {"Saturday", 7}};
}

QString SettingsColumn::weekTitle(qint64 value)
{
    // A stored 2 gives "Monday"; a stored 3 matches nothing and falls through to "Automatic".
    for (const WeekChoice &choice : weekChoices())
        if (choice.value == value) return QString::fromLatin1(choice.title);
    return QString::fromLatin1(weekChoices().constFirst().title);
}

QString SettingsColumn::accessWord(int access)
{
    // There is no default case, so a compiler that checks enum switches can point out a state
    // added later. A number outside the enum ends at the empty string below.
    switch (CalendarStore::Access(access)) {
    case CalendarStore::Access::notDetermined:
        return QStringLiteral("Not asked yet");
    case CalendarStore::Access::denied:
        return QStringLiteral("Off");
    case CalendarStore::Access::restricted:
        return QStringLiteral("Managed");
    case CalendarStore::Access::writeOnly:
        return QStringLiteral("Add only");
    case CalendarStore::Access::full:
        return QStringLiteral("Full access");
    }
    return {};
}

SettingsColumn::SettingsColumn(CalendarStore &store, WeatherStore *weather, Actions actions, QWidget *parent)
    : QScrollArea(parent), m_store(store), m_weatherStore(weather ? weather : &WeatherStore::shared()),
      m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("SettingsColumn"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // With the bar always there, the width left for the cards stays the same when the page grows
    // or shrinks, as when the hidden events card goes.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sheet paints the ground behind the column.
    viewport()->setAutoFillBackground(false);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(20, 4, 20, 32);
    auto *holder = new QWidget(page);
    // The cap works together with the 1 : 100 : 1 stretches below. In a viewport 1000 wide the
    // margins leave 960, the holder stops at 560 and the sides share the other 400 equally. In one
    // 500 wide, 460 is left and the holder takes about 451 of it.
    holder->setMaximumWidth(maxColumnWidth);
    m_column = new QVBoxLayout(holder);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(24);
    outer->addStretch(1);
    outer->addWidget(holder, 100);
    outer->addStretch(1);

    auto *heading = new SettingsText(QStringLiteral("Settings"),
                                     Theme::display(34, Theme::TextStyle::largeTitle), &Theme::ink);
    heading->setObjectName(QStringLiteral("settingsHeading"));
    heading->setAccessibleDescription(QStringLiteral("Heading"));
    m_column->addWidget(heading);

    // Has to be read before addHiddenCard, which fills its rows from this copy.
    m_hidden = HiddenEvents::all();
    // The order of these calls is the order on screen. This first card already calls
    // refreshCounts, at a time when the access row does not exist yet.
    addCalendarsCard();
    addHiddenCard();
    // Without weather the card is never made, so m_weather stays null and weatherToggle() returns
    // null.
    if (WeatherStore::available()) addWeatherCard();
    addAgendaCard();
    addTiverisCard();
    addLookCard();
    addAccessCard();
    addYourUseCard();
    addFeedbackCard();
    addHelpCard();

    m_version = new SettingsVersionLine(Diagnostics::versionLine(), holder);
    m_column->addWidget(m_version);
    // Takes up the spare height, so that a short page keeps its cards at the top instead of
    // spreading them out.
    m_column->addStretch(1);
    // The scroll area takes ownership of the page here. Its layout is set before this call, as
    // QScrollArea needs it to be for the page to show.
    setWidget(page);

    // Connected after the cards are built, so the handlers can use the week menu, the toggles and
    // the rows without null checks. With this column as the context, the connections end when it
    // is destroyed.
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &key) { follow(key); });
    connect(&m_store, &CalendarSource::calendarsChanged, this, [this] { refreshCounts(); });
    connect(&m_store, &CalendarSource::hiddenChanged, this, [this] { refreshCounts(); });
    connect(&m_store, &CalendarStore::accessChanged, this, [this] { refreshCounts(); });
    connect(&m_store, &CalendarStore::showDeclinedChanged, this, [this] {
        // The new value came from the store, so the toggle must not announce it as a change made
        // by the person.
        const QSignalBlocker quiet(m_declined);
        m_declined->setChecked(m_store.showDeclined());
    });
}

// Hands the card to the holder widget and puts it at the bottom of the layout. This suits
// construction alone: once the version line and the closing stretch are in, a card added here
// would land below them.
void SettingsColumn::add(SettingsCard *card)
{
    card->setParent(m_column->parentWidget());
    m_cards.append(card);
    m_column->addWidget(card);
}

QList<SettingsCard *> SettingsColumn::cards() const
{
    QList<SettingsCard *> shown;
    for (SettingsCard *card : m_cards)
        if (card) shown.append(card);
    return shown;
}

SettingsCard *SettingsColumn::card(const QString &title) const
{
    // Matches the accessible name of the title label exactly, including case, and goes through the
    // cards now in the column. "Hidden events" therefore gives null once its card has gone.
    for (SettingsCard *card : cards())
        if (card->titleLabel()->accessibleName() == title) return card;
    return nullptr;
}

// Turns a plain label row into one that can be pressed, and returns the same row so that the call
// can be nested inside addRow.
SettingsRowLabel *SettingsColumn::actionRow(SettingsRowLabel *row, std::function<void()> act)
{
    row->setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab but not by a mouse click, so clicking a row does not move the focus to
    // it.
    row->setFocusPolicy(Qt::TabFocus);
    connect(row, &SettingsRowLabel::clicked, this, std::move(act));
    return row;
}

void SettingsColumn::addCalendarsCard()
{
    auto *card = new SettingsCard(QStringLiteral("Calendars"),
                                  QStringLiteral("Choose which of this ") + columnDevice() +
                                      QStringLiteral("'s calendars fill the agenda, the "
                                                     "month and search."));
    m_calendarsRow = actionRow(
        new SettingsRowLabel(QStringLiteral("Calendars shown"), QString(), QStringLiteral("chevron.right")),
        [this] {
            // An action may be left unset by whoever makes the column. Calling an empty
            // std::function would throw, so the press then does nothing.
            if (m_actions.openCalendars) m_actions.openCalendars();
        });
    card->addRow(m_calendarsRow);
    card->addRow(new SettingsLine);

    QHBoxLayout *line = nullptr;
    QWidget *row = columnRow(line);
    line->addWidget(
        new SettingsText(QStringLiteral("Week starts on"), Theme::font(Theme::TextStyle::body), &Theme::ink));
    // Eight pixels is the least gap between text and menu; the stretch after it pushes the menu to
    // the right edge.
    line->addSpacing(8);
    line->addStretch(1);
    // The label and the menu start empty. refreshWeek fills both at the end of this method, the
    // same way it does for later changes.
    m_weekLabel = new SettingsMenuLabel(QString());
    m_weekMenu = new TesselMenu({}, m_weekLabel, weekMenuWidth, QStringLiteral("weekStart"));
    m_weekMenu->setObjectName(QStringLiteral("weekStart"));
    m_weekMenu->setKeyboardReachable(true);
    line->addWidget(m_weekMenu);
    card->addRow(row);
    add(card);
    refreshCounts();
    refreshWeek();
}

void SettingsColumn::refreshCounts()
{
    // With five calendars of which two are not visible this reads "3 of 5".
    m_calendarsRow->setValue(QString::number(m_store.visibleCalendars().size()) + QStringLiteral(" of ") +
                             QString::number(m_store.calendars().size()));
    // The row is still null when addCalendarsCard calls this during construction; addAccessCard
    // later sets the first word itself.
    if (m_accessRow) m_accessRow->setValue(accessWord(int(m_store.access())));
}

// Rebuilds the whole menu from the stored value, so that the tick, the label and the accessible
// name agree. Picking an item does not touch the menu directly: it writes the key, and follow
// calls this method again when the defaults report the change.
void SettingsColumn::refreshWeek()
{
    // Nothing stored counts as 0, which is "Automatic".
    const qint64 stored = Defaults::standard().intOr(columnWeekKey, 0);
    CMItem::Section section;
    for (const WeekChoice &choice : weekChoices()) {
        CMItem item(QString::fromLatin1(choice.title));
        item.checked = choice.value == stored;
        // Copied for the closure, which outlives both the loop variable and the temporary list it
        // refers to.
        const int value = choice.value;
        item.action = [value] { Defaults::standard().setValue(columnWeekKey, value); };
        section.append(item);
    }
    m_weekMenu->setSections({section});
    m_weekLabel->setTitle(weekTitle(stored));
    m_weekMenu->setAccessibleName(QStringLiteral("Week starts on, ") + weekTitle(stored));
}

void SettingsColumn::addHiddenCard()
{
    m_hiddenCard =
        new SettingsCard(QStringLiteral("Hidden events"),
                         QStringLiteral("Hidden on this ") + columnDevice() +
                             QStringLiteral(" only; they stay in their calendars and on your other "
                                            "devices."));
    // Added before it is filled, because fillHidden may find nothing to list and take the card out
    // of m_cards again.
    add(m_hiddenCard);
    fillHidden();
}

// Makes the list again from m_hidden, both at construction and after an event is shown again. Once
// the card has been dropped the pointer is null and further calls return at once.
void SettingsColumn::fillHidden()
{
    if (!m_hiddenCard) return;
    m_hiddenRows.clear();
    // A QHash has no fixed order, so the pairs are copied to a list that can be sorted by title.
    for (auto it = m_hidden.cbegin(); it != m_hidden.cend(); ++it)
        m_hiddenRows.append({it.key(), it.value()});
    // Compares titles by the rules of the locale rather than by character code, so that an
    // accented letter sorts where a reader expects it.
    QCollator collator;
    std::stable_sort(m_hiddenRows.begin(), m_hiddenRows.end(), [&collator](const auto &a, const auto &b) {
        return collator.compare(a.second, b.second) < 0;
    });
    // This is also the usual path at construction when no event is hidden: the card was added a
    // moment ago and goes before it is seen.
    if (m_hiddenRows.isEmpty()) {
        // The last one shown again: the card goes.
        m_cards.removeOne(m_hiddenCard);
        // The card is out of m_cards by now, so cards() cannot return it while it waits to be
        // deleted. Deletion happens later in the event loop, and hide() makes the layout close the
        // gap right away.
        m_hiddenCard->deleteLater();
        m_hiddenCard->hide();
        m_hiddenCard = nullptr;
        return;
    }
    // The separator lines were added with addRow as well. Deletion is immediate, so this must not
    // run inside a click on one of these rows' own buttons; showAgain puts it off for that reason.
    for (QWidget *row : m_hiddenCard->rows())
        delete row;
    for (int i = 0; i < m_hiddenRows.size(); ++i) {
        const auto &[id, title] = m_hiddenRows.at(i);
        // Lines go between rows and not at the ends: three events give three rows and two lines.
        if (i > 0) m_hiddenCard->addRow(new SettingsLine);
        QHBoxLayout *line = nullptr;
        QWidget *row = columnRow(line);
        auto *name = new SettingsText(title, Theme::font(Theme::TextStyle::body), &Theme::ink);
        // The width the title asks for is ignored, so a long title cannot widen the column. It
        // gets what the gap and the button leave over.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(name, 1);
        line->addSpacing(8);
        SheetButton *show = columnLinkButton(QStringLiteral("Show"), Theme::TextStyle::subheadline);
        show->setObjectName(QStringLiteral("show:") + id);
        show->setAccessibleName(QStringLiteral("Show ") + title + QStringLiteral(" again"));
        // A copy of its own for the closure: id refers into m_hiddenRows, which is cleared at the
        // next fill while the button still exists.
        const QString eventID = id;
        connect(show, &SheetButton::clicked, this, [this, eventID] { showAgain(eventID); });
        line->addWidget(show);
        m_hiddenCard->addRow(row);
    }
}

// Takes the event out of the hidden set at once, but the rows follow one turn of the event loop
// later. Until then hiddenRows() still lists the event, although m_hidden no longer has it.
void SettingsColumn::showAgain(const QString &eventID)
{
    HiddenEvents::show(eventID);
    m_hidden = HiddenEvents::all();
    // Deleting the pressed button inside its own click is left to the event loop.
    QPointer<SettingsColumn> self(this);
    // The wait also keeps eventID usable to the end of this method: on a press it refers to the
    // string held by the button's own connection, which would go with the button.
    ShellDelay::after(0, this, [self] {
        if (self) self->fillHidden();
    });
    Usage::record(Usage::Feature::unhide);
    // Comes after HiddenEvents::show, so the reload works from the changed hidden set.
    m_store.reload(false);
}

void SettingsColumn::addWeatherCard()
{
    // Non-null here, as the constructor falls back to the shared store. The closures below go
    // through the QPointer instead, because the store may be gone by the time they run.
    WeatherStore *weather = m_weatherStore;
    const QString provider = weather->providerName();
    auto *card = new SettingsCard(QStringLiteral("Weather"),
                                  QStringLiteral("Each day's high and low from ") + provider +
                                      QStringLiteral(", for where this ") + columnDevice() +
                                      QStringLiteral(" is while the app is open."));
    // Switching off acts directly. Switching on goes to the store when no primer is needed, and
    // otherwise opens the primer and leaves the store as it is. In that case enabled() is still
    // false, so the switch goes back to off, and the enabledChanged connection below turns it on
    // if the store is enabled later.
    m_weather =
        new SettingsToggle(QStringLiteral("Show weather on your days"), weather->enabled(), [this](bool on) {
            WeatherStore *store = m_weatherStore;
            if (!store) return;
            if (!on) {
                store->turnOff();
            } else if (!store->needsPrimer()) {
                store->turnOn();
            } else if (m_actions.openWeatherPrimer) {
                m_actions.openWeatherPrimer();
            }
            // The switch shows what the store holds: it springs back while the primer decides.
            const QSignalBlocker quiet(m_weather);
            m_weather->setChecked(store->enabled());
        });
    m_weather->setObjectName(QStringLiteral("weatherToggle"));
    card->addRow(m_weather);
    card->addRow(new SettingsLine);
    SheetButton *legal =
        columnLinkButton(QStringLiteral("Weather from ") + provider + QStringLiteral(" · Data sources"),
                         Theme::TextStyle::footnote);
    legal->setObjectName(QStringLiteral("weatherLegal"));
    connect(legal, &SheetButton::clicked, this, [this] {
        const WeatherStore *store = m_weatherStore;
        // The page address comes from the store's attribution when there is one; without it, or
        // with the store gone, the fixed fallback page opens.
        const QUrl page = store && store->attribution() ? store->attribution()->legal
                                                        : QUrl(QLatin1String(WeatherStore::legalFallback));
        QDesktopServices::openUrl(page);
    });
    // Leading-aligned across the row: the text at the left, the rest of the row free.
    auto *legalRow = new QWidget;
    auto *legalLine = new QHBoxLayout(legalRow);
    legalLine->setContentsMargins(0, 0, 0, 0);
    legalLine->addWidget(legal);
    legalLine->addStretch(1);
    card->addRow(legalRow);
    // The toggle is the context, so the connection ends with it. The handler asks the store for
    // its present state, so reports that come close together still end on the right value.
    connect(weather, &WeatherStore::enabledChanged, m_weather, [this] {
        if (!m_weatherStore) return;
        const QSignalBlocker quiet(m_weather);
        m_weather->setChecked(m_weatherStore->enabled());
    });
    add(card);
}

void SettingsColumn::addAgendaCard()
{
    auto *card = new SettingsCard(
        QStringLiteral("Agenda"),
        QStringLiteral("How your day reads: invitations you turned down, and the month above the list."));
    // The store owns this setting. A change made elsewhere reaches the switch through
    // showDeclinedChanged, connected in the constructor.
    m_declined = new SettingsToggle(QStringLiteral("Show declined events"), m_store.showDeclined(),
                                    [this](bool on) { m_store.setShowDeclined(on); });
    m_declined->setObjectName(QStringLiteral("declinedToggle"));
    card->addRow(m_declined);
    card->addRow(new SettingsLine);
    // True stands for a key that was never written. follow uses the same fallback, and the two
    // must stay alike or the switch would show different states for the same missing key.
    m_expanded = new SettingsToggle(QStringLiteral("Open with the whole month"),
                                    Defaults::standard().boolOr(columnExpandedKey, true),
                                    [](bool on) { Defaults::standard().setValue(columnExpandedKey, on); });
    m_expanded->setObjectName(QStringLiteral("expandedToggle"));
    card->addRow(m_expanded);
    add(card);
}

void SettingsColumn::addTiverisCard()
{
    auto *card = new SettingsCard(
        QStringLiteral("Tiveris"),
        QStringLiteral(
            "When a place is only a name and the address comes from a primary source (the invitation "
            "or email itself, or a place name that can only be one place), she adds it to your own "
            "events with no other guests, marked \"Added by Tiveris\" with Undo. Everything else stays "
            "a suggestion in the event."));
    // Reading goes through autoOn(), so what a missing key means is settled in AddressSuggestStore
    // and not here; writing sets the key directly.
    m_addresses = new SettingsToggle(
        QStringLiteral("Fill in addresses on my events"), AddressSuggestStore::autoOn(),
        [](bool on) { Defaults::standard().setValue(QLatin1String(AddressSuggestStore::autoKey), on); });
    m_addresses->setObjectName(QStringLiteral("addressesToggle"));
    card->addRow(m_addresses);
    add(card);
}

void SettingsColumn::addLookCard()
{
    auto *card =
        new SettingsCard(QStringLiteral("Look"),
                         QStringLiteral("Light by day and dark by night, or one of them all the time. Every "
                                        "theme has a light and a dark version and keeps every label "
                                        "readable in both."));
    // Nothing is connected to this card here. A theme picked anywhere reaches the column through
    // the defaults, in follow.
    m_look = new LookCard;
    card->addRow(m_look);
    add(card);
}

void SettingsColumn::addAccessCard()
{
    auto *card = new SettingsCard(QStringLiteral("Calendar access"),
                                  QStringLiteral("Tessel Calendar reads the calendars on this ") +
                                      columnDevice() + QStringLiteral("."));
    // Pressing the row opens the system's privacy settings and changes nothing here; the word
    // follows when the store reports accessChanged.
    m_accessRow = actionRow(new SettingsRowLabel(QStringLiteral("Access"), accessWord(int(m_store.access())),
                                                 QStringLiteral("arrow.up.forward")),
                            [] { Platform::openPrivacySettings(); });
    card->addRow(m_accessRow);
    card->addRow(new SettingsLine);
    CMItem::Section section;
    for (const AccessView::State state : AccessView::allCases()) {
        CMItem item(AccessView::label(state));
        // The state is captured by value, one per item. The use is counted even when no preview
        // action was given.
        item.action = [this, state] {
            Usage::record(Usage::Feature::accessPreview);
            if (m_actions.previewAccess) m_actions.previewAccess(state);
        };
        section.append(item);
    }
    auto *label = new SettingsRowLabel(QStringLiteral("Preview the access screens"), std::nullopt,
                                       QStringLiteral("chevron.up.chevron.down"));
    // The label is the face of the menu. Letting mouse events pass through it means that a press
    // lands on the menu and not on the row label.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_previewMenu = new TesselMenu({section}, label, accessMenuWidth);
    m_previewMenu->setObjectName(QStringLiteral("accessPreview"));
    m_previewMenu->setAccessibleName(QStringLiteral("Preview the access screens"));
    m_previewMenu->setKeyboardReachable(true);
    card->addRow(m_previewMenu);
    add(card);
}

void SettingsColumn::addYourUseCard()
{
    auto *card =
        new SettingsCard(QStringLiteral("Your use"),
                         QStringLiteral("Counted on this ") + columnDevice() +
                             QStringLiteral(": which views and buttons you use, never titles, names or "
                                            "searches."));
    card->addRow(actionRow(
        new SettingsRowLabel(QStringLiteral("See your use"), std::nullopt, QStringLiteral("chevron.right")),
        [this] {
            if (m_actions.openYourUse) m_actions.openYourUse();
        }));
    add(card);
}

void SettingsColumn::addFeedbackCard()
{
    auto *card = new SettingsCard(
        QStringLiteral("Feedback"),
        QStringLiteral(
            "Tell us what to make better. A screenshot or a shake anywhere in the app opens this too."));
    // Both rows differ in title, mark and intent alone. The intent is copied into the inner
    // closure, since this helper's arguments are gone by the time a row is pressed.
    const auto feedbackRow = [this](const QString &title, const QString &mark, FeedbackIntent intent) {
        return actionRow(new SettingsRowLabel(title, std::nullopt, mark), [this, intent] {
            if (m_actions.feedback) m_actions.feedback(intent);
        });
    };
    card->addRow(
        feedbackRow(QStringLiteral("Share an idea"), QStringLiteral("lightbulb"), FeedbackIntent::idea));
    card->addRow(new SettingsLine);
    card->addRow(
        feedbackRow(QStringLiteral("Report a problem"), QStringLiteral("ladybug"), FeedbackIntent::bug));
    m_reward = new FeedbackRewardLine(Theme::ink2().resolve(palette()));
    m_reward->setContentsMargins(0, 6, 0, 6);
    card->addRow(m_reward);
    add(card);
}

void SettingsColumn::inkReward()
{
    // A palette change can arrive while the constructor is still running, before the reward line
    // has been made.
    if (m_reward) m_reward->setInk(Theme::ink2().resolve(palette()));
}

void SettingsColumn::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // Covers a switch between light and dark; a newly picked theme comes through follow.
    if (event->type() == QEvent::PaletteChange) inkReward();
}

void SettingsColumn::addHelpCard()
{
    auto *card = new SettingsCard(
        QStringLiteral("Help"),
        QStringLiteral(
            "Diagnostics carry the app, device and counts, ready to paste into a message to support."));
    m_copyRow = actionRow(
        new SettingsRowLabel(QStringLiteral("Copy diagnostics"), std::nullopt, QStringLiteral("doc.on.doc")),
        [this] { copyDiagnostics(); });
    card->addRow(m_copyRow);
    const QList<qint64> launches = LaunchClock::recent();
    // An empty list has no last entry to read, so the line and the row are left out together. The
    // figure is taken once, when the column is made: a last value of 840 shows as "840 ms".
    if (!launches.isEmpty()) {
        card->addRow(new SettingsLine);
        card->addRow(new SettingsRowLabel(QStringLiteral("Last launch to agenda"),
                                          QString::number(launches.constLast()) + QStringLiteral(" ms")));
    }
    add(card);
}

void SettingsColumn::copyDiagnostics()
{
    Platform::copy(Diagnostics::text(m_store.diagnosticsFacts()));
    m_copied = true;
    showCopied();
    Usage::record(Usage::Feature::diagnosticsCopy);
    // Each press has its own wait; an earlier one still ends the "Copied" look 2 s after its press.
    QPointer<SettingsColumn> self(this);
    // Pressed at 0 s and again at 1.5 s, the row goes back at 2 s; the second wait ends at 3.5 s
    // and finds nothing left to change. The QPointer covers a column closed during the wait.
    ShellDelay::after(copiedMs, this, [self] {
        if (!self) return;
        self->m_copied = false;
        self->showCopied();
    });
}

void SettingsColumn::showCopied()
{
    // Title and mark both come from m_copied, so the flag has to be set before this is called.
    m_copyRow->setTitle(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy diagnostics"));
    m_copyRow->setMark(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
}

// Picks out the keys the column shows and ignores the rest. It hears the column's own writes as
// well as those made elsewhere. The theme key is handled one turn of the event loop later, and
// that queued call is dropped if the column is destroyed first.
void SettingsColumn::follow(const QString &key)
{
    if (key == columnWeekKey) {
        refreshWeek();
    } else if (key == columnExpandedKey) {
        // Without the block, setting the switch could write the same key again and lead straight
        // back here.
        const QSignalBlocker quiet(m_expanded);
        m_expanded->setChecked(Defaults::standard().boolOr(columnExpandedKey, true));
    } else if (key == QLatin1String(TesselTheme::key)) {
        // After the pick has made the theme active.
        QMetaObject::invokeMethod(
            this, [this] { inkReward(); }, Qt::QueuedConnection);
    } else if (key == QLatin1String(AddressSuggestStore::autoKey)) {
        const QSignalBlocker quiet(m_addresses);
        // Asks autoOn() again instead of reading the raw key, so the switch shows the same answer
        // as when the card was made.
        m_addresses->setChecked(AddressSuggestStore::autoOn());
    }
}

} // namespace tessel::calendar
