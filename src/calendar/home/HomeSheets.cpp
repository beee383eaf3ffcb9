/*
 * Shows and removes the home view's sheets so that they match six fields of the home state, one
 * per slot. A field's change signal runs follow, which compares what the field wants with what the
 * slot shows, takes down a widget that no longer fits, and makes and presents the new one. Closing
 * runs the other way: dismissed only clears the field, and the signal this raises brings follow
 * back to remove the widget. A slot is therefore emptied before its widget is closed or deleted,
 * so that the widget's late signals are not taken for a wish to clear the field.
 */
#include "calendar/home/HomeSheets.h"

#include "calendar/assistant/AskAISheet.h"
#include "calendar/assistant/AskClient.h"
#include "calendar/detail/EventDetailView.h"
#include "calendar/home/HomeState.h"
#include "calendar/invites/InviteSheet.h"
#include "calendar/invites/NotificationsView.h"
#include "calendar/look/Theme.h"
#include "calendar/settings/CalendarsView.h"
#include "calendar/sheets/AddEventSheet.h"
#include "calendar/sheets/NewEventSheet.h"
#include "calendar/sheets/SettingsView.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/SearchView.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/weather/WeatherPrimer.h"
#include "calendar/weather/WeatherSheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
// Must equal the number of slots, since a slot's value is used directly as an array index and the
// constructor walks through all of them.
constexpr int homeSheetSlots = 6;

// One set of makers for the whole process, empty unless a test fills it; make asks here before it
// builds the real sheet.
HomeSheets::Maker &homeSheetMaker(HomeSheets::Slot slot)
{
    static HomeSheets::Maker makers[homeSheetSlots];
    return makers[int(slot)];
}

// The calendars sheet: the calendars page under a bar with "Done".
QWidget *homeCalendarsSheet(CalendarStore &store, const std::function<void()> &close)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("CalendarsSheet"));
    auto *column = new QVBoxLayout(sheet);
    auto *bar = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Calendars"), sheet);
    title->setFont(Theme::font(Theme::TextStyle::headline));
    bar->addWidget(title, 1);
    auto *done = new QPushButton(QStringLiteral("Done"), sheet);
    done->setObjectName(QStringLiteral("Done"));
    done->setDefault(true);
    QObject::connect(done, &QPushButton::clicked, sheet, close);
    bar->addWidget(done);
    column->addLayout(bar);
    column->addWidget(new CalendarsView(&store, sheet), 1);
    sheet->resize(440, 560);
    return sheet;
}
} // namespace

HomeSheets::HomeSheets(HomeState &state, QWidget *view) : QObject(view), m_state(state), m_view(view)
{
    connect(&state, &HomeState::selectedChanged, this, [this] { follow(Slot::detail); });
    connect(&state, &HomeState::weatherDayChanged, this, [this] { follow(Slot::weather); });
    connect(&state, &HomeState::weatherPrimerChanged, this, [this] { follow(Slot::primer); });
    connect(&state, &HomeState::addingChanged, this, [this] { follow(Slot::adding); });
    connect(&state, &HomeState::sheetChanged, this, [this] { follow(Slot::sheet); });
    connect(&state, &HomeState::namingChanged, this, [this] { follow(Slot::naming); });
    // Fields set before this object existed will send no signal for it, so each slot is brought in
    // step once by hand.
    for (int i = 0; i < homeSheetSlots; ++i)
        follow(Slot(i));
}

HomeSheets::~HomeSheets()
{
    for (Shown &shown : m_shown) {
        // Copied and emptied first, so that the destroyed handler set in follow finds another
        // value in the slot and leaves the state alone.
        const Shown gone = shown;
        shown = {};
        // The dialog goes first and takes a content inside it along; the guarded content pointer
        // is then null, and deleting null does nothing.
        delete gone.dialog.data();
        // The window may be going too, its children half gone: no looking up its sheet host here.
        // The host drops a sheet whose content is deleted.
        delete gone.content.data();
    }
}

void HomeSheets::setMakerForTests(Slot slot, Maker maker)
{
    homeSheetMaker(slot) = std::move(maker);
}

bool HomeSheets::canSave(const QString &name)
{
    return !name.trimmed().isEmpty() && !CalendarSets::isReserved(name);
}

