/*
 * Shows the calendars grouped by account, each with a check box that shows or hides it. The store
 * holds the truth: a click writes a new hidden set to it, and its signals bring the page up to
 * date, `rebuild` when the calendars change and `refreshState` when only the hidden set does.
 * Colours and fonts are applied separately by `restyle`, which finds widgets by object name and by
 * the properties set on them while building. The page's paint event checks whether the theme or
 * dark mode has changed and restyles then.
 */
#include "calendar/settings/CalendarsView.h"

#include "calendar/look/CalendarColors.h"
#include "calendar/look/EventSkin.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/look/ThemedShape.h"
#include "calendar/model/CalendarSource.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QCollator>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessel::calendar {

namespace {

constexpr int calendarsViewSpacing = 24;
constexpr int calendarsSectionSpacing = 8;
constexpr int calendarsRowHeight = 48;
constexpr int calendarsDotSize = 14;
constexpr const char *calendarsRoleProperty = "tesselRole";
constexpr const char *calendarsIdProperty = "calendarId";
constexpr const char *calendarsColorProperty = "calendarColor";

// A role without a colour of its own falls back to the main ink, which is how the "ink" role of
// the calendar names resolves.
DynamicColor calendarsRoleColor(const QString &role)
{
    if (role == QLatin1String("ink2")) return Theme::ink2();
    if (role == QLatin1String("accent")) return Theme::accent();
    if (role == QLatin1String("muted")) return Theme::muted();
    return Theme::ink();
}

QLabel *calendarsLabel(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Calendar and account names come from outside the program; as plain text, a name such as
    // "<b>Team</b>" shows as written and is not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setProperty(calendarsRoleProperty, role);
    return label;
}

QFont calendarsFont(qreal delta, QFont::Weight weight)
{
    QFont font = QFont();
    // The size is relative to the application's font and never below 6 points: a delta of -2 on a
    // 7 point font gives 6, not 5.
    font.setPointSizeF(qMax<qreal>(6, font.pointSizeF() + delta));
    font.setWeight(weight);
    return font;
}

QPixmap calendarsLockPixmap(const QColor &color, int size, qreal ratio)
{
    QPixmap pixmap = QIcon(QStringLiteral(":/icons/lock.svg")).pixmap(QSize(size, size), ratio);
    // A painter cannot draw on a null pixmap, so a missing icon is handed back as it is.
    if (pixmap.isNull()) return pixmap;
    QPainter painter(&pixmap);
    // Source-in keeps the icon's transparency and replaces its colour, so the filled rectangle
    // comes out in the shape of the lock.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

// A shown calendar's box is filled with its colour; a hidden one's is empty, edged in that colour.
void calendarsTint(QCheckBox *toggle, bool dark)
{
    const quint32 colour = toggle->property(calendarsColorProperty).toUInt();
    QPalette p = toggle->palette();
    // The fill depends on the checked state at the time of the call, so the tint has to be applied
    // again after each change of that state.
    p.setColor(QPalette::Base, toggle->isChecked() ? Platform::rgb(colour) : Theme::card().resolve(dark));
    p.setColor(QPalette::Text, Platform::rgb(EventSkin::blackOn(colour) ? EventSkin::darkText : 0xFFFFFF));
    // The box's edge is drawn a shade darker than the window colour: lighten so the edge reads as the
    // calendar's colour on light and dark cards alike.
    p.setColor(QPalette::Window, Platform::rgb(colour).lighter(dark ? 200 : 140));
    p.setColor(QPalette::Highlight, Platform::rgb(colour));
    p.setColor(QPalette::Dark, Platform::rgb(colour));
    p.setColor(QPalette::Shadow, Platform::rgb(colour));
    toggle->setPalette(p);
}

} // namespace

CalendarsView::CalendarsView(CalendarSource *store, QWidget *parent) : QScrollArea(parent), m_store(store)
{
    setWindowTitle(QStringLiteral("Calendars"));
    setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width, so long names wrap inside it; with the horizontal bar
    // off, wider content could not be scrolled to.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("calendarsPage"));
    // The filter paints the page's background and notices a changed look; see `eventFilter`.
    m_page->installEventFilter(this);
    auto *outer = new QHBoxLayout(m_page);
    outer->setContentsMargins(20, 16, 20, 16);
    auto *column = new QWidget(m_page);
    column->setMaximumWidth(maxColumnWidth);
    outer->addStretch(1);
    // Against side stretches of 1 the column takes nearly all the width until it reaches its
    // maximum; what is left over is then shared by the two sides and centres it.
    outer->addWidget(column, 100);
    outer->addStretch(1);

    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(calendarsViewSpacing);

    auto *header = new QHBoxLayout;
    m_count = calendarsLabel(QString(), QStringLiteral("ink2"), column);
    m_count->setObjectName(QStringLiteral("countLabel"));
    m_button = new QPushButton(column);
    m_button->setObjectName(QStringLiteral("showHideButton"));
    m_button->setMinimumHeight(44);
    m_button->setFlat(true);
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QPushButton::clicked, this, &CalendarsView::toggleAll);
    header->addWidget(m_count, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_button, 0, Qt::AlignVCenter);
    columnLayout->addLayout(header);

