/*
 * Runs the typed-entry panel as a small state machine around one optional reading, `m_parsed`, and
 * the calendar chosen with it, `m_target`. Typing goes through read(), which parses the text, and
 * a click on a template goes through pickTemplate(), which builds the reading without parsing;
 * both end in refresh(), which brings the widgets in line with the state. add() writes the current
 * reading to target() and then either keeps it beside a refusal or clears the field and calls the
 * host back. The template list is loaded from the entry store and written back on a deletion.
 */
#include "calendar/entry/QuickEntryPanel.h"

#include "calendar/entry/EntryStore.h"
#include "calendar/entry/EntryTemplateRow.h"
#include "calendar/entry/FantasticalImportMatch.h"
#include "calendar/entry/QuickParse.h"
#include "calendar/entry/TypedAdd.h"
#include "calendar/look/CalendarColors.h"
#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/look/ThemeLabel.h"
#include "calendar/look/ThemedShape.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "platform/TabChain.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
QFont panelFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// Whether two targets are the same calendar (or both none).
bool panelSameCalendar(const std::optional<CalendarRef> &a, const std::optional<CalendarRef> &b)
{
    // The ids alone decide, so a calendar whose title has changed still counts as the same one.
    return a.has_value() == b.has_value() && (!a || a->id == b->id);
}

DynamicColor panelHex(quint32 hex)
{
    return DynamicColor{hex, hex};
}

// The when line of a reading: its day, then ", all day" or its time span in the current zone.
QString panelWhen(const ParsedEvent &p)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QString date = Format::fullDate(p.start.toTimeZone(zone).date());
    if (p.allDay) return date + QStringLiteral(", all day");
    return date + QStringLiteral(", ") + Format::span(p.start, p.end, zone);
}
} // namespace

// Builds all the widgets before connecting signals or calling refresh(), because refresh() touches
// nearly every one of them without null checks. The store is held by reference and must outlive
// the panel.
QuickEntryPanel::QuickEntryPanel(CalendarStore &store, const QDateTime &day, std::function<void()> onClose,
                                 std::function<void()> onAdded, QWidget *parent)
    : QWidget(parent), m_store(store), m_day(day), m_onClose(std::move(onClose)),
      m_onAdded(std::move(onAdded))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);

    auto *fieldCard = new ThemedShape([] { return Theme::card(); }, this);
    fieldCard->setRadius(7);
    fieldCard->setBorder([] { return Theme::accent(); }, 1.5);
    fieldCard->setFixedHeight(32);
    auto *fieldRow = new QHBoxLayout(fieldCard);
    fieldRow->setContentsMargins(10, 0, 10, 0);
    m_field = new QLineEdit(fieldCard);
    m_field->setFrame(false);
    m_field->setFont(panelFont(font(), 15));
    m_field->setPlaceholderText(QString::fromLatin1(prompt));
    m_field->setAccessibleName(QString::fromLatin1(fieldName));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setAutoFillBackground(false);
    m_field->installEventFilter(this);
    // Whoever gives the panel the keyboard gives it to the field.
    setFocusProxy(m_field);
    fieldRow->addWidget(m_field);
    m_column->addWidget(fieldCard);

    m_readBack = new ThemedShape([] { return Theme::card(); }, this);
    m_readBack->setRadius(10);
    auto *readRow = new QHBoxLayout(m_readBack);
    readRow->setContentsMargins(10, 10, 10, 10);
    readRow->setSpacing(9);
    // The colour is looked up through target() when asked for, so refresh() needs only to request
    // a repaint of the dot.
    m_dot = new ThemedShape(
        [this] {
            const std::optional<CalendarRef> cal = target();
            return cal ? panelHex(CalendarColors::hex(&*cal)) : Theme::accent();
        },
        m_readBack);
    m_dot->setRadius(-1);
    m_dot->setFixedSize(9, 9);
    auto *dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, 4, 0, 0);
    dotColumn->addWidget(m_dot);
    dotColumn->addStretch(1);
    readRow->addLayout(dotColumn);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_title = new ThemeLabel({}, panelFont(font(), 13, QFont::DemiBold), Theme::ink(), m_readBack);
    m_title->setWordWrap(true);
    m_when = new ThemeLabel({}, panelFont(font(), 11), Theme::ink2(), m_readBack);
    m_when->setWordWrap(true);
    m_place = new ThemeLabel({}, panelFont(font(), 11), Theme::muted(), m_readBack);
    m_where = new ThemeLabel({}, panelFont(font(), 11), Theme::muted(), m_readBack);
    m_where->setWordWrap(true);
    for (QWidget *line : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_when),
                          static_cast<QWidget *>(m_place), static_cast<QWidget *>(m_where)})
        lines->addWidget(line);
    readRow->addLayout(lines, 1);
    m_readBack->setAccessibleName(QString());
    m_column->addWidget(m_readBack);

    m_hint = new ThemeLabel(QString::fromLatin1(hint), panelFont(font(), 11), Theme::muted(), this);
    m_hint->setWordWrap(true);
    m_hint->setContentsMargins(4, 0, 4, 0);
    m_column->addWidget(m_hint);

    m_templatesBox = new ThemedShape([] { return Theme::card(); }, this);
    m_templatesBox->setRadius(10);
    m_templatesColumn = new QVBoxLayout(m_templatesBox);
    m_templatesColumn->setContentsMargins(8, 8, 8, 8);
    m_templatesColumn->setSpacing(4);
    auto *heading = new ThemeLabel(QString::fromLatin1(templatesHeading),
                                   panelFont(font(), 13, QFont::DemiBold), Theme::ink(), m_templatesBox);
    heading->setContentsMargins(4, 0, 4, 0);
    m_templatesColumn->addWidget(heading);
    m_column->addWidget(m_templatesBox);

    m_failureLine = new ThemeLabel({}, panelFont(font(), 12, QFont::DemiBold), Theme::now(), this);
    m_failureLine->setWordWrap(true);
    m_column->addWidget(m_failureLine);

    // textChanged also fires for setText() and clear(), so read() runs inside pickTemplate() and
    // add() as well as on typing.
    connect(m_field, &QLineEdit::textChanged, this, [this] { read(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { add(); });
    // The store's calendars decide the target and the template colours.
    connect(&m_store, &CalendarStore::accessChanged, this, [this] { refresh(); });

    m_templates = EntryStore::templates();
    rebuildTemplates();
    refresh();
    inkField();
}

void QuickEntryPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) inkField();
}