QWidget *HomeSheets::shown(Slot slot) const
{
    return m_shown[int(slot)].content;
}

bool HomeSheets::wanted(Slot slot) const
{
    switch (slot) {
    case Slot::detail:
        return m_state.selected().has_value();
    case Slot::weather:
        return m_state.weatherDay().has_value();
    case Slot::primer:
        return m_state.weatherPrimer();
    case Slot::adding:
        return m_state.adding().has_value();
    case Slot::sheet:
        return m_state.sheet().has_value();
    case Slot::naming:
        return m_state.naming();
    }
    return false;
}

// Tells two requests for the same slot apart. When the result changes while a sheet is open,
// follow replaces the sheet; when it stays the same, the open sheet is kept.
QString HomeSheets::identity(Slot slot) const
{
    switch (slot) {
    case Slot::detail:
        // Only the id counts, so selecting a changed copy of the same occurrence leaves the open
        // detail view in place.
        return m_state.selected() ? m_state.selected()->id : QString();
    case Slot::weather:
        return m_state.weatherDay() ? QString::number(m_state.weatherDay()->id()) : QString();
    case Slot::adding:
        // The text is part of it, so the same target with other starting text opens a new sheet.
        return m_state.adding() ? QString::number(m_state.adding()->id()) + m_state.adding()->text
                                : QString();
    case Slot::sheet:
        return m_state.sheet() ? HomeState::rawValue(*m_state.sheet()) : QString();
    case Slot::primer:
    case Slot::naming:
        // These two fields are plain flags, so there is nothing to tell apart beyond being shown.
        return QStringLiteral("shown");
    }
    return {};
}

void HomeSheets::follow(Slot slot)
{
    Shown &shown = m_shown[int(slot)];
    const bool want = wanted(slot);
    const QString id = want ? identity(slot) : QString();
    // Taken down when the field was cleared or now asks for something else; in the second case the
    // function goes on and builds the replacement.
    if (shown.content && (!want || id != shown.identity)) {
        QWidget *content = shown.content;
        QWidget *dialog = shown.dialog;
        // Emptied before closing: the finished and destroyed handlers compare with the slot, and
        // would otherwise clear a field that already holds the next request.
        shown = {};
        if (dialog) {
            // Deleted later and not at once, because this can run inside a signal of the very
            // dialog, such as the click on its "Save".
            dialog->deleteLater();
            dialog->hide();
        } else if (SheetHost *host = m_view ? SheetHost::of(m_view->window()) : nullptr) {
            host->close(content);
        } else {
            content->deleteLater();
        }
    }
    // Content that is still there matches the request, so a repeated signal builds no second
    // sheet.
    if (!want || shown.content) return;
    // The sheets keep this callback and may call it after this object has gone; the guarded
    // pointer then makes it do nothing.
    QPointer<HomeSheets> self(this);
    const auto close = [self, slot] {
        if (self) self->dismissed(slot);
    };
    QWidget *content = make(slot, close);
    if (!content) {
        // Nothing to show for it: the field lets go, so the next request is heard again.
        if (slot == Slot::sheet && m_state.sheet() == HomeState::Sheet::ask) m_state.setSheet(std::nullopt);
        return;
    }
    shown.identity = id;
    present(slot, content, close);
    // A sheet that closes itself (a search sheet's "Done") clears its field as it goes.
    connect(content, &QObject::destroyed, this, [this, slot, content] {
        // Guarded pointers are already null when destroyed is emitted, so the plain address is
        // compared instead. It serves only as a mark and must not be followed.
        if (m_shown[int(slot)].raw != content) return;
        // Emptied before the field is cleared, so that the follow this sets off finds nothing left
        // to close.
        m_shown[int(slot)] = {};
        dismissed(slot);
    });
}

// Touches only the field. The widget, if still there, goes when the field's change signal reaches
// follow.
void HomeSheets::dismissed(Slot slot)
{
    switch (slot) {
    case Slot::detail:
        m_state.setSelected(std::nullopt);
        break;
    case Slot::weather:
        m_state.setWeatherDay(std::nullopt);
        break;
    case Slot::primer:
        m_state.setWeatherPrimer(false);
        break;
    case Slot::adding:
        m_state.setAdding(std::nullopt);
        break;
    case Slot::sheet:
        m_state.setSheet(std::nullopt);
        break;
    case Slot::naming:
        m_state.setNaming(false);
        break;
    }
}

