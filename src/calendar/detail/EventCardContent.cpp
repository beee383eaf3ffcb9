/*
 * Builds the body of the event card, either full or compact, from the model's answers at
 * construction time. Each section method asks the model for its data, adds nothing when an
 * optional section is empty, and otherwise appends its widgets to one shared column, so the order
 * of calls is the order down the card. Clicks go to the host's callbacks, to the model's static
 * openers, or to the model's open and closed flags. Those flag toggles do not touch the widgets
 * built here. Along the way the sections record headings, rows and fact values in member lists,
 * which the lookup methods search.
 */
#include "calendar/detail/EventCardContent.h"

#include "calendar/detail/CardActionButton.h"
#include "calendar/detail/CardAddressRow.h"
#include "calendar/detail/CardHeader.h"
#include "calendar/detail/CardLeadButton.h"
#include "calendar/detail/CardPlate.h"
#include "calendar/detail/CardRowButton.h"
#include "calendar/detail/CardRows.h"
#include "calendar/detail/CompactCard.h"
#include "calendar/detail/DetailSymbol.h"
#include "calendar/detail/EventDetailModel.h"
#include "calendar/detail/GuestSummaryRow.h"
#include "calendar/detail/ZonesCard.h"
#include "calendar/invites/Hairline.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/look/Theme.h"
#include "calendar/understanding/EventKinds.h"
#include "kits/diagnostics/Usage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {

// A flat button that reads as a line of text. The style sheet removes border and padding so the
// words start at the left edge, while the minimum height of 44 keeps the area to press large.
QPushButton *cardContentTextButton(const QString &text, const QFont &font, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFont(font);
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0; border: none; }"));
    InvitePaint::tint(button, Theme::accentInk());
    return button;
}

// Runs an action after counting the press.
std::function<void()> cardContentCounted(std::function<void()> run)
{
    // The press is counted even when `run` is empty. The returned function owns its copy of the
    // action, so it stays valid after the list of actions it came from is gone.
    return [run = std::move(run)] {
        Usage::record(Usage::Feature::openInCalendar);
        if (run) run();
    };
}

// Gives the short text for a link. A URL without a host, such as one with a mailto scheme, is
// shown whole, so the row never ends up with an empty address for it.
QString cardContentHostOrWhole(const QUrl &url)
{
    const QString host = url.host(QUrl::FullyEncoded);
    return host.isEmpty() ? url.toString(QUrl::FullyEncoded) : host;
}

} // namespace

// The column is created with this widget as parent, which installs it as the widget's layout; the
// builders and heightForWidth both rely on that. The choice between the two forms is made once,
// here.
EventCardContent::EventCardContent(EventDetailModel &model, const Host &host, QWidget *parent)
    : QWidget(parent), m_model(model), m_host(host), m_column(new QVBoxLayout(this))
{
    if (model.compact())
        buildCompact();
    else
        buildFull();
}

// Wrapped labels make the height depend on the width, so the question is passed on to the column
// layout.
int EventCardContent::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

QStringList EventCardContent::headings() const
{
    QStringList out;
    for (const QLabel *label : m_headings)
        out.append(label->text());
    return out;
}

// Searches only the rows recorded in m_rows, which are those connected to a click; plain rows such
// as facts or the address notice are not found. The first row with exactly this text wins, and the
// result is null when there is none.
QAbstractButton *EventCardContent::linkRow(const QString &text) const
{
    for (QAbstractButton *row : m_rows) {
        if (row->text() == text) return row;
    }
    return nullptr;
}

// Finds a value by the "factLabel" property that addFactsCompact sets on it. The full card records
// no fact values, so there the result is null.
QLabel *EventCardContent::factValue(const QString &label) const
{
    for (QLabel *value : m_factValues) {
        if (value->property("factLabel").toString() == label) return value;
    }
    return nullptr;
}

// Makes the heading and records it for headings(), but does not place it: the caller must add it
// to a layout.
QLabel *EventCardContent::addHeading(const QString &text, bool compact)
{
    QLabel *label =
        compact
            ? CardPlate::label(text, Theme::font(Theme::TextStyle::body, QFont::DemiBold), Theme::ink(), this)
            : CardPlate::label(text, Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold),
                               Theme::ink2(), this);
    label->setAccessibleName(text);
    m_headings.append(label);
    return label;
}

