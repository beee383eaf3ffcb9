/*
 * Turns one line of typed text into a calendar event and keeps the widgets in step with the
 * current reading. A text change leads to read(), which parses locally at once and, after a pause
 * in typing, lets ask() fetch a second answer that may replace the first. The reading lives in
 * m_parsed; refresh() redraws the sheet from it, while loadOthers() fetches the other events
 * around it for the preview. Two generation counters discard answers meant for older text or an
 * older range. Adding, saving a draft or saving in the longer sheet ends in m_onDone, which may
 * destroy the sheet.
 */
#include "calendar/sheets/NewEventSheet.h"

#include "calendar/entry/EntryStore.h"
#include "calendar/entry/ParseClient.h"
#include "calendar/entry/QuickParse.h"
#include "calendar/entry/TypedAdd.h"
#include "calendar/look/CalendarColors.h"
#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/look/ThemeLabel.h"
#include "calendar/menus/CMItem.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/sheets/AddEventSheet.h"
#include "calendar/sheets/DayPreview.h"
#include "calendar/sheets/GrowingText.h"
#include "calendar/sheets/MenuFace.h"
#include "calendar/sheets/NewEventLists.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetKeys.h"
#include "calendar/sheets/SheetLook.h"
#include "calendar/sheets/SheetScroll.h"
#include "calendar/sheets/SheetSurface.h"
#include "calendar/sheets/SheetSymbol.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
QTimeZone newEventZone()
{
    return QTimeZone::systemTimeZone();
}

SheetButton::Look newEventTextButton(const DynamicColor &ink, QFont::Weight weight)
{
    SheetButton::Look look;
    look.ink = ink;
    look.font = Theme::font(Theme::TextStyle::body, weight);
    look.minHeight = 44;
    look.minWidth = 44;
    look.padX = 8;
    look.symbolSize = 16;
    return look;
}

// The time the sheet was opened at, when it is one the person picked: the grid's empty-slot menu
// hands the start of a half hour, while a day alone comes as its start and the current day as the
// present moment.
std::optional<QDateTime> pickedSlot(const QDateTime &day)
{
    const QDateTime local = day.toTimeZone(newEventZone());
    const QTime t = local.time();
    // A pick has to lie exactly on a half hour: 14:30:00.000 passes since 30 % 30 is 0, while
    // 14:37 or 14:30:05 is taken as the present moment.
    if (t.minute() % 30 != 0 || t.second() != 0 || t.msec() != 0) return std::nullopt;
    // Compared with startOfDay rather than 00:00, because a clock change can make a zone's day
    // begin later, at 01:00 for example. A slot at the very start of a day therefore counts as a
    // day alone.
    if (local == local.date().startOfDay(newEventZone())) return std::nullopt;
    return local;
}
} // namespace

// Templates and drafts are read from the store once, here; later changes edit these copies and
// write the whole list back. build() has to come first, since both refreshes write to the widgets
// it makes.
NewEventSheet::NewEventSheet(CalendarStore &store, const QDateTime &day,
                             const std::optional<CalendarRef> &calendar, std::function<void()> onDone,
                             const QString &initialText, QWidget *parent)
    : QWidget(parent), m_store(store), m_day(day), m_calendar(calendar), m_onDone(std::move(onDone)),
      m_initialText(initialText), m_templates(EntryStore::templates()), m_drafts(EntryStore::drafts())
{
    setObjectName(QStringLiteral("NewEventSheet"));
    setAccessibleName(QString::fromLatin1(navTitle));
    m_pause.setSingleShot(true);
    m_pause.setInterval(pauseMs);
    connect(&m_pause, &QTimer::timeout, this, [this] { ask(m_generation, text().trimmed()); });
    build();
    refresh();
    refreshLists();
}

NewEventSheet::~NewEventSheet()
{
    // The dialog made in openMore() is a child of the window, not of this sheet, so it would
    // otherwise stay behind when the sheet goes.
    if (m_moreFrame) m_moreFrame->deleteLater();
}

