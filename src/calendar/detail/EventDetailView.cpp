/*
 * Builds the card of one calendar occurrence as a widget around an EventDetailModel, which
 * supplies its texts and decisions. The constructor looks up the event, builds the content and
 * places the bottom bar; after that, model changes and invitation store signals meet in
 * scheduleRebuild, which replaces content and bar together on the next pass of the event loop.
 * Actions that need more input open a sheet through present, which picks the window's sheet host
 * or a dialog. The card can be closed in the middle of an action, so callbacks that may run later
 * hold guarded pointers, and dismiss comes last.
 */
#include "calendar/detail/EventDetailView.h"

#include "calendar/detail/AnswerElsewhereBar.h"
#include "calendar/detail/CardActionButton.h"
#include "calendar/detail/CompactCard.h"
#include "calendar/detail/EventCardContent.h"
#include "calendar/detail/EventContextMenu.h"
#include "calendar/detail/EventPlaceMap.h"
#include "calendar/detail/Zones.h"
#include "calendar/entry/EntryStore.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/invites/RSVPBar.h"
#include "calendar/look/Theme.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/rules/UnshownStarts.h"
#include "calendar/sheets/AddEventSheet.h"
#include "calendar/sheets/ICS.h"
#include "calendar/sheets/RescheduleSheet.h"
#include "calendar/sheets/ShareSheet.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/OptionalAnswers.h"
#include "calendar/understanding/OptionalBar.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Appearance.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace tessel::calendar {

namespace {

// The full form's bar with "Done" at its trailing end.
QWidget *detailDoneBar(QWidget *parent, const std::function<void()> &done)
{
    auto *bar = new QWidget(parent);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(16, 8, 16, 8);
    h->addStretch(1);
    auto *button = new QPushButton(QString::fromLatin1(EventDetailView::doneTitle), bar);
    button->setObjectName(QStringLiteral("done"));
    button->setFlat(true);
    button->setFont(Theme::font(Theme::TextStyle::body, QFont::DemiBold));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(36);
    InvitePaint::tint(button, Theme::accentInk());
    // The bar is the connection's context, so the callback, which points into the card, is dropped
    // together with the bar.
    QObject::connect(button, &QPushButton::clicked, bar, done);
    h->addWidget(button);
    return bar;
}

// The model keeps its own copy, so the caller's preview need not live as long as the card; null
// becomes no preview.
std::optional<EventCardPreview> detailPreview(const EventCardPreview *preview)
{
    if (!preview) return std::nullopt;
    return *preview;
}

// Closes a sheet the card opened, wherever it stands: on a sheet host, in a dialog of its own, or
// nowhere yet.
void detailCloseSheet(QWidget *sheet)
{
    // Callers often pass a guarded pointer that may have emptied by now, so null is accepted. The
    // sheet's parent tells where it stands: a host has to do its own closing, a dialog made by
    // present deletes itself and the sheet inside it on close, and a sheet without either is
    // deleted directly.
    if (!sheet) return;
    if (auto *host = qobject_cast<SheetHost *>(sheet->parentWidget())) {
        host->close(sheet);
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(sheet->parentWidget())) {
        dialog->close();
        return;
    }
    sheet->deleteLater();
}

} // namespace

EventDetailView::EventDetailView(const Occurrence &occurrence, const EventCardPreview *preview, bool compact,
                                 QWidget *parent)
    : EventDetailView(Setup{}, occurrence, preview, compact, parent)
{
}