// Sections call this only once they know they have something to show, otherwise a line would be
// left with nothing beneath it.
void EventCardContent::addRule()
{
    m_column->addWidget(new Hairline(this));
}

// The full card ---------------------------------------------------------------------------------------

void EventCardContent::buildFull()
{
    m_column->setContentsMargins(16, 12, 16, 20);
    m_column->setSpacing(14);
    const Occurrence &o = m_model.occurrence();
    m_header = new CardHeader({QColor::fromRgb(o.colorHex), m_model.calName(), m_model.accountName(), o.title,
                               m_model.when(), m_model.zoneNote(), m_model.chipAnswer()},
                              false, this);
    m_column->addWidget(m_header);
    addActionsFull();
    addCopies(12, 12);
    addDetailsFull();
    addZones();
    addGuestsFull();
    addOrigin();
    addNotes();
    // Takes up spare height at the bottom, so the sections stay together at the top when the card
    // is taller than its content.
    m_column->addStretch(1);
}

void EventCardContent::addActionsFull()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    for (const EventDetailModel::PrimaryAction &action : m_model.quickActions()) {
        auto *button = new CardActionButton(action.title, action.symbol, true, this);
        button->setEnabled(!action.disabled);
        connect(button, &QAbstractButton::clicked, this, cardContentCounted(action.run));
        m_actions.append(button);
        // The actions and the More column share the same stretch of 1, so they divide the width of
        // the row evenly as far as their minimum sizes allow.
        row->addWidget(button, 1);
    }
    auto *more = new QWidget(this);
    auto *moreColumn = new QVBoxLayout(more);
    moreColumn->setContentsMargins(0, 0, 0, 0);
    // Uses the action button's own caption gap, so the spacing between menu and caption follows
    // the same constant.
    moreColumn->setSpacing(CardActionButton::captionGap);
    if (m_host.moreMenu) moreColumn->addWidget(m_host.moreMenu(more), 0, Qt::AlignHCenter);
    QLabel *caption = CardPlate::label(
        QStringLiteral("More"), Theme::font(Theme::TextStyle::caption, QFont::Medium), Theme::ink2(), more);
    moreColumn->addWidget(caption, 0, Qt::AlignHCenter);
    row->addWidget(more, 1);
    m_column->addLayout(row);
}

// Adds one plate for each other copy of the event; both forms of the card use it with their own
// corner radius and side padding. A copy on "Work" with detail "Room 2" reads "Also on Work: Room
// 2", and without a detail just "Also on Work".
void EventCardContent::addCopies(int radius, int pad)
{
    for (const CardCopy &copy : m_model.alsoOn()) {
        auto *plate = new CardPlate(radius, m_model.compact(), this);
        auto *h = new QHBoxLayout(plate);
        h->setContentsMargins(pad, 0, pad, 0);
        QString text = QStringLiteral("Also on ") + copy.calendar;
        if (!copy.detail.isEmpty()) text += QStringLiteral(": ") + copy.detail;
        auto *button =
            new CardRowButton(QStringLiteral("square.on.square"), text, std::nullopt, false, plate);
        button->setAccessibleName(QStringLiteral("Also on ") + copy.calendar + QStringLiteral(". ") +
                                  copy.detail + QStringLiteral(". Opens that copy."));
        // The copy is captured by value because the click comes after the loop variable is gone.
        connect(button, &QAbstractButton::clicked, this, [this, copy] {
            if (m_host.openCopy) m_host.openCopy(copy);
        });
        m_rows.append(button);
        h->addWidget(button);
        m_column->addWidget(plate);
    }
}