// Creates the lasting widgets once; refresh() fills them and shows or hides them. The column's
// order matters: the entry card is item 0, and refresh() inserts the preview at index 1, ahead of
// the failure line, the held line and the lists.
void NewEventSheet::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The toolbar: Cancel, the title, Add.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    m_cancel = new SheetButton(QString(), QStringLiteral("xmark"),
                               newEventTextButton(Theme::accent(), QFont::Normal), this);
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_cancel->setToolTip(QStringLiteral("Cancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, &NewEventSheet::cancel);
    m_add = new SheetButton(QStringLiteral("Add"), QString(),
                            newEventTextButton(Theme::accent(), QFont::DemiBold), this);
    connect(m_add, &QAbstractButton::clicked, this, &NewEventSheet::add);
    auto *title = new ThemeLabel(QString::fromLatin1(navTitle), Theme::font(Theme::TextStyle::headline),
                                 Theme::ink(), this);
    title->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_cancel);
    bar->addWidget(title, 1);
    bar->addWidget(m_add);
    outer->addLayout(bar);
    outer->addWidget(SheetSurface::rule(this));

    auto *scroll = new SheetScroll(this);
    outer->addWidget(scroll, 1);
    auto *centre = new QHBoxLayout(scroll->page());
    centre->setContentsMargins(20, 20, 20, 20);
    auto *columnBox = new QWidget(scroll->page());
    columnBox->setMaximumWidth(columnWidth);
    centre->addStretch(0);
    centre->addWidget(columnBox, 1);
    centre->addStretch(0);
    m_column = new QVBoxLayout(columnBox);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(18);

    // The entry card.
    auto *card = new SheetSurface(Theme::card(), Theme::line(), Theme::radius, columnBox);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 0, 16, 0);
    cardColumn->setSpacing(0);
    m_field = new GrowingText(QString::fromLatin1(placeholder), Theme::font(Theme::TextStyle::title3),
                              Theme::ink(), 1, 4, false, card);
    m_field->setAccessibleName(QString::fromLatin1(fieldName));
    m_field->setAccessibleDescription(QString::fromLatin1(fieldHint));
    auto *fieldBox = new QVBoxLayout;
    fieldBox->setContentsMargins(0, 14, 0, 14);
    fieldBox->addWidget(m_field);
    cardColumn->addLayout(fieldBox);
    connect(m_field, &QPlainTextEdit::textChanged, this, &NewEventSheet::textChanged);

    m_readRule = SheetSurface::rule(card);
    cardColumn->addWidget(m_readRule);
    m_readBack = new QWidget(card);
    auto *readColumn = new QVBoxLayout(m_readBack);
    readColumn->setContentsMargins(0, 12, 0, 12);
    readColumn->setSpacing(4);
    m_title = new ThemeLabel({}, Theme::font(Theme::TextStyle::headline), Theme::ink(), m_readBack);
    m_title->setWordWrap(true);
    m_when = new ThemeLabel({}, Theme::font(Theme::TextStyle::subheadline), Theme::ink2(), m_readBack);
    m_when->setWordWrap(true);
    m_placeRow = new QWidget(m_readBack);
    auto *placeLine = new QHBoxLayout(m_placeRow);
    placeLine->setContentsMargins(0, 0, 0, 0);
    placeLine->setSpacing(6);
    placeLine->addWidget(new SheetSymbol(QStringLiteral("mappin"), 13, Theme::ink2(), m_placeRow));
    m_place = new ThemeLabel({}, Theme::font(Theme::TextStyle::subheadline), Theme::ink2(), m_placeRow);
    m_place->setWordWrap(true);
    placeLine->addWidget(m_place, 1);
    m_engineRow = new QWidget(m_readBack);
    auto *engineLine = new QHBoxLayout(m_engineRow);
    engineLine->setContentsMargins(0, 0, 0, 0);
    engineLine->setSpacing(6);
    m_engineSymbol = new SheetSymbol(QStringLiteral("desktopcomputer"), 11, Theme::muted(), m_engineRow);
    m_aiSymbol = new SheetSymbol(QStringLiteral("sparkles"), 11, Theme::muted(), m_engineRow);
    engineLine->addWidget(m_engineSymbol);
    engineLine->addWidget(m_aiSymbol);
    m_engine = new ThemeLabel({}, Theme::font(Theme::TextStyle::caption), Theme::muted(), m_engineRow);
    m_engine->setWordWrap(true);
    engineLine->addWidget(m_engine, 1);
    for (QWidget *w :
         {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_when), m_placeRow, m_engineRow})
        readColumn->addWidget(w);
    cardColumn->addWidget(m_readBack);
    cardColumn->addWidget(SheetSurface::rule(card));

    auto *menuRow = new QHBoxLayout;
    menuRow->setContentsMargins(0, 0, 0, 0);
    MenuFace::Look face;
    face.fill = Theme::card().withAlpha(0);
    face.ink = Theme::ink2();
    face.font = Theme::font(Theme::TextStyle::subheadline);
    face.radius = 6;
    face.padX = 0;
    face.spacing = 8;
    face.dot = 10;
    face.chevron = 9;
    face.minHeight = 44;
    m_face = new MenuFace(QString(), face);
    m_menu = new TesselMenu({}, m_face, 280, std::nullopt, card);
    m_menu->setKeyboardReachable(true);
    menuRow->addWidget(m_menu);
    menuRow->addStretch(1);
    SheetButton::Look more = newEventTextButton(Theme::accentInk(), QFont::DemiBold);
    more.font = Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
    m_more = new SheetButton(QStringLiteral("Show More"), QString(), more, card);
    connect(m_more, &QAbstractButton::clicked, this, &NewEventSheet::openMore);
    menuRow->addWidget(m_more);
    cardColumn->addLayout(menuRow);
    m_column->addWidget(card);

    m_failureLine =
        new ThemeLabel({}, Theme::font(Theme::TextStyle::footnote, QFont::DemiBold), Theme::now(), this);
    m_failureLine->setWordWrap(true);
    m_failureLine->setContentsMargins(4, 0, 4, 0);
    m_column->addWidget(m_failureLine);

    m_heldRow = new QWidget(columnBox);
    auto *heldLine = new QHBoxLayout(m_heldRow);
    heldLine->setContentsMargins(4, 0, 4, 0);
    heldLine->setSpacing(6);
    heldLine->addWidget(new SheetSymbol(QStringLiteral("testtube.2"), 13, Theme::ink2(), m_heldRow));
    m_heldLine = new ThemeLabel({}, Theme::font(Theme::TextStyle::footnote, QFont::DemiBold), Theme::ink2(),
                                m_heldRow);
    m_heldLine->setWordWrap(true);
    heldLine->addWidget(m_heldLine, 1);
    m_column->addWidget(m_heldRow);

    m_lists = new NewEventLists(columnBox);
    connect(m_lists, &NewEventLists::restoreDraft, this, &NewEventSheet::restoreDraft);
    connect(m_lists, &NewEventLists::deleteDraft, this, &NewEventSheet::deleteDraft);
    connect(m_lists, &NewEventLists::applyTemplate, this, &NewEventSheet::applyTemplate);
    connect(m_lists, &NewEventLists::deleteTemplate, this, &NewEventSheet::deleteTemplate);
    m_column->addWidget(m_lists);
    m_column->addStretch(1);

    new SheetKeys(this, [this] { cancel(); }, {});
}

void NewEventSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once, so the initial text and the first read are applied
    // only the first time.
    if (m_appeared) return;
    m_appeared = true;
    // Setting text starts a read through textChanged, so read() is called directly only when
    // nothing is set. Text already in the field wins over the initial text.
    if (text().isEmpty() && !m_initialText.isEmpty())
        setText(m_initialText);
    else
        read();
    m_field->setFocus(Qt::OtherFocusReason);
    // The host raises and activates the sheet after showing it: take the keyboard once it has.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

QSize NewEventSheet::sizeHint() const
{
    return {sheetWidth, sheetHeight};
}

QString NewEventSheet::text() const
{
    return m_field->text();
}

// Puts the cursor behind the new text, so typing goes on at its end. The change signal runs
// textChanged() before this returns, so callers must first set up any state that read() depends
// on.
void NewEventSheet::setText(const QString &text)
{
    m_field->setText(text);
    QTextCursor end = m_field->textCursor();
    end.movePosition(QTextCursor::End);
    m_field->setTextCursor(end);
}

void NewEventSheet::textChanged()
{
    // setText() below would call this handler again; the flag keeps the joined text from being
    // read before add() has used the earlier reading.
    if (m_cleaning) return;
    const QString now = text();
    if (!now.contains(QLatin1Char('\n'))) {
        read();
        return;
    }
    // A line feed (Return or pasted lines): the text joins into one line, the field lets go, and the
    // reading present before the line feed is added.
    const std::optional<ParsedEvent> before = m_parsed;
    QString joined = now;
    joined.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_cleaning = true;
    setText(joined.trimmed());
    m_cleaning = false;
    m_field->clearFocus();
    // Same condition as for the Add button: a reading, and a calendar unless this is a dry run.
    // Lines pasted into an empty field have no earlier reading, so they are joined and read but
    // not added.
    if (before && (chosen() || CalendarWriter::dryRun())) {
        // add() may end in m_onDone, which can destroy the sheet, so nothing of it is touched
        // afterwards unless it still exists.
        QPointer<NewEventSheet> self(this);
        add();
        if (!self) return;
    }
    read();
}