    // The account sections get a layout of their own, so `rebuild` can empty it without touching
    // the header above or the footnote below.
    m_sections = new QVBoxLayout;
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(calendarsViewSpacing);
    columnLayout->addLayout(m_sections);

    m_footnote = calendarsLabel(QString::fromUtf8(footnote), QStringLiteral("muted"), column);
    m_footnote->setObjectName(QStringLiteral("footnote"));
    m_footnote->setWordWrap(true);
    m_footnote->setContentsMargins(4, 0, 4, 0);
    columnLayout->addWidget(m_footnote);
    columnLayout->addStretch(1);

    setWidget(m_page);

    // Without a store the page still builds: it has no sections and reads "0 of 0 shown".
    if (m_store) {
        connect(m_store, &CalendarSource::calendarsChanged, this, &CalendarsView::rebuild);
        connect(m_store, &CalendarSource::hiddenChanged, this, &CalendarsView::refreshState);
    }
    rebuild();
}

QString CalendarsView::countText() const
{
    const qsizetype shown = m_store ? m_store->visibleCalendars().size() : 0;
    const qsizetype all = m_store ? m_store->calendars().size() : 0;
    return QStringLiteral("%1 of %2 shown").arg(shown).arg(all);
}

// The title is also the state `toggleAll` acts on, so the button does what it says. One hidden
// calendar among many is enough for "Show all"; "Hide all" appears only when none is hidden.
QString CalendarsView::buttonTitle() const
{
    QSet<QString> ids;
    if (m_store) {
        for (const CalendarRef &calendar : m_store->calendars())
            ids.insert(calendar.id);
    }
    // Hidden ids of calendars that no longer exist are not a reason to offer "Show all".
    const bool anyHidden = m_store && QSet<QString>(m_store->hidden()).intersects(ids);
    return anyHidden ? QStringLiteral("Show all") : QStringLiteral("Hide all");
}

QStringList CalendarsView::sectionTitles() const
{
    QStringList titles;
    for (QLabel *label : m_page->findChildren<QLabel *>(QStringLiteral("sectionTitle")))
        titles.append(label->text());
    return titles;
}

void CalendarsView::toggleAll()
{
    Usage::record(QStringLiteral("calendars.toggle"));
    if (!m_store) return;
    if (buttonTitle() == QLatin1String("Show all")) {
        // The empty set also forgets hidden ids of calendars that are gone, while hiding all below
        // replaces the set with the ids of the present calendars.
        m_store->setHidden({});
        return;
    }
    QSet<QString> all;
    for (const CalendarRef &calendar : m_store->calendars())
        all.insert(calendar.id);
    m_store->setHidden(all);
}

void CalendarsView::setShown(const QString &calendarId, bool shown)
{
    Usage::record(QStringLiteral("calendars.toggle"));
    if (!m_store) return;
    // The stored set is copied and a single id changed, so the other calendars, including ids no
    // longer listed, keep their state.
    QSet<QString> hidden = m_store->hidden();
    if (shown)
        hidden.remove(calendarId);
    else
        hidden.insert(calendarId);
    m_store->setHidden(hidden);
}