EventDetailView::EventDetailView(const Setup &setup, const Occurrence &occurrence,
                                 const EventCardPreview *preview, bool compact, QWidget *parent)
    : QWidget(parent), m_setup(setup), m_model(occurrence, detailPreview(preview), compact, setup.cloud)
{
    // The store has to be in place before appear and the signal connections below, because both
    // ask the model for it.
    m_model.setInvites(setup.invites);
    m_model.setHooks({[this] { reschedule(); }, [this] { share(); }});
    setAccessibleName(occurrence.title);
    setAutoFillBackground(true);
    applyGround();
    watchWindow();
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { applyGround(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!compact) column->addWidget(detailDoneBar(this, [this] { dismiss(); }));
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_column->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(m_column);
    centre->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidget(m_column);
    column->addWidget(m_scroll, 1);
    if (compact) setFixedWidth(compactWidth);

    // The order matters. The event must be known before the first build reads it, and the toast
    // must exist before placeBar, which lifts and raises it unchecked. The change callback is set
    // after these steps, so the state appear writes does not queue a second build.
    appear();
    rebuild();
    m_toast = new NoticeToast(Notice::shared(), this);
    placeBar();

    m_model.setOnChange([this] { scheduleRebuild(); });
    InviteStore &invites = m_model.invites();
    for (auto signal :
         {&InviteStore::invitesChanged, &InviteStore::holdingChanged, &InviteStore::statusChanged})
        connect(&invites, signal, this, [this] { scheduleRebuild(); });
}

EventDetailView::~EventDetailView()
{
    // The callback points at this card, so it is cleared before anything else is torn down.
    m_model.setOnChange({});
    // A sheet handed to the window outlives the card that opened it (the grid's popover closes as
    // its sheet opens); any other goes with the card.
    if (m_sheet && !m_sheetOnWindow) m_sheet->deleteLater();
}

void EventDetailView::appear()
{
    if (m_setup.store) m_model.setEvent(m_setup.store->event(m_model.occurrence()));
    // The day's instances are counted just for an occurrence with unshown starts; for others the
    // model's count stays empty and the repeat fact keeps its usual wording.
    if (m_setup.store && m_model.occurrence().unshownStarts > 0)
        m_model.setDayShown(UnshownStarts::shownOnDay(m_setup.store->occurrences(), m_model.occurrence()));
    // An invitation the store does not know yet can be answered here once the account's invitations
    // are loaded: load them once, and not while a load is running.
    InviteStore &invites = m_model.invites();
    const QString key = m_model.share();
    if (m_model.occurrence().pending && !invites.answer(key) && !invites.invite(key) &&
        invites.status().kind != InviteStore::Status::loading) {
        ++m_loads;
        invites.load();
    }
}

// A callback set from outside wins. Without one the whole top window is closed, so a card placed
// inside a larger window needs setDismiss, as openCopy does for its own. A card that is itself the
// window, with no callback, stays open.
void EventDetailView::dismiss()
{
    if (m_dismiss) {
        m_dismiss();
        return;
    }
    if (QWidget *top = window(); top && top != this) top->close();
}

// Gathers changes: three setters called in a row lead to one rebuild, not three. The delay also
// lets a button inside the old content finish its click handler before that content is replaced.
// The flag is cleared before rebuilding, so a change made during the build queues another one. The
// timer is bound to the card and lapses with it.
void EventDetailView::scheduleRebuild()
{
    if (m_rebuildQueued) return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        rebuild();
        placeBar();
    });
}