void EventCardContent::addDetailsFull()
{
    auto *details = new QVBoxLayout;
    details->setContentsMargins(4, 0, 4, 0);
    details->setSpacing(0);
    if (const std::optional<QString> place = m_model.place(); place && !place->isEmpty()) {
        // A virtual place has no spot on a map, so its row cannot be clicked and gets none of the
        // address extras that a physical place gets.
        if (EventKinds::isVirtualPlace(*place)) {
            auto *row = new CardRowButton(QStringLiteral("globe"), *place, std::nullopt, false, this);
            row->setClickable(false);
            details->addWidget(row);
        } else {
            auto *row =
                new CardRowButton(QStringLiteral("mappin.and.ellipse"), *place, std::nullopt, true, this);
            connect(row, &QAbstractButton::clicked, this,
                    [text = *place] { EventDetailModel::openMaps(text); });
            m_rows.append(row);
            details->addWidget(row);
            addPlaceExtras(details, *place);
        }
    }
    const bool guests = !m_model.cardGuests().isEmpty();
    for (const EventFacts::Fact &fact : m_model.cardFacts(true, guests)) {
        const QString line = CardRows::factLine(fact);
        auto *row = new CardRowButton(CardRows::factSymbol(fact.label), line, std::nullopt, false, this);
        row->setClickable(false);
        // Here the recorded text is the line as shown; the compact card records label and value
        // joined by a bar instead.
        m_factTexts.append(line);
        details->addWidget(row);
    }
    if (const std::optional<QUrl> call = m_model.callLink()) {
        const QString host = call->host(QUrl::FullyEncoded);
        auto *row = new CardRowButton(QStringLiteral("video"),
                                      QStringLiteral("Join \u00B7 ") + cardContentHostOrWhole(*call),
                                      std::nullopt, true, this);
        row->setAccessibleName(QStringLiteral("Join the call, ") + host);
        // The link is copied into the handler, since the local optional ends with this method
        // while the row lives on.
        connect(row, &QAbstractButton::clicked, this, [url = *call] { EventDetailModel::open(url); });
        m_rows.append(row);
        details->addWidget(row);
    }
    if (const std::optional<QUrl> web = m_model.webLink()) {
        const QString host = web->host(QUrl::FullyEncoded);
        auto *row =
            new CardRowButton(QStringLiteral("link"), cardContentHostOrWhole(*web), std::nullopt, true, this);
        row->setAccessibleName(QStringLiteral("Open link, ") + host);
        connect(row, &QAbstractButton::clicked, this, [url = *web] { EventDetailModel::open(url); });
        m_rows.append(row);
        details->addWidget(row);
    }
    // Until it is added to the column this layout has no owner, so an unused one has to be deleted
    // by hand.
    if (details->count() > 0)
        m_column->addLayout(details);
    else
        delete details;
}

// Adds what belongs under a physical place: an address row, a notice and a map, each only if there
// is one. The full card passes its details layout and the compact card the main column, so the
// extras land wherever `into` points.
void EventCardContent::addPlaceExtras(QBoxLayout *into, const QString &place)
{
    if (place.isEmpty()) return;
    // A null result means there is no address row to show.
    if (QWidget *row = CardAddressRow::make(m_model, {m_host.useAddress, m_host.undoAddress}, this))
        into->addWidget(row);
    if (const std::optional<QString> &notice = m_model.addressNotice()) {
        auto *row = new CardRowButton(QStringLiteral("info.circle"), *notice, std::nullopt, false, this);
        row->setClickable(false);
        into->addWidget(row);
    }
    if (m_host.placeMap) into->addWidget(m_host.placeMap(this, place));
}

void EventCardContent::addZones()
{
    // The test comes before the rule, so a compact card without zones gets no stray line.
    // addOrigin and addNotes keep the same order.
    if (!m_model.showZones()) return;
    if (m_model.compact()) addRule();
    m_zones = new ZonesCard(m_model.zoneRows(), m_host.hideZones, m_host.addZone, m_host.removeZone,
                            int(m_model.extras().size()), this);
    m_column->addWidget(m_zones);
}