// Starts the reading over for the current text. The local parse fills m_parsed at once, or empties
// it if nothing was understood, and the timer then asks for the second answer. A blank field
// clears both the reading and the pinned template.
void NewEventSheet::read()
{
    // Done before any early return, so a late answer for the previous text cannot replace what is
    // decided here, an empty field or a template included.
    ++m_generation;
    m_pause.stop();
    const QString t = text().trimmed();
    if (t.isEmpty()) {
        m_parsed.reset();
        m_pinned.reset();
        refresh();
        loadOthers();
        return;
    }
    // The text still equals an applied template's title, so the template's reading stays. Once it
    // differs, the pin is dropped, and typing the title again does not bring it back.
    if (m_pinned && t == *m_pinned) return;
    m_pinned.reset();
    m_readAt = Clock::now();
    const std::optional<ParsedEvent> local = QuickParse::parse(t, m_readAt, newEventZone());
    m_parsed = local ? std::optional(EntryStore::onPickedDay(*local, m_day, newEventZone(), m_readAt))
                     : std::nullopt;
    refresh();
    loadOthers();
    // The pause timer is what leads to ask(), so in a dry run the local reading stands.
    if (CalendarWriter::dryRun()) return;
    m_pause.start();
}

void NewEventSheet::ask(qint64 generation, const QString &trimmed)
{
    if (generation != m_generation) return;
    m_reading = true;
    refresh();
    const QDateTime readAt = m_readAt;
    ParseClient::parse(trimmed, this, [this, generation, trimmed, readAt](std::optional<ParsedEvent> answer) {
        // An absent answer leaves the local reading in place. A present one is used only if no
        // read has begun since and the trimmed field still holds the text that was sent.
        if (answer && generation == m_generation && text().trimmed() == trimmed)
            m_parsed = EntryStore::onPickedDay(*answer, m_day, newEventZone(), readAt);
        m_reading = false;
        refresh();
        loadOthers();
    });
}

// Loads the events around the reading for the preview. The range runs from the first day's
// midnight to the next one, or to the event's end if that is later: 14:00 to 15:00 asks for one
// day, 23:00 to 01:00 for 25 hours.
void NewEventSheet::loadOthers()
{
    std::optional<std::pair<qint64, qint64>> key;
    QDateTime from;
    QDateTime to;
    if (m_parsed) {
        from = QDateTime(m_parsed->start.toTimeZone(newEventZone()).date(), QTime(0, 0), newEventZone());
        QDateTime dayEnd = from.addDays(1);
        if (!dayEnd.isValid()) dayEnd = from;
        to = m_parsed->end >= dayEnd ? m_parsed->end : dayEnd;
        key = std::pair(from.toSecsSinceEpoch(), m_parsed->end.toSecsSinceEpoch());
    }
    // The same key means the same range, already loaded or on its way, so editing only the title
    // asks for nothing. Without a reading it returns early only when no old list is left to clear.
    if (key == m_othersKey && (key || !m_others)) return;
    m_othersKey = key;
    const qint64 generation = ++m_othersGeneration;
    m_others.reset();
    refresh();
    if (!key) return;
    QPointer<NewEventSheet> self(this);
    m_store.items(from, to, [self, generation](const OccurrenceList &list) {
        // The store may answer after the sheet has gone or after a newer request; both answers are
        // dropped.
        if (!self || generation != self->m_othersGeneration) return;
        self->m_others = list.toList();
        self->refresh();
    });
}

QList<CalendarRef> NewEventSheet::writable() const
{
    QList<CalendarRef> out;
    for (const CalendarRef &c : m_store.visibleCalendars())
        if (!c.readOnly) out.append(c);
    return out;
}