// Call this only for a slot that is wanted, as the optional fields are read without a check. The
// widget comes back without a parent, and present gives it a host or a dialog.
QWidget *HomeSheets::make(Slot slot, std::function<void()> close)
{
    if (homeSheetMaker(slot)) return homeSheetMaker(slot)(close);
    CalendarStore &store = m_state.store();
    switch (slot) {
    case Slot::detail: {
        auto *view =
            new EventDetailView(EventDetailView::Setup{&store, &m_state.invites()}, *m_state.selected());
        view->setDismiss(close);
        return view;
    }
    case Slot::weather:
        // The weather, primer and search sheets are not handed `close`; their fields are cleared
        // through the dismiss given to present or through the destroyed handler in follow.
        return new WeatherSheet(m_state.weatherDay()->day);
    case Slot::primer:
        return new WeatherPrimer;
    case Slot::adding: {
        // Copied out of the state, so the values hold even if the field changes while the sheet is
        // built.
        const HomeState::AddTarget target = *m_state.adding();
        return new NewEventSheet(store, target.day, store.preferredNewEventCalendar(), close, target.text);
    }
    case Slot::sheet:
        switch (*m_state.sheet()) {
        case HomeState::Sheet::notifications:
            return notificationsPanel(close);
        case HomeState::Sheet::calendars:
            return homeCalendarsSheet(store, close);
        case HomeState::Sheet::search:
            return new SearchView(store, m_state.searchSeed(),
                                  [this](const Occurrence &o) { searchPicked(o); });
        case HomeState::Sheet::ask:
            return askSheet(close);
        case HomeState::Sheet::settings:
            return new SettingsView(store, close);
        }
        return nullptr;
    case Slot::naming:
        return namingAlert();
    }
    return nullptr;
}

void HomeSheets::present(Slot slot, QWidget *content, std::function<void()> dismiss)
{
    Shown &shown = m_shown[int(slot)];
    shown.content = content;
    shown.raw = content;
    SheetHost *host = m_view ? SheetHost::of(m_view->window()) : nullptr;
    // The new-event sheet decides its own ending: its dismiss asks before typed text is lost.
    if (auto *typed = qobject_cast<NewEventSheet *>(content)) dismiss = [typed] { typed->cancel(); };
    if (host && slot != Slot::naming) {
        host->present(content, dismiss, slot != Slot::adding);
        return;
    }
    // A small window-modal dialog: the set-naming alert, and every sheet of a window without a host.
    auto *dialog = qobject_cast<QDialog *>(content);
    // Plain widgets are wrapped without margins and get at least 360 by 240: a size hint of 300 by
    // 500 gives 360 by 500.
    if (!dialog) {
        dialog = new QDialog(m_view ? m_view->window() : nullptr);
        auto *column = new QVBoxLayout(dialog);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(content);
        dialog->resize(content->sizeHint().expandedTo(QSize(360, 240)));
    } else if (m_view) {
        // The flags are passed along because setParent without them clears the window flags, and
        // the dialog would turn into a child drawn inside the window.
        dialog->setParent(m_view->window(), dialog->windowFlags());
    }
    shown.dialog = dialog;
    // The dialog wears the window's theme colours.
    if (m_view) dialog->setPalette(m_view->window()->palette());
    // Must be set before the dialog is shown; on a visible window a change of modality has no
    // effect.
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::finished, this, [dismiss, dialog, this, slot] {
        // Passes on only an ending the user brought about. When follow takes the dialog down, the
        // slot is already empty and the field is left as it is.
        if (m_shown[int(slot)].dialog == dialog) dismiss();
    });
    // Shown without blocking, so this call returns at once and the ending arrives through the
    // finished signal.
    dialog->show();
}