// Adds a summary row that opens and closes the guest list, then one row for each guest, but only
// while the model says the list is open. While it is closed, m_guestNames receives nothing from
// here.
void EventCardContent::addGuestsFull()
{
    const QList<CardGuest> guests = m_model.cardGuests();
    if (guests.isEmpty()) return;
    const std::optional<QString> organizer = m_model.organizerName();
    auto *block = new QVBoxLayout;
    block->setSpacing(4);
    auto *summary = new GuestSummaryRow(
        organizer ? std::optional<QString>(QStringLiteral("Invited by ") + *organizer) : std::nullopt, guests,
        m_model.guestSummary(), m_model.guestsOpen(), this);
    // The flag is read when the click happens, not when the row is built, so each press flips the
    // state the model holds at that moment.
    connect(summary, &QAbstractButton::clicked, this,
            [this] { m_model.setGuestsOpen(!m_model.guestsOpen()); });
    m_guestsToggle = summary;
    block->addWidget(summary);
    if (m_model.guestsOpen()) {
        for (const CardGuest &guest : guests) {
            auto *row = new QWidget(this);
            row->setMinimumHeight(28);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 2, 0, 2);
            h->setSpacing(10);
            // The frame of 20 is wider than the symbol's 16, so names start at the same x
            // whichever icon is drawn.
            h->addWidget(new DetailSymbol(guest.icon(), 16, guest.tint(), 20, row));
            h->addWidget(
                CardPlate::label(guest.name, Theme::font(Theme::TextStyle::subheadline), Theme::ink(), row));
            if (guest.organizer)
                h->addWidget(CardPlate::label(QStringLiteral("organizer"),
                                              Theme::font(Theme::TextStyle::caption), Theme::muted(), row));
            h->addStretch(1);
            h->addWidget(CardPlate::label(
                guest.word(), Theme::font(Theme::TextStyle::caption, QFont::DemiBold), Theme::muted(), row));
            // The row is read out as one phrase, such as "Ann, organizer". An empty answer word is
            // left out so that the phrase does not end in a stray comma.
            QStringList spoken{guest.name};
            if (guest.organizer) spoken.append(QStringLiteral("organizer"));
            if (!guest.word().isEmpty()) spoken.append(guest.word());
            row->setAccessibleName(spoken.join(QStringLiteral(", ")));
            m_guestNames.append(guest.name);
            block->addWidget(row);
        }
    }
    m_column->addLayout(block);
}

void EventCardContent::addOrigin()
{
    const QList<EventDetailModel::OriginLine> lines = m_model.originLines();
    if (lines.isEmpty()) return;
    if (m_model.compact()) addRule();
    auto *block = new QVBoxLayout;
    block->setSpacing(m_model.compact() ? 2 : 4);
    block->addWidget(addHeading(QString::fromLatin1(originHeading), m_model.compact()));
    for (const EventDetailModel::OriginLine &line : lines) {
        // The full card marks a link through this last flag. The compact card leaves it off and
        // colours the title with the accent ink instead.
        auto *row = new CardRowButton(line.symbol, line.text, std::nullopt,
                                      bool(line.url) && !m_model.compact(), this);
        if (line.url) {
            row->setAccessibleName(line.text + QStringLiteral(", opens a link"));
            if (m_model.compact()) InvitePaint::tint(row->titleLabel(), Theme::accentInk());
            connect(row, &QAbstractButton::clicked, this, [url = *line.url] { EventDetailModel::open(url); });
            m_rows.append(row);
        } else {
            // A line without a URL is plain information: it takes no clicks and is not recorded in
            // m_rows.
            row->setClickable(false);
        }
        block->addWidget(row);
    }
    m_column->addLayout(block);
}

void EventCardContent::addNotes()
{
    const QString notes = m_model.trimmedNotes();
    if (notes.isEmpty()) return;
    if (m_model.compact()) addRule();
    auto *block = new QVBoxLayout;
    block->setSpacing(m_model.compact() ? 4 : 6);
    block->addWidget(addHeading(QString::fromLatin1(notesHeading), m_model.compact()));
    m_notes = CardPlate::label(notes, Theme::font(Theme::TextStyle::subheadline), Theme::ink(), this);
    m_notes->setWordWrap(true);
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Folding is only a height limit on a label that holds the whole text, so notes shorter than
    // the limit look the same either way.
    if (!m_model.notesOpen())
        m_notes->setMaximumHeight(m_notes->fontMetrics().lineSpacing() * EventDetailModel::notesFoldedLines);
    block->addWidget(m_notes);
    // The toggle depends on notesFold(), not on the present state, so it is there in both states
    // to open the notes and to close them again.
    if (m_model.notesFold()) {
        QPushButton *toggle = cardContentTextButton(
            m_model.notesOpen() ? QStringLiteral("Show less") : QStringLiteral("Show all"),
            Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold), this);
        connect(toggle, &QPushButton::clicked, this, [this] { m_model.setNotesOpen(!m_model.notesOpen()); });
        m_notesToggle = toggle;
        block->addWidget(toggle);
    }
    m_column->addLayout(block);
}

// The compact card ------------------------------------------------------------------------------------