// A pick from the menu wins over the calendar the sheet was opened with, and that over the first
// writable one. Empty only when neither is set and no visible calendar can be written to.
std::optional<CalendarRef> NewEventSheet::chosen() const
{
    if (m_target) return m_target;
    if (m_calendar) return m_calendar;
    const QList<CalendarRef> list = writable();
    if (list.isEmpty()) return std::nullopt;
    return list.first();
}

// A calendar in the writable list counts itself, so a count above 1 means another shares its
// title, ignoring case. "Work" beside "work" is then shown with its source, as in "Work · Office".
QString NewEventSheet::calendarName(const CalendarRef &cal) const
{
    int same = 0;
    for (const CalendarRef &c : writable())
        if (c.title.compare(cal.title, Qt::CaseInsensitive) == 0) ++same;
    if (same > 1 && !cal.sourceTitle.isEmpty()) return cal.title + QStringLiteral(" · ") + cal.sourceTitle;
    return cal.title;
}

Occurrence NewEventSheet::preview(const ParsedEvent &p) const
{
    const std::optional<CalendarRef> cal = chosen();
    Occurrence o;
    o.id = QStringLiteral("new-event");
    o.title = p.title;
    o.start = p.start;
    o.end = p.end;
    o.isAllDay = p.allDay;
    o.calendarID = cal ? cal->id : QString();
    o.calendarTitle = cal ? cal->title : QString();
    o.colorHex = previewColor;
    if (!p.place.isEmpty()) o.location = p.place;
    return o;
}

QString NewEventSheet::engineLine() const
{
    if (!m_parsed) return {};
    const ParsedEvent &p = *m_parsed;
    QString label;
    switch (p.engine) {
    case ParsedEvent::Engine::ai:
        label = QStringLiteral("Read by AI");
        break;
    case ParsedEvent::Engine::basic:
        label = QStringLiteral("Basic reading");
        break;
    case ParsedEvent::Engine::rules:
        label = QStringLiteral("Read on this ") + QString::fromLatin1(Platform::deviceWord);
        if (CalendarWriter::dryRun()) label += QStringLiteral(" (test run)");
        break;
    case ParsedEvent::Engine::template_:
        label = QStringLiteral("From a template");
        break;
    }
    if (m_reading) label = QStringLiteral("Reading…");
    QStringList parts{label};
    if (p.timeAssumed) parts.append(QStringLiteral("time assumed"));
    if (p.allDay && p.engine != ParsedEvent::Engine::template_)
        parts.append(QStringLiteral("no time given, so all day"));
    if (p.dateAssumed) parts.append(QStringLiteral("on the day in view"));
    return parts.join(QStringLiteral(" · "));
}

QStringList NewEventSheet::readBackLines() const
{
    // isHidden() tells whether the widget itself was hidden, whereas isVisible() would also be
    // false while the sheet is not yet on screen.
    if (m_readBack->isHidden()) return {};
    QStringList out{m_title->text(), m_when->text()};
    if (!m_placeRow->isHidden()) out.append(m_place->text());
    out.append(m_engine->text());
    return out;
}

// Redraws the sheet from its current state and may be called at any time after build(). It starts
// no read or load, so those can call it freely. The draft and template rows are left to
// refreshLists().
void NewEventSheet::refresh()
{
    const bool has = m_parsed.has_value();
    m_readRule->setVisible(has);
    m_readBack->setVisible(has);
    if (has) {
        const ParsedEvent &p = *m_parsed;
        const QString date = Format::fullDate(p.start.toTimeZone(newEventZone()).date());
        m_title->setText(p.title);
        m_when->setText(p.allDay
                            ? date + QStringLiteral(", all day")
                            : date + QStringLiteral(", ") + Format::span(p.start, p.end, newEventZone()));
        m_place->setText(p.place);
        m_placeRow->setVisible(!p.place.isEmpty());
        m_aiSymbol->setVisible(p.engine == ParsedEvent::Engine::ai);
        m_engineSymbol->setVisible(p.engine != ParsedEvent::Engine::ai);
        m_engine->setText(engineLine());
        // Comes after the labels and the place row are set, because readBackLines() collects its
        // text from them.
        m_readBack->setAccessibleName(readBackLines().join(QStringLiteral(", ")));
    }

    const std::optional<CalendarRef> cal = chosen();
    CMItem::Section rows;
    for (const CalendarRef &c : writable()) {
        CMItem item(calendarName(c), c.id);
        item.checked = cal && cal->id == c.id;
        item.action = [this, c] { setTarget(c); };
        rows.append(item);
    }
    m_menu->setSections({rows});
    m_face->setText(cal ? calendarName(*cal) : QString::fromLatin1(noCalendar));
    // A calendar without a valid colour, or none at all, passes an invalid QColor rather than no
    // value, so the face keeps a dot, in the platform's grey.
    m_face->setDot(cal && cal->color.isValid() ? std::optional<QColor>(cal->color)
                                               : std::optional<QColor>(QColor()));
    m_menu->setAccessibleName(QStringLiteral("Calendar, ") +
                              (cal ? calendarName(*cal) : QStringLiteral("none")));

    m_add->setEnabled(has && (cal || CalendarWriter::dryRun()));

    // The preview is built anew on each refresh. The old one is hidden first, since deleteLater()
    // leaves it in the column until the event loop runs.
    if (m_preview) {
        m_preview->hide();
        m_preview->deleteLater();
        m_preview = nullptr;
    }
    if (has) {
        m_preview = new DayPreview(preview(*m_parsed), {m_parsed->start, m_parsed->end}, m_others,
                                   QString::fromLatin1(previewTag), m_column->parentWidget());
        m_column->insertWidget(1, m_preview);
    }
    m_failureLine->setText(m_failure.value_or(QString()));
    m_failureLine->setVisible(m_failure.has_value());
    m_heldLine->setText(m_held.value_or(QString()));
    m_heldRow->setVisible(m_held.has_value());
}