// Replaces the whole content instead of updating it, carrying over the scroll position and,
// through placeMapIn, the map. It does not touch the bar, which is why scheduleRebuild calls
// placeBar afterwards.
void EventDetailView::rebuild()
{
    EventCardContent::Host host;
    host.moreMenu = [this](QWidget *parent) { return makeMoreMenu(parent); };
    host.openCopy = [this](const CardCopy &copy) { openCopy(copy); };
    host.hideZones = [this] {
        Usage::record(Usage::Feature::zones);
        m_model.setZonesAsked(false);
        m_model.setZonesHidden(true);
    };
    host.addZone = [this](const QString &id) {
        Usage::record(Usage::Feature::zones);
        QStringList extras = m_model.extras();
        extras.append(id);
        // The model read the added cities once, when the card was made, so both places are
        // written: the setting for later cards, the model for this one.
        Zones::setExtras(extras);
        m_model.setExtras(extras);
    };
    host.removeZone = [this](const QString &id) {
        Usage::record(Usage::Feature::zones);
        QStringList extras = m_model.extras();
        // Takes out each entry with this id, so a city added twice disappears in one step.
        extras.removeAll(id);
        Zones::setExtras(extras);
        m_model.setExtras(extras);
    };
    host.placeMap = [this](QWidget *parent, const QString &place) { return placeMapIn(parent, place); };
    host.useAddress = [this](const AddressSuggest::Suggestion &found) { useAddress(found); };
    host.undoAddress = [this] { undoAddress(); };
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    if (m_content) {
        m_content->hide();
        // The deletion must be deferred. The map may still be a child of the old content, and
        // building the new content moves it over through placeMapIn. If the new content asks for
        // no map, the map goes with the old content and a later build makes a fresh one.
        m_content->deleteLater();
    }
    // The old menu belongs to the content being dropped. This has to be cleared before the new
    // content is built, since that build sets it again through makeMoreMenu.
    m_more = nullptr;
    auto *centre = static_cast<QHBoxLayout *>(m_column->layout());
    // Deletes just the layout's items, meaning the stretches and the wrapper around the content;
    // the content widget itself was dealt with above.
    while (centre->count() > 0)
        delete centre->takeAt(0);
    m_content = new EventCardContent(m_model, host, m_column);
    if (m_model.compact()) {
        centre->addWidget(m_content);
    } else {
        m_content->setMaximumWidth(EventCardContent::fullMaxWidth);
        centre->addStretch(1);
        // With shares of 1, 100 and 1 the content takes nearly the full width of a narrow card: of
        // 1020 pixels, about 1000. Once it reaches its maximum width, the two stretches share the
        // rest equally and keep it centred.
        centre->addWidget(m_content, 100);
        centre->addStretch(1);
    }
    m_scroll->verticalScrollBar()->setValue(scrolled);
    fitCompact();
}

// Shows at most one bar. A reply still owed comes before the optional bar, and when neither is
// wanted the card has none.
void EventDetailView::placeBar()
{
    if (m_bar) {
        m_bar->hide();
        m_bar->deleteLater();
        m_bar = nullptr;
    }
    if (m_model.wantsReplyBar()) {
        if (m_model.canAnswerHere()) {
            m_bar = new RSVPBar([this](RSVP rsvp) { answer(rsvp); }, this);
        } else {
            std::optional<QByteArray> text;
            if (m_setup.store) text = m_model.invitationText(m_setup.store->eventStore());
            m_bar = new AnswerElsewhereBar(std::move(text), m_model.occurrence().title, this);
        }
    } else if (m_model.showOptionalBar()) {
        // A failed answer leaves the card open with the reason in a notice. On success the store
        // is reloaded and the card dismissed, in that order, since dismissing may end the card.
        const auto decide = [this](bool add) {
            EventStore *events = m_setup.store ? &m_setup.store->eventStore() : nullptr;
            const OptionalAnswers::Answer answer =
                add ? OptionalAnswers::add(m_model.occurrence(), m_model.event(), events)
                    : OptionalAnswers::pass(m_model.occurrence(), m_model.event(), events);
            if (!answer.ok()) {
                Notice::shared().show(answer.failure->errorDescription(), {});
                return;
            }
            if (!CalendarWriter::dryRun())
                Usage::record(add ? Usage::Feature::optionalAdd : Usage::Feature::optionalPass);
            // The notice with its undo can outlast the card, so the undo holds the store through a
            // guarded pointer and nothing of the card itself.
            QPointer<CalendarStore> store = m_setup.store;
            Notice::shared().show(answer.text, [undo = answer.undo, store] {
                if (undo) undo();
                if (store) store->reload(false);
            });
            reload();
            dismiss();
        };
        m_bar = new OptionalBar([decide] { decide(false); }, [decide] { decide(true); }, this);
    }
    if (m_bar) static_cast<QVBoxLayout *>(layout())->addWidget(m_bar);
    m_toast->setLift(m_bar ? toastLift : 0);
    // A bar just added is stacked above its older siblings, so the toast has to be brought to the
    // front again.
    m_toast->raise();
    fitCompact();
}