void EventCardContent::buildCompact()
{
    m_column->setContentsMargins(16, 12, 16, 14);
    m_column->setSpacing(12);
    // With side margins of 16, the fixed width of 352 leaves 320 for the content.
    setFixedWidth(CompactCard::width);
    const Occurrence &o = m_model.occurrence();
    m_header = new CardHeader({QColor::fromRgb(o.colorHex), m_model.calName(), m_model.accountName(), o.title,
                               QString(), std::nullopt, m_model.chipAnswer()},
                              true, this);
    m_column->addWidget(m_header);
    addActionsCompact();
    addCopies(10, 10);
    addFactsCompact();
    // The place itself gets no row here; only the extras are added. An empty place that gets this
    // far is turned away by addPlaceExtras.
    if (const std::optional<QString> place = m_model.place(); place && !EventKinds::isVirtualPlace(*place)) {
        addPlaceExtras(m_column, *place);
    }
    // The test sits here because addGuestsCompact has none of its own, and because the rule must
    // not be drawn without a block below it.
    if (!m_model.cardGuests().isEmpty()) {
        addRule();
        addGuestsCompact();
    }
    addZones();
    addOrigin();
    addNotes();
}

// Lays out the row of buttons, with a wide lead button when the first action qualifies. Only the
// first is considered, so "Directions" in second place stays an ordinary button. For "Join"
// followed by one other action and a Zoom link, the row reads "Join Zoom", then the other action,
// then the menu if the host supplies one.
void EventCardContent::addActionsCompact()
{
    const QList<EventDetailModel::PrimaryAction> actions = m_model.quickActions();
    std::optional<EventDetailModel::PrimaryAction> lead;
    if (!actions.isEmpty() && CompactCard::leads(actions.constFirst().title)) lead = actions.constFirst();
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    if (lead) {
        auto *button =
            new CardLeadButton(CompactCard::leadTitle(lead->title, m_model.callLink()), lead->symbol, this);
        button->setEnabled(!lead->disabled);
        connect(button, &QAbstractButton::clicked, this, cardContentCounted(lead->run));
        m_actions.append(button);
        row->addWidget(button, 1);
    }
    for (const EventDetailModel::PrimaryAction &action : actions) {
        // The lead is skipped by its title as the model gives it, not by the reworded one on the
        // button. Titles therefore have to be distinct, since a second action with the lead's
        // title would be left out as well.
        if (lead && action.title == lead->title) continue;
        auto *button = new CardActionButton(action.title, action.symbol, false, this);
        button->setEnabled(!action.disabled);
        connect(button, &QAbstractButton::clicked, this, cardContentCounted(action.run));
        m_actions.append(button);
        row->addWidget(button);
    }
    if (m_host.moreMenu) {
        QWidget *menu = m_host.moreMenu(this);
        menu->setToolTip(QStringLiteral("More"));
        row->addWidget(menu);
    }
    // A lead button already takes the free width through its stretch. Without one, this stretch
    // keeps the buttons at the left.
    if (!lead) row->addStretch(1);
    m_column->addLayout(row);
}