// Throws the sections away and builds them anew from the store, then styles them and sets their
// check boxes. Only the section layout is emptied; the header and footnote live on.
void CalendarsView::rebuild()
{
    while (QLayoutItem *item = m_sections->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Detaching takes the old section out of the page at once, so the searches by object
            // name in `restyle` and `refreshState` below find new rows only. The deletion itself
            // waits for the event loop, so a widget still handling an event is not destroyed under
            // it.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // `takeAt` hands over the layout item, which does not own its widget, so the two are freed
        // separately.
        delete item;
    }

    const QList<CalendarRef> calendars = m_store ? m_store->calendars() : QList<CalendarRef>();
    // Accounts in the locale's order; equal titles share a section; calendars keep the store's order.
    QStringList accounts;
    for (const CalendarRef &calendar : calendars) {
        const QString account =
            calendar.sourceTitle.isEmpty() ? QString::fromLatin1(otherAccount) : calendar.sourceTitle;
        if (!accounts.contains(account)) accounts.append(account);
    }
    QCollator collator;
    // Letters first, then case: the C locale's collator would otherwise put "work" after "Zeta".
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Titles that differ only in case, such as "Work" and "work", remain two sections; the
    // collator calls them equal, and the stable sort keeps them in the order they first appeared.
    std::stable_sort(accounts.begin(), accounts.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });

    for (const QString &account : accounts) {
        auto *section = new QWidget;
        section->setObjectName(QStringLiteral("section"));
        auto *sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(0, 0, 0, 0);
        sectionLayout->setSpacing(calendarsSectionSpacing);

        // Upper case is for display alone; the rows below are matched against the account's
        // unchanged title.
        QLabel *title = calendarsLabel(account.toUpper(), QStringLiteral("accent"), section);
        title->setObjectName(QStringLiteral("sectionTitle"));
        title->setContentsMargins(4, 0, 4, 0);
        title->setAccessibleDescription(QStringLiteral("heading"));
        QFont titleFont = calendarsFont(-1, QFont::DemiBold);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
        // `restyle` does not set this label's font, only its colour, so the font chosen here stays
        // until the next rebuild.
        title->setFont(titleFont);
        sectionLayout->addWidget(title);

        auto *card = new ThemedShape([] { return Theme::card(); }, section);
        card->setObjectName(QStringLiteral("card"));
        card->setRadius(Theme::radius);
        card->setBorder([] { return Theme::line(); }, 1);
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(16, 0, 16, 0);
        cardLayout->setSpacing(0);

        bool first = true;
        for (const CalendarRef &calendar : calendars) {
            // The fallback name has to be the same as in the pass that gathered the accounts, or a
            // calendar without an account title would match no section and vanish from the page.
            const QString rowAccount =
                calendar.sourceTitle.isEmpty() ? QString::fromLatin1(otherAccount) : calendar.sourceTitle;
            if (rowAccount != account) continue;
            // The line goes before each row but the first, so a card of 3 calendars has 2
            // separators and none at its edges.
            if (!first) {
                auto *separator = new ThemedShape([] { return Theme::line(); }, card);
                separator->setObjectName(QStringLiteral("separator"));
                separator->setFixedHeight(1);
                cardLayout->addWidget(separator);
            }
            first = false;

            const quint32 colour = CalendarColors::hex(&calendar);
            auto *row = new QWidget(card);
            row->setObjectName(QStringLiteral("calendarRow"));
            // `refreshState` reads this id back to look the row up in the hidden set.
            row->setProperty(calendarsIdProperty, calendar.id);
            row->setMinimumHeight(calendarsRowHeight);
            // The filter makes the whole row a click target, not just the check box at its end.
            row->installEventFilter(this);
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 6, 0, 6);
            rowLayout->setSpacing(10);

            auto *dot = new ThemedShape([colour] { return Platform::dynamic(colour, colour); }, row);
            dot->setObjectName(QStringLiteral("dot"));
            dot->setRadius(-1);
            dot->setFixedSize(calendarsDotSize, calendarsDotSize);
            rowLayout->addWidget(dot, 0, Qt::AlignVCenter);

            QLabel *name = calendarsLabel(calendar.title, QStringLiteral("ink"), row);
            name->setObjectName(QStringLiteral("calendarTitle"));
            name->setWordWrap(true);
            // Room for two lines of text and 2 pixels more; a longer name is cut off there and
            // does not stretch the row.
            name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
            rowLayout->addWidget(name, 1, Qt::AlignVCenter);

            if (calendar.readOnly) {
                // The label stays empty here: `restyle` finds it by its object name and draws the
                // icon in the current colour.
                auto *lock = new QLabel(row);
                lock->setObjectName(QStringLiteral("lock"));
                lock->setAccessibleName(QStringLiteral("Read only"));
                lock->setToolTip(QStringLiteral("Read only"));
                lock->setProperty(calendarsRoleProperty, QStringLiteral("muted"));
                rowLayout->addWidget(lock, 0, Qt::AlignVCenter);
            }

            auto *toggle = new QCheckBox(row);
            toggle->setObjectName(QStringLiteral("toggle"));
            // The check box has no text of its own, so a screen reader needs the calendar's name
            // here.
            toggle->setAccessibleName(calendar.title);
            toggle->setProperty(calendarsColorProperty, colour);
            const QString id = calendar.id;
            // `clicked` comes from a user's click or from `click()`, not from `setChecked`, so
            // `refreshState` can set the boxes without writing back to the store. The id is
            // captured by value because the list it comes from ends with this method.
            connect(toggle, &QCheckBox::clicked, this, [this, id](bool checked) { setShown(id, checked); });
            rowLayout->addWidget(toggle, 0, Qt::AlignVCenter);

            cardLayout->addWidget(row);
        }
        sectionLayout->addWidget(card);
        m_sections->addWidget(section);
    }
    m_styled = false;
    // The order matters: `restyle` records whether the look is dark, and `refreshState` tints the
    // boxes by that record once it has set their checked state.
    restyle();
    refreshState();
}