// Gives a compact card the height of its content, up to the maximum for content and bar together.
// If the maximum were 600 and the bar 60, content of 700 would scroll within 540, while content of
// 300 would get its 300 and make a card of 360. The lower bound of 0 covers a bar taller than the
// maximum and a content height of -1, Qt's answer when height does not depend on width.
void EventDetailView::fitCompact()
{
    if (!m_model.compact() || !m_content) return;
    const int content = m_content->heightForWidth(compactWidth);
    const int bar = m_bar ? m_bar->sizeHint().height() : 0;
    m_scroll->setFixedHeight(std::max(0, std::min(content, CompactCard::maxHeight() - bar)));
    adjustSize();
}

QSize EventDetailView::sizeHint() const
{
    // fitCompact fixes the scroll area's height, which also sets its maximum. A maximum still at
    // Qt's default therefore means no fitting has happened yet, and 400 stands in until then.
    if (m_model.compact()) {
        const int bar = m_bar ? m_bar->sizeHint().height() : 0;
        return {compactWidth,
                m_scroll->maximumHeight() == QWIDGETSIZE_MAX ? 400 : m_scroll->maximumHeight() + bar};
    }
    return {600, 720};
}

void EventDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_toast) m_toast->raise();
}

bool EventDetailView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The window has to be looked up again before the ground is applied, so that later palette
    // changes are heard from the new window.
    if (event->type() == QEvent::ParentChange) watchWindow();
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) applyGround();
    return handled;
}

bool EventDetailView::eventFilter(QObject *watched, QEvent *event)
{
    // The card owns its ground colour, so a change of its window's palette reaches it only here.
    if (watched == m_watched && event->type() == QEvent::PaletteChange) applyGround();
    return QWidget::eventFilter(watched, event);
}

// Moves the event filter from the old window to the one the card now sits in. A card without a
// parent watches nothing, since its own palette changes already arrive in event.
void EventDetailView::watchWindow()
{
    QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    if (window == m_watched) return;
    if (m_watched) m_watched->removeEventFilter(this);
    m_watched = window;
    if (window) window->installEventFilter(this);
}

void EventDetailView::applyGround()
{
    // The card shows the scheme of the window it sits in (a window may keep its own light or dark
    // choice), else the desktop's.
    const bool dark = Appearance::shared().isDarkFor(parentWidget());
    const QColor colour = (m_model.compact() ? Theme::card() : Theme::ground()).resolve(dark);
    // setPalette sends a palette change back to this card, and event then calls applyGround again;
    // this test ends that loop. The attribute is checked too because an inherited palette may
    // happen to have the same colour without being the card's own.
    if (testAttribute(Qt::WA_SetPalette) && palette().color(QPalette::Window) == colour) return;
    QPalette p;
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    // Colours baked into the content's texts follow at the next build.
    if (m_content && m_groundDark && *m_groundDark != dark) scheduleRebuild();
    m_groundDark = dark;
}

EventPlaceMap *EventDetailView::placeMap() const
{
    return m_map.data();
}

void EventDetailView::useAddress(const std::optional<AddressSuggest::Suggestion> &suggestion)
{
    m_model.useAddress(suggestion, m_setup.store);
}

void EventDetailView::undoAddress()
{
    m_model.undoAddress(m_setup.store);
}

void EventDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_map) m_map->appear();
}