// Lays the facts out as two columns, labels right-aligned against their values. Of the 320
// available, 66 go to the label and 10 to the gap, leaving 244 for a value to wrap in.
void EventCardContent::addFactsCompact()
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(7);
    grid->setColumnMinimumWidth(0, CompactCard::labelWidth);
    grid->setColumnStretch(1, 1);
    int r = 0;
    for (const EventDetailModel::CompactFact &fact : m_model.compactFactRows()) {
        QLabel *label =
            CardPlate::label(fact.label, Theme::font(Theme::TextStyle::body), Theme::ink2(), this);
        label->setFixedWidth(CompactCard::labelWidth);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        auto *value = new QLabel(this);
        value->setFont(Theme::font(Theme::TextStyle::body));
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // This property is the key that factValue() searches by.
        value->setProperty("factLabel", fact.label);
        if (fact.action) {
            // The markup needs a literal colour, so the role is resolved to its hex name first.
            const QString ink = Theme::accentInk().resolve(this).name();
            value->setTextFormat(Qt::RichText);
            // Escaping comes before the line breaks are turned into tags, or those tags would be
            // escaped too. Passing both texts to one arg() call fills them in a single pass, so a
            // "%1" inside the value stays as it is. The address "open" is only there to make the
            // text a link.
            value->setText(
                QStringLiteral("<a href=\"open\" style=\"color:%1; text-decoration:none\">%2</a>")
                    .arg(ink, fact.value.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
            value->setCursor(Qt::PointingHandCursor);
            value->setAccessibleName(fact.label + QStringLiteral(": ") + fact.value +
                                     QStringLiteral(". Opens it."));
            // The link's address is ignored and the fact's own action runs. It needs no test here,
            // since this branch is taken only when the action is set.
            connect(value, &QLabel::linkActivated, this, [run = fact.action](const QString &) { run(); });
        } else {
            // Plain text is set explicitly, because a label otherwise guesses the format and could
            // read a value containing tags as markup.
            value->setTextFormat(Qt::PlainText);
            value->setText(fact.value);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            value->setAccessibleName(fact.label + QStringLiteral(": ") + fact.value);
            InvitePaint::tint(value, Theme::ink());
        }
        // A long address is held to three lines, for example 60 high at a line spacing of 20, and
        // the tooltip carries the full text.
        if (fact.label == QLatin1String("where")) {
            value->setToolTip(fact.value);
            value->setMaximumHeight(value->fontMetrics().lineSpacing() * 3);
        }
        m_factTexts.append(fact.label + QLatin1Char('|') + fact.value);
        m_factValues.append(value);
        grid->addWidget(label, r, 0);
        grid->addWidget(value, r, 1);
        ++r;
    }
    m_column->addLayout(grid);
}

// Adds the heading, the summary and the guests, and expects the list not to be empty. A short list
// is shown whole; a longer one is cut to a preview until the model says it is open.
void EventCardContent::addGuestsCompact()
{
    const QList<CardGuest> guests = m_model.cardGuests();
    const std::optional<QString> organizer = m_model.organizerName();
    auto *block = new QVBoxLayout;
    block->setSpacing(2);
    block->addWidget(
        addHeading(organizer ? QStringLiteral("Invited by ") + *organizer : QStringLiteral("Guests"), true));
    QLabel *summary = CardPlate::label(m_model.guestSummary(), Theme::font(Theme::TextStyle::subheadline),
                                       Theme::ink2(), this);
    summary->setWordWrap(true);
    block->addWidget(summary);
    block->addSpacing(2);
    // With a preview of 6, six guests all show and need no toggle. Nine show six rows and "Show
    // all 9", or once opened nine rows and "Show fewer".
    const bool all = m_model.guestsOpen() || guests.size() <= CompactCard::guestPreview;
    const qsizetype shown = all ? guests.size() : CompactCard::guestPreview;
    for (qsizetype i = 0; i < shown; ++i) {
        const CardGuest &guest = guests.at(i);
        auto *row = new QWidget(this);
        row->setMinimumHeight(24);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(new DetailSymbol(guest.icon(), 15, guest.tint(), 18, row));
        QLabel *name = CardPlate::label(guest.name, Theme::font(Theme::TextStyle::body), Theme::ink(), row);
        name->setMinimumWidth(40);
        // The Ignored policy lets a long name be squeezed rather than push the row past the card's
        // fixed width.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The cap at the text's natural width keeps a short name from stretching, so "organizer"
        // stays right beside it. It must follow the text and font, which decide the size hint.
        name->setMaximumWidth(name->sizeHint().width());
        h->addWidget(name, 1);
        if (guest.organizer)
            h->addWidget(CardPlate::label(QStringLiteral("organizer"),
                                          Theme::font(Theme::TextStyle::subheadline), Theme::ink2(), row));
        h->addStretch(0);
        h->addSpacing(4);
        h->addWidget(CardPlate::label(guest.word(), Theme::font(Theme::TextStyle::subheadline, QFont::Medium),
                                      Theme::ink2(), row));
        m_guestNames.append(guest.name);
        block->addWidget(row);
    }
    // This tests the number of guests and not the open flag, so an opened list keeps the button
    // that closes it.
    if (guests.size() > CompactCard::guestPreview) {
        QPushButton *toggle = cardContentTextButton(
            m_model.guestsOpen() ? QStringLiteral("Show fewer")
                                 : QStringLiteral("Show all ") + QString::number(guests.size()),
            Theme::font(Theme::TextStyle::body, QFont::DemiBold), this);
        connect(toggle, &QPushButton::clicked, this,
                [this] { m_model.setGuestsOpen(!m_model.guestsOpen()); });
        m_guestsToggle = toggle;
        block->addWidget(toggle);
    }
    m_column->addLayout(block);
}

} // namespace tessel::calendar