// The field stands on the card: no ground of its own, text and prompt in the theme's colours.
void QuickEntryPanel::inkField()
{
    QPalette p = m_field->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Theme::ink().resolve(palette()));
    p.setColor(QPalette::PlaceholderText, Theme::muted().resolve(palette()));
    // Stopping here when nothing differs spares the field a needless palette change on every show.
    if (p == m_field->palette()) return;
    m_field->setPalette(p);
}

void QuickEntryPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    inkField();
    // Loaded again on each show, so templates saved since the last one appear.
    m_templates = EntryStore::templates();
    rebuildTemplates();
    refresh();
    m_field->setFocus(Qt::OtherFocusReason);
}

bool QuickEntryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Escape arrives twice. Accepting the ShortcutOverride tells Qt to deliver the key to the
        // field instead of firing a window shortcut, and that event still passes on; the KeyPress
        // that follows calls the close callback and is swallowed, even when no callback is set.
        // Escape with a modifier held is left alone.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            if (event->type() == QEvent::KeyPress && m_onClose) m_onClose();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Replaces the reading with one parsed from the field's text. An edit drops the picked template,
// so the new reading goes to the store's preferred calendar; text of nothing but white space
// leaves no reading at all.
void QuickEntryPanel::read()
{
    const QString text = m_field->text();
    // pickTemplate() sets the field's text itself. Without this check that change would come
    // straight back here, drop the template and parse its title as plain words. With "Gym" pinned,
    // "Gym" stops here but "Gym " is read afresh.
    if (m_pinned && text == *m_pinned) return;
    m_parsedTemplate.reset();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        m_parsed.reset();
        m_target.reset();
        refresh();
        return;
    }
    const QTimeZone cal = QTimeZone::systemTimeZone();
    const QDateTime now = Clock::now();
    const std::optional<ParsedEvent> local = QuickParse::parse(trimmed, now, cal);
    m_parsed = local ? std::optional(EntryStore::onPickedDay(*local, m_day, cal, now)) : std::nullopt;
    m_target = m_parsed ? pickTarget() : std::nullopt;
    refresh();
}