QWidget *HomeSheets::notificationsPanel(const std::function<void()> &close)
{
    auto *panel = new NotificationsView(&m_state.invites());
    connect(panel, &NotificationsView::closeRequested, panel, close);
    // Its sentences (a reconnect's outcome, a sign-in page that did not open) go to the shared notice,
    // whose toast lies over the panel above the panel's own toasts.
    Notice *notice = &m_state.notice();
    connect(panel, &NotificationsView::notice, panel,
            [notice](const QString &text) { notice->show(text, {}); });
    auto *toast = new NoticeToast(*notice, panel);
    // The toast moves with the panel's foot, so it is lifted whenever the foot reports a new size.
    connect(panel, &NotificationsView::footChanged, toast, &NoticeToast::setLift);
    return panel;
}

void HomeSheets::askNavigate(const QString &view)
{
    // The sheet closes first, even for a view name that AskClient does not know; in that case
    // nothing else changes.
    m_state.setSheet(std::nullopt);
    const std::optional<AskClient::HomeMode> mode = AskClient::home(view);
    if (!mode) return;
    // The view moves itself: the person chose no view here, so no view use is counted.
    m_state.storeMode(mode->mode);
    m_state.setExpanded(mode->expanded);
    // Every mode but the year is also brought back to today, without the animation flag or any
    // further step here.
    if (mode->mode != QLatin1String(HomeState::yearMode)) m_state.goToday(false);
}

QWidget *HomeSheets::askSheet(const std::function<void()> &close)
{
    auto *sheet = new AskAISheet([this](const QString &text) { askCreate(text); },
                                 [this](const QString &view) { askNavigate(view); });
    sheet->setDismiss(close);
    return sheet;
}

QWidget *HomeSheets::namingAlert()
{
    auto *alert = new QDialog;
    alert->setObjectName(QStringLiteral("SaveSetAlert"));
    alert->setWindowTitle(QStringLiteral("Save as a Set"));
    auto *column = new QVBoxLayout(alert);
    auto *title = new QLabel(QStringLiteral("Save as a Set"), alert);
    title->setFont(Theme::font(Theme::TextStyle::headline));
    column->addWidget(title);
    column->addWidget(new QLabel(QStringLiteral("Save the calendars showing now under one name."), alert));
    auto *name = new QLineEdit(alert);
    name->setObjectName(QStringLiteral("SetName"));
    name->setPlaceholderText(QStringLiteral("Name"));
    name->setText(m_state.newSetName());
    column->addWidget(name);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), alert);
    cancel->setObjectName(QStringLiteral("Cancel"));
    auto *save = new QPushButton(QStringLiteral("Save"), alert);
    save->setObjectName(QStringLiteral("Save"));
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    HomeState *state = &m_state;
    // The typed name lives in the state, not in the alert, and each change also decides whether
    // "Save" can be pressed.
    const auto follow = [state, save](const QString &text) {
        state->setNewSetName(text);
        save->setEnabled(canSave(text));
    };
    connect(name, &QLineEdit::textChanged, alert, follow);
    // The text was set before the connection existed, so this first call gives "Save" its starting
    // state: disabled for an empty name.
    follow(name->text());
    connect(save, &QPushButton::clicked, alert, [state, alert] {
        if (!canSave(state->newSetName())) return;
        // Saves the store's current choice of calendars and shows the new list, then empties the
        // name so that the next alert starts blank. Accepting emits finished, which clears the
        // naming field, and follow then deletes the alert.
        state->setSets(CalendarSets::saveCurrent(state->newSetName(), state->store()));
        state->setNewSetName(QString());
        alert->accept();
    });
    connect(cancel, &QPushButton::clicked, alert, [state, alert] {
        state->setNewSetName(QString());
        alert->reject();
    });
    return alert;
}

void HomeSheets::searchPicked(const Occurrence &occurrence)
{
    m_state.setSheet(std::nullopt);
    HomeState *state = &m_state;
    // The occurrence is captured by value, since the reference may belong to the search view that
    // the line above closes. The wait lets one sheet go before the detail view is asked for.
    ShellDelay::after(handOverMs, this, [state, occurrence] { state->setSelected(occurrence); });
}

void HomeSheets::askCreate(const QString &text)
{
    m_state.setSheet(std::nullopt);
    HomeState *state = &m_state;
    ShellDelay::after(handOverMs, this, [state, text] {
        // The focus is read when the wait ends, not when the text arrived, so the new event goes
        // to the day in focus at that moment.
        state->setAdding(HomeState::AddTarget{state->focus(), text});
    });
}

} // namespace tessel::calendar