// Keeps one map across rebuilds, so a spot already found is not lost when the content is replaced.
// The map stays hidden until it has a spot; when one is found later, the card is fitted again to
// the new height.
QWidget *EventDetailView::placeMapIn(QWidget *parent, const QString &place)
{
    if (!m_map) {
        m_map = new EventPlaceMap(
            place,
            [this] {
                // Reads the place at the time of the click, because setPlace may have changed it
                // since the map was made.
                if (m_map) EventDetailModel::openMaps(m_map->place());
            },
            parent);
        connect(m_map, &EventPlaceMap::spotFound, this, [this] { fitCompact(); });
    } else {
        m_map->setParent(parent);
        m_map->setPlace(place);
    }
    // setParent hides a widget, so visibility is set again after the move. On a card not yet
    // shown, showEvent calls appear later.
    m_map->setVisible(m_map->spot().has_value());
    if (isVisible()) m_map->appear();
    return m_map;
}

// The More menu ---------------------------------------------------------------------------------------

QList<CMItem::Section> EventDetailView::moreSections()
{
    auto row = [](const QString &title, const QString &symbol, std::function<void()> action) {
        CMItem item(title);
        item.symbol = symbol;
        item.action = std::move(action);
        return item;
    };
    // During a dry run noWriter is false, so both rows stay usable; duplicate then posts a notice
    // instead of opening a sheet.
    const bool noWriter = m_model.noWriter();
    CMItem rescheduleRow =
        row(QStringLiteral("Reschedule"), QStringLiteral("calendar.badge.clock"), [this] { reschedule(); });
    rescheduleRow.disabled = noWriter;
    CMItem duplicateRow =
        row(QStringLiteral("Duplicate"), QStringLiteral("plus.square.on.square"), [this] { duplicate(); });
    duplicateRow.disabled = noWriter;
    CMItem hideRow =
        row(EventContextMenu::hideTitle(), QStringLiteral("eye.slash"), [this] { confirmHide(); });
    hideRow.destructive = true;
    return {{rescheduleRow, duplicateRow,
             row(QStringLiteral("Create Template"), QStringLiteral("square.on.square.dashed"),
                 [this] { createTemplate(); }),
             row(QStringLiteral("Share"), QStringLiteral("square.and.arrow.up"), [this] { share(); }),
             row(QStringLiteral("Time Zones"), QStringLiteral("globe"), [this] { showZones(); })},
            {hideRow}};
}

QWidget *EventDetailView::makeMoreMenu(QWidget *parent)
{
    auto *face = new CardActionButton(QStringLiteral("More"), QStringLiteral("ellipsis"), false);
    face->setCircleScale(0.88);
    // The face is just the picture of the button; clicks pass through it to the menu that holds
    // it.
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_more = new TesselMenu(moreSections(), face, moreMenuWidth, QStringLiteral("more"), parent);
    m_more->setAccessibleName(QStringLiteral("More"));
    m_more->setFixedSize(CardActionButton::circle, CardActionButton::circle);
    m_more->setKeyboardReachable(true);
    return m_more;
}

void EventDetailView::reschedule()
{
    if (!m_setup.store) return;
    // The sheet may outlive this card: its callbacks hold only guarded pointers.
    const QPointer<EventDetailView> self(this);
    const QPointer<CalendarStore> store(m_setup.store);
    // The callback below needs the sheet before the sheet exists, so it shares this holder, which
    // is filled right after construction. The pointer inside empties by itself if the sheet is
    // deleted first.
    auto shown = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new RescheduleSheet(
        *m_setup.store, m_model.occurrence(), m_model.event(), m_model.blockedReason(), m_model.repeats(),
        [self, store, shown](const QString &sentence, RescheduleSheet::Undo undo) {
            detailCloseSheet(*shown);
            Notice::shared().show(sentence, undo);
            if (store) store->reload(false);
            if (self) self->dismiss();
        });
    *shown = sheet;
    connect(sheet, &RescheduleSheet::dismissRequested, sheet, [sheet] { detailCloseSheet(sheet); });
    present(sheet, [sheet = QPointer<RescheduleSheet>(sheet)] {
        if (sheet) sheet->dismiss();
    });
}