// Finds the first calendar whose title matches the template's. With `writableOnly` it searches the
// visible calendars and passes over read-only ones, so a read-only "Work" followed by a writable
// "Work" gives the second; otherwise it searches all calendars, which is enough for a row's
// colour. Nothing when the template names no calendar or none matches.
std::optional<CalendarRef> QuickEntryPanel::templateCalendar(const EventTemplate &t, bool writableOnly) const
{
    if (!t.calendarTitle) return std::nullopt;
    const QList<CalendarRef> list = writableOnly ? m_store.visibleCalendars() : m_store.calendars();
    for (const CalendarRef &cal : list)
        if (FantasticalImportMatch::same(cal.title, *t.calendarTitle) && (!writableOnly || !cal.readOnly))
            return cal;
    return std::nullopt;
}

// With a reading the calendar already chosen is given, even if there is none; without one the
// choice is made afresh on each call.
std::optional<CalendarRef> QuickEntryPanel::target() const
{
    return m_parsed ? m_target : pickTarget();
}

std::optional<CalendarRef> QuickEntryPanel::pickTarget() const
{
    if (m_parsedTemplate)
        if (const std::optional<CalendarRef> cal = templateCalendar(*m_parsedTemplate, true)) return cal;
    return m_store.preferredNewEventCalendar();
}

QString QuickEntryPanel::templateTime(const EventTemplate &t) const
{
    if (t.allDay) return QStringLiteral("All day");
    const ParsedEvent e = EntryStore::event(t, m_day, QTimeZone::systemTimeZone());
    return Format::span(e.start, e.end, QTimeZone::systemTimeZone());
}