// Brings the count, the button and each box in line with the store, without creating or removing
// rows.
void CalendarsView::refreshState()
{
    m_count->setText(countText());
    m_button->setText(buttonTitle());
    const QSet<QString> hidden = m_store ? m_store->hidden() : QSet<QString>();
    for (QWidget *row : m_page->findChildren<QWidget *>(QStringLiteral("calendarRow"))) {
        if (auto *toggle = row->findChild<QCheckBox *>(QStringLiteral("toggle"))) {
            toggle->setChecked(!hidden.contains(row->property(calendarsIdProperty).toString()));
            calendarsTint(toggle, m_styledDark);
        }
    }
}

void CalendarsView::restyle()
{
    // The stored theme has to be active before the colours below are resolved, as they come from
    // `Theme`.
    TesselTheme::activateStored();
    const bool dark = DynamicColor::isDark(palette());
    // The paint filter compares against these records; without them it would restyle at every
    // paint, and changing fonts and palettes asks for further paints.
    m_styledTheme = TesselTheme::activeId();
    m_styledDark = dark;
    m_styled = true;

    m_count->setFont(calendarsFont(-1, QFont::Normal));
    m_button->setFont(calendarsFont(-1, QFont::DemiBold));
    m_footnote->setFont(calendarsFont(-2, QFont::Normal));

    QPalette buttonPalette = m_button->palette();
    buttonPalette.setColor(QPalette::ButtonText, Theme::accent().resolve(dark));
    m_button->setPalette(buttonPalette);

    for (QLabel *label : m_page->findChildren<QLabel *>()) {
        const QString role = label->property(calendarsRoleProperty).toString();
        // Labels without a role keep the palette they have, so a new label needs the role property
        // to follow the theme.
        if (role.isEmpty()) continue;
        const QColor colour = calendarsRoleColor(role).resolve(dark);
        if (label->objectName() == QLatin1String("lock")) {
            const int side = QFontMetrics(calendarsFont(0, QFont::Normal)).height();
            // The icon is a picture with its colour drawn in, so a palette change cannot recolour
            // it; it is drawn again at the text's height and the screen's pixel ratio.
            label->setPixmap(calendarsLockPixmap(colour, side, devicePixelRatioF()));
            continue;
        }
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    }
    for (QCheckBox *toggle : m_page->findChildren<QCheckBox *>(QStringLiteral("toggle")))
        calendarsTint(toggle, dark);
}

void CalendarsView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    Usage::record(QStringLiteral("calendars.open"));
}

void CalendarsView::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // Only a repaint is asked for; the paint filter then decides whether dark mode has really
    // changed and a restyle is due.
    if (event->type() == QEvent::PaletteChange && m_page) m_page->update();
}

bool CalendarsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && event->type() == QEvent::Paint) {
        // Views follow the stored theme as they paint; restyle only when the look really changed.
        TesselTheme::activateStored();
        const bool dark = DynamicColor::isDark(palette());
        if (!m_styled || m_styledTheme != TesselTheme::activeId() || m_styledDark != dark) restyle();
        QPainter painter(m_page);
        painter.fillRect(m_page->rect(), Theme::ground().resolve(dark));
        // The page's own paint is replaced by this fill; its child widgets get paint events of
        // their own and still draw.
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched->objectName() == QLatin1String("calendarRow"))
        return true; // the release toggles
    if (event->type() == QEvent::MouseButtonRelease &&
        watched->objectName() == QLatin1String("calendarRow")) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *row = static_cast<QWidget *>(watched);
        // A press dragged off the row and released elsewhere toggles nothing, as with an ordinary
        // button.
        if (mouse->button() == Qt::LeftButton && row->rect().contains(mouse->position().toPoint())) {
            // `click()` flips the box and emits `clicked`, so a click on the row takes the same
            // path through `setShown` as one on the box itself.
            if (auto *toggle = row->findChild<QCheckBox *>(QStringLiteral("toggle"))) toggle->click();
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace tessel::calendar