void EventDetailView::duplicate()
{
    // Comes before the store check, so a dry run answers with its notice even on a card without a
    // store.
    if (CalendarWriter::dryRun()) {
        Notice::shared().show(CalendarWriter::duplicateHeld(m_model.occurrence()), {});
        dismiss();
        return;
    }
    if (!m_setup.store) return;
    const std::optional<EventRecord> &event = m_model.event();
    auto shown = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new AddEventSheet(
        m_setup.store->eventStore(), m_model.occurrence().start.toLocalTime().date(),
        event ? std::optional<CalendarRef>(event->calendar) : std::nullopt, event, std::nullopt,
        [] { Usage::record(Usage::Feature::duplicate); }, [shown] { detailCloseSheet(*shown); });
    *shown = sheet;
    present(sheet);
}

void EventDetailView::createTemplate()
{
    const EventTemplate made = EntryStore::templateFrom(m_model.occurrence());
    QList<EventTemplate> saved = EntryStore::templates();
    // Templates count as the same when title, time and all-day flag agree, whatever else differs.
    // Saving "Standup" at 9:00 twice leaves one entry, the newer, at the front; saving it at 9:30
    // adds a second.
    saved.removeIf([&made](const EventTemplate &t) {
        return t.title == made.title && t.hour == made.hour && t.minute == made.minute &&
               t.allDay == made.allDay;
    });
    saved.prepend(made);
    EntryStore::setTemplates(saved);
    if (!CalendarWriter::dryRun()) Usage::record(Usage::Feature::template_);
    Notice::shared().show(QString::fromLatin1(templateSaved) + m_model.occurrence().title +
                              QString::fromLatin1(templateListed),
                          {});
}

void EventDetailView::share()
{
    const Occurrence &o = m_model.occurrence();
    ICS::Event event;
    event.uid = m_model.shareUid();
    event.title = o.title;
    event.start = o.start;
    event.end = o.end;
    event.allDay = o.isAllDay;
    event.location = o.location;
    event.url = m_model.callLink();
    // Each pass counts; the sheet says itself when it is done (a copy closes it a moment later, Send
    // leaves it open).
    auto *sheet =
        new ShareSheet(m_model.shareText(), ICS::file(event), QColor::fromRgb(o.colorHex), [](bool passed) {
            if (passed) Usage::record(Usage::Feature::share);
        });
    connect(sheet, &ShareSheet::dismissRequested, sheet, [sheet] { detailCloseSheet(sheet); });
    present(sheet, [sheet = QPointer<ShareSheet>(sheet)] {
        if (sheet) sheet->dismiss();
    });
}

void EventDetailView::showZones()
{
    // Two states are involved: hidden is a setting for every card, asked belongs to this card.
    // Both are set, so the request also works after the block was hidden everywhere.
    m_model.setZonesHidden(false);
    m_model.setZonesAsked(true);
    Usage::record(Usage::Feature::zones);
}

QString EventDetailView::hideTitle() const
{
    return QStringLiteral("Hide \u201C") + m_model.occurrence().title + QStringLiteral("\u201D on this ") +
           QString::fromLatin1(Platform::deviceWord) + QLatin1Char('?');
}