void QuickEntryPanel::rebuildTemplates()
{
    // deleteLater() rather than delete, because a rebuild can start from a row's own
    // deleteRequested signal, and that row must survive until its signal has returned.
    for (EntryTemplateRow *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    for (const EventTemplate &t : std::as_const(m_templates)) {
        const std::optional<CalendarRef> cal = templateCalendar(t, false);
        const DynamicColor color = cal ? panelHex(CalendarColors::hex(&*cal)) : Theme::accent();
        auto *row = new EntryTemplateRow(
            t.title, t.place, templateTime(t), [color] { return color; }, m_templatesBox);
        // The handlers hold copies of the template and its id, because `m_templates` can be
        // reloaded or shortened while the row still exists.
        connect(row, &QAbstractButton::clicked, this, [this, t] { pickTemplate(t); });
        connect(row, &EntryTemplateRow::deleteRequested, this, [this, id = t.id] { deleteTemplate(id); });
        m_templatesColumn->addWidget(row);
        m_rows.append(row);
    }
    // Made after the field, at the end of the window's Tab order: they come right after it.
    TabChain::follow(m_field, {m_rows.cbegin(), m_rows.cend()});
}

// Derives what is shown from the state and the field's text; callers change the state first and
// then call this. The read-back and the templates are never shown together.
void QuickEntryPanel::refresh()
{
    // A reading made while there was no calendar to add to takes the first one that comes.
    if (m_parsed && !m_target) m_target = pickTarget();
    const bool reading = m_parsed && !m_field->text().isEmpty();
    m_readBack->setVisible(reading);
    if (reading) {
        const std::optional<CalendarRef> cal = target();
        m_title->setText(m_parsed->title.isEmpty() ? QString::fromLatin1(untitled) : m_parsed->title);
        m_when->setText(panelWhen(*m_parsed));
        m_place->setText(m_parsed->place);
        m_place->setVisible(!m_parsed->place.isEmpty());
        m_where->setText((cal ? cal->title : QString::fromLatin1(noCalendar)) + QString::fromUtf8(keysTail));
        // Must follow the text and visibility changes above, since readBackLines() collects its
        // lines from the labels themselves.
        m_readBack->setAccessibleName(readBackLines().join(QStringLiteral(", ")));
        m_dot->update();
    }
    // The raw text is tested, so a field holding only spaces shows neither the read-back nor the
    // templates.
    const bool showTemplates = !reading && m_field->text().isEmpty() && !m_templates.isEmpty();
    m_hint->setVisible(showTemplates);
    m_templatesBox->setVisible(showTemplates);
    // A refusal is about the calendar the read-back named: once it names another (the text edited, a
    // calendar come or gone), the refusal no longer says what Return would do.
    if (m_failure && !panelSameCalendar(target(), m_failedAt)) {
        m_failure.reset();
        m_failedAt.reset();
    }
    m_failureLine->setText(m_failure.value_or(QString()));
    m_failureLine->setVisible(m_failure.has_value());
    // Lines that wrap, appear or vanish change the height the panel wants, so the layout around it
    // is told to ask again.
    updateGeometry();
}

QStringList QuickEntryPanel::readBackLines() const
{
    // isHidden() reports only an explicit hide, so the answer is right even while the panel itself
    // is not on screen, where isVisible() would be false for every child.
    if (m_readBack->isHidden()) return {};
    QStringList out{m_title->text(), m_when->text()};
    if (!m_place->isHidden()) out.append(m_place->text());
    out.append(m_where->text());
    return out;
}

bool QuickEntryPanel::templatesShown() const
{
    return !m_templatesBox->isHidden();
}

QColor QuickEntryPanel::readBackDot() const
{
    const std::optional<CalendarRef> cal = target();
    return (cal ? panelHex(CalendarColors::hex(&*cal)) : Theme::accent()).resolve(palette());
}

// Does nothing without a reading. The previous refusal is dropped before the new attempt, so a
// success leaves none behind.
void QuickEntryPanel::add()
{
    if (!m_parsed) return;
    m_failure.reset();
    m_failedAt.reset();
    const ParsedEvent parsed = *m_parsed;
    const CalendarWriter::Outcome outcome = TypedAdd::add(parsed, target(), m_store);
    if (!outcome.ok()) {
        // The reading and the text stay, so Return can try again. The calendar is noted before
        // refresh(), which drops a refusal whose calendar differs from target().
        m_failure = outcome.failure->errorDescription();
        m_failedAt = target();
        refresh();
        return;
    }
    // Undo can be used after the panel has closed, so its callback captures a copy of the notice
    // function and not the panel. The message it shows offers no further undo.
    const NoticeShow notice = m_notice;
    std::function<void()> undo = TypedAdd::undo(parsed.title, m_store, [notice](const QString &said) {
        if (notice) notice(said, {});
    });
    if (m_notice) m_notice(outcome.sentence, undo);
    m_parsed.reset();
    m_target.reset();
    // Reset before the field is cleared, so that read() runs in full and drops the picked template
    // too. A title left pinned would also make read() ignore the same words typed by hand later.
    m_pinned.reset();
    m_failedAt.reset();
    m_field->clear();
    refresh();
    // The added callback may destroy the panel, and `m_onClose` is a member, so the pointer is
    // checked before it is touched.
    QPointer<QuickEntryPanel> self(this);
    if (m_onAdded) m_onAdded();
    if (self && m_onClose) m_onClose();
}

void QuickEntryPanel::pickTemplate(const EventTemplate &t)
{
    m_parsedTemplate = t;
    // Pinned before setText(), which calls read() before it returns. The reading and its calendar
    // are set after that, and pickTarget() relies on `m_parsedTemplate` already being in place.
    m_pinned = t.title;
    m_field->setText(t.title);
    m_parsed = EntryStore::event(t, m_day, QTimeZone::systemTimeZone());
    m_target = pickTarget();
    refresh();
    m_field->setFocus(Qt::OtherFocusReason);
}

// Stores the whole remaining list, then rebuilds the rows; refresh() follows because deleting the
// last template must also hide the hint and the box.
void QuickEntryPanel::deleteTemplate(const QString &id)
{
    m_templates.removeIf([&id](const EventTemplate &t) { return t.id == id; });
    EntryStore::setTemplates(m_templates);
    rebuildTemplates();
    refresh();
}

} // namespace tessel::calendar