void NewEventSheet::refreshLists()
{
    m_lists->setLists(m_drafts, m_templates, m_day);
}

void NewEventSheet::setTarget(const CalendarRef &cal)
{
    m_target = cal;
    refresh();
}

// On failure the sheet stays open with its text and shows the reason; on success the restored
// draft goes, the notice offers an undo, and the sheet reports that it is done.
void NewEventSheet::add()
{
    if (!m_parsed) return;
    m_failure.reset();
    const ParsedEvent parsed = *m_parsed;
    const CalendarWriter::Outcome outcome = TypedAdd::add(parsed, chosen(), m_store);
    if (!outcome.ok()) {
        m_failure = outcome.failure->errorDescription();
        // The line is hidden until refresh() shows it, so revealing it has to come second.
        refresh();
        SheetScroll::reveal(m_failureLine);
        return;
    }
    dropRestoredDraft();
    // The notice can outlast the sheet, so the undo gets the title and store, and its callback
    // captures nothing of the sheet.
    Notice::shared().show(outcome.sentence, TypedAdd::undo(parsed.title, m_store, [](const QString &said) {
                              Notice::shared().show(said, {});
                          }));
    // Last, because the callback may destroy the sheet.
    if (m_onDone) m_onDone();
}

void NewEventSheet::cancel()
{
    if (text().trimmed().isEmpty()) {
        if (m_onDone) m_onDone();
        return;
    }
    if (m_discard) return;
    auto *box = new QMessageBox(QMessageBox::NoIcon, QString::fromLatin1(discardTitle),
                                QString::fromLatin1(discardTitle), QMessageBox::NoButton, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    QPushButton *discard = box->addButton(QStringLiteral("Discard Event"), QMessageBox::DestructiveRole);
    QPushButton *save = box->addButton(QStringLiteral("Save Draft"), QMessageBox::AcceptRole);
    QPushButton *keep = box->addButton(QStringLiteral("Keep Editing"), QMessageBox::RejectRole);
    box->setEscapeButton(keep);
    box->setDefaultButton(keep);
    QPointer<NewEventSheet> self(this);
    // open() returns at once, so the answer arrives here. Keep Editing matches neither branch and
    // just closes the box.
    connect(box, &QMessageBox::buttonClicked, this, [self, discard, save](QAbstractButton *clicked) {
        if (!self) return;
        if (clicked == discard) {
            if (self->m_onDone) self->m_onDone();
        } else if (clicked == save) {
            self->saveDraft();
        }
    });
    m_discard = box;
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

// Puts the text first and drops an equal entry and the draft it was restored from. With drafts A,
// B and C, restoring B and editing it to D saves D, A, C.
void NewEventSheet::saveDraft()
{
    const QString t = text().trimmed();
    QStringList next{t};
    for (const QString &d : std::as_const(m_drafts))
        if (d != t && (!m_restoredDraft || d != *m_restoredDraft)) next.append(d);
    m_drafts = next;
    EntryStore::setDrafts(m_drafts);
    if (!CalendarWriter::dryRun()) Usage::record(Usage::Feature::draft);
    if (m_onDone) m_onDone();
}

// Removes the draft once its text has become an event, here or in the longer sheet; with no draft
// restored, the list is left alone.
void NewEventSheet::dropRestoredDraft()
{
    if (!m_restoredDraft) return;
    m_drafts.removeAll(*m_restoredDraft);
    EntryStore::setDrafts(m_drafts);
    m_restoredDraft.reset();
    refreshLists();
}

void NewEventSheet::openMore()
{
    const QDateTime when = m_parsed ? m_parsed->start : m_day;
    if (CalendarWriter::dryRun()) {
        m_held = CalendarWriter::addHeld(when);
        Platform::announce(*m_held);
        refresh();
        return;
    }
    if (m_moreSheet) return;
    m_savedInMore = false;
    // The two callbacks below may run after this sheet or the store has gone. The first notes a
    // save and the second closes, so closeMore() can tell a saved sheet from a cancelled one by
    // m_savedInMore.
    QPointer<NewEventSheet> self(this);
    QPointer<CalendarStore> store(&m_store);
    auto *sheet = new AddEventSheet(
        m_store.eventStore(), when.toTimeZone(newEventZone()).date(), chosen(), std::nullopt, m_parsed,
        [self, store] {
            Usage::record(Usage::Feature::add);
            if (!self) return;
            self->dropRestoredDraft();
            if (store) store->reload(false);
            self->m_savedInMore = true;
        },
        [self] {
            if (self) self->closeMore();
        });
    // A reading brings its own start; without one, the slot the sheet was opened at supplies the
    // time, if it was a picked one.
    if (!m_parsed)
        if (const std::optional<QDateTime> slot = pickedSlot(m_day)) sheet->startAt(*slot);
    m_moreSheet = sheet;
    if (SheetHost *host = SheetHost::of(window())) {
        host->present(sheet, [sheet] { sheet->cancel(); });
        return;
    }
    auto *dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sheet);
    dialog->setPalette(window()->palette());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->resize(sheet->sizeHint().expandedTo(QSize(AddEventSheet::sheetWidth, 420)));
    m_moreFrame = dialog;
    connect(dialog, &QDialog::rejected, this, [self] {
        if (self && self->m_moreSheet) self->closeMore();
    });
    dialog->show();
}

void NewEventSheet::closeMore()
{
    QPointer<AddEventSheet> sheet = m_moreSheet;
    m_moreSheet = nullptr;
    if (SheetHost *host = SheetHost::of(window()); host && sheet) host->close(sheet);
    if (m_moreFrame) {
        m_moreFrame->hide();
        m_moreFrame->deleteLater();
        m_moreFrame = nullptr;
    }
    // After a save this sheet has nothing left to do and ends too; after a cancel it stays open
    // with its text.
    if (m_savedInMore && m_onDone) m_onDone();
}

void NewEventSheet::applyTemplate(int index)
{
    if (index < 0 || index >= m_templates.size()) return;
    const EventTemplate t = m_templates.at(index);
    const ParsedEvent reading = EntryStore::event(t, m_day, newEventZone());
    // The reading is in place before the text changes: the read that the change starts keeps it
    // while the trimmed text equals the pinned title, and replaces it otherwise.
    m_pinned = t.title;
    m_parsed = reading;
    setText(t.title);
    // read() returned early on the pinned title, before its own refresh and load, so both are done
    // here.
    refresh();
    loadOthers();
}

// The draft stays on the list and is only remembered. Adding the event removes it, and saving
// again replaces it.
void NewEventSheet::restoreDraft(const QString &draft)
{
    setText(draft);
    m_restoredDraft = draft;
}

void NewEventSheet::deleteDraft(const QString &draft)
{
    m_drafts.removeAll(draft);
    EntryStore::setDrafts(m_drafts);
    refreshLists();
}

// Later templates move up by one, so the rows are rebuilt at once to give them fresh indexes:
// after deleting 0, the old 1 becomes 0.
void NewEventSheet::deleteTemplate(int index)
{
    if (index < 0 || index >= m_templates.size()) return;
    m_templates.removeAt(index);
    EntryStore::setTemplates(m_templates);
    refreshLists();
}

} // namespace tessel::calendar