// Asks before hiding, and acts only on the hide button. An occurrence without an event id cannot
// be hidden, so no question is raised. Asking again replaces a question still open.
void EventDetailView::confirmHide()
{
    if (m_model.occurrence().eventID.isEmpty()) return;
    if (m_confirm) m_confirm->deleteLater();
    // A card in a popup hands its question to the window it belongs to, and gives way to it.
    SheetHost *host = sheetHost();
    const bool handOver = host && host->window() != window();
    auto *box = new QMessageBox(QMessageBox::Warning, hideTitle(), hideTitle(), QMessageBox::NoButton,
                                handOver ? host->window() : this);
    box->setInformativeText(QString::fromLatin1(hideMessage));
    // The title comes from the event; as plain text, a title such as "<b>Lunch</b>" is shown
    // literally instead of being read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    QPushButton *hideButton = box->addButton(m_model.repeats() ? QStringLiteral("Hide Every Occurrence")
                                                               : QStringLiteral("Hide Event"),
                                             QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<EventDetailView> self(this);
    // The occurrence is copied because a popup card gives way to the question and may be gone when
    // the answer comes; the hiding then goes ahead from this copy.
    const Occurrence o = m_model.occurrence();
    const QPointer<CalendarStore> store(m_setup.store);
    connect(box, &QMessageBox::buttonClicked, box, [self, o, store, hideButton](QAbstractButton *clicked) {
        if (clicked != hideButton) return;
        // Bound to the application rather than the card, so it still runs when the card is gone,
        // and delayed until the message box has finished handling its click.
        QTimer::singleShot(0, qApp, [self, o, store] {
            if (self) {
                self->hideOnThisComputer();
                return;
            }
            EventContextMenu::hide(o, [store] {
                if (store) store->reload(false);
            });
        });
    });
    m_confirm = box;
    box->open();
    if (handOver) dismiss();
}

void EventDetailView::hideOnThisComputer()
{
    const Occurrence o = m_model.occurrence();
    if (o.eventID.isEmpty()) return;
    QPointer<CalendarStore> store = m_setup.store;
    EventContextMenu::hide(o, [store] {
        if (store) store->reload(false);
    });
    dismiss();
}

void EventDetailView::openCopy(const CardCopy &copy)
{
    const std::optional<Occurrence> found = m_model.openCopy(copy, m_setup.store);
    if (!found) return;
    // The copy opens in full form with the same setup, and without the preview, which belongs to
    // the first occurrence.
    auto *view = new EventDetailView(m_setup, *found, nullptr, false);
    // Without this, the new card's "Done" would fall back to closing its top window, the one that
    // hosts the sheet.
    view->setDismiss([view = QPointer<QWidget>(view)] { detailCloseSheet(view); });
    present(view);
}

void EventDetailView::answer(RSVP rsvp)
{
    if (m_model.answer(rsvp)) dismiss();
}

void EventDetailView::reload()
{
    if (m_setup.store) m_setup.store->reload(false);
}

// Sheets ----------------------------------------------------------------------------------------------

SheetHost *EventDetailView::sheetHost() const
{
    // A card in a popup (the grid's popover) belongs to the window the popup opened from.
    for (const QWidget *w = window(); w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        // The search goes outwards from the card's own window to the window of its parent, and so
        // on; the nearest host wins.
        if (SheetHost *host = SheetHost::of(w)) return host;
    }
    return nullptr;
}

// Shows one sheet at a time, closing the previous one first. Without a dismiss callback the host
// gets one that simply closes the sheet.
void EventDetailView::present(QWidget *sheet, std::function<void()> dismiss)
{
    closeSheet();
    m_sheet = sheet;
    m_sheetOnWindow = false;
    if (SheetHost *host = sheetHost()) {
        if (!dismiss) dismiss = [sheet = QPointer<QWidget>(sheet)] { detailCloseSheet(sheet); };
        host->present(sheet, dismiss);
        // The window's sheet stays when a popup card gives way to it.
        if (host->window() != window()) {
            // Must be set before dismissing: that may destroy the card, and the destructor would
            // otherwise delete the sheet just handed over. Nothing of the card is touched after
            // this.
            m_sheetOnWindow = true;
            this->dismiss();
        }
        return;
    }
    // Without a sheet host anywhere (a card on its own) the sheet is a window-modal dialog.
    auto *dialog = new QDialog(this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the sheet to the layout makes it a child of the dialog, which is how detailCloseSheet
    // later finds the dialog to close.
    layout->addWidget(sheet);
    dialog->show();
}

void EventDetailView::closeSheet()
{
    QWidget *sheet = m_sheet;
    m_sheet = nullptr;
    detailCloseSheet(sheet);
}

} // namespace tessel::calendar
