/*
 * Builds the settings page that lists calendars by account and lets the user add, subscribe to,
 * import, colour and hide them. reload() copies the stored calendars, hidden ids, feeds and sets
 * into members, and rebuild() makes a fresh set of cards from them. Requests to open links, choose
 * files or hand files on go through the replaceable hooks in desktop(). The typed link, its note
 * and the pending flag are members because each rebuild replaces the field and button that show
 * them. A handler that changes what the cards show must therefore end in a reload or a scheduled
 * rebuild.
 */
#include "menubar/settings/CalendarsSettings.h"

#include "kits/diagnostics/Stats.h"
#include "menubar/kit/Card.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/Theme.h"
#include "menubar/kit/TintedSymbol.h"
#include "menubar/settings/Choice.h"
#include "menubar/settings/SettingsModel.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/DesktopApps.h"
#include "platform/Platform.h"
#include "platform/ServiceEndpoints.h"

#include <QCollator>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QShowEvent>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

namespace tessel::menubar {

namespace Prefs = calendar::TesselCalendarPrefs;

namespace {
constexpr int calendarsPickerWidth = 150;
constexpr int calendarsFieldWidth = 170;
constexpr int calendarsFieldHeight = 30;
constexpr int calendarsDot = 10;
constexpr int calendarsSyncSymbol = 18;

// Reports through done whether the desktop took the link. Other schemes answer before this
// returns, while webcal answers from the handler query, so a caller must have its own state ready
// before the call.
void calendarsOpenUrl(const QUrl &url, QObject *context, std::function<void(bool)> done)
{
    if (url.scheme() != QLatin1String("webcal")) {
        done(QDesktopServices::openUrl(url));
        return;
    }
    // Only a desktop that names a handler for calendar links takes them; xdg-open would otherwise
    // report success for an address nothing opens.
    DesktopApps::askDefaultHandler(QStringLiteral("x-scheme-handler/webcal"), context,
                                   [url, done = std::move(done)](const QString &handler) {
                                       // The && stops at an empty handler, so done gets false and
                                       // no open is attempted.
                                       done(!handler.isEmpty() && QDesktopServices::openUrl(url));
                                   });
}

// A cancelled dialog gives an empty list, which importFiles() takes as nothing to do.
QStringList calendarsChooseFiles(QWidget *parent)
{
    return QFileDialog::getOpenFileNames(parent, QStringLiteral("Import a file"), QString(),
                                         QStringLiteral("Calendar files (*.ics)"));
}

// Hands `files` to the desktop's calendar app `app`; nothing when it has none or it is this program.
void calendarsLaunch(const QString &app, const QStringList &files)
{
    // The name is matched anywhere in the id and in any case, so files meant for another program
    // don't come straight back to this one.
    if (app.isEmpty() || app.contains(QLatin1String("tessel"), Qt::CaseInsensitive)) return;
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gtk-launch"));
    if (!launcher.isEmpty()) {
        // gtk-launch is given the desktop file's name without its suffix. The suffix has 8
        // characters, so "calendar.desktop" becomes "calendar", while an id without it is chopped
        // by 0 and stays whole.
        QStringList arguments{app.chopped(app.endsWith(QLatin1String(".desktop")) ? 8 : 0)};
        arguments.append(files);
        // Detached, so the calendar app keeps running when this program quits. All the files go to
        // a single launch.
        QProcess::startDetached(launcher, arguments);
        return;
    }
    // Without gtk-launch the files are opened one at a time, and the desktop picks the program by
    // file type; app then plays no part in the choice.
    for (const QString &file : files)
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// The callback holds its own copy of files, because the handler's answer may come after the
// caller's list is gone.
void calendarsOpenFiles(const QStringList &files, QObject *context)
{
    // The desktop's calendar app for iCalendar files.
    DesktopApps::askDefaultHandler(QStringLiteral("text/calendar"), context,
                                   [files](const QString &app) { calendarsLaunch(app, files); });
}

// A 10-point dot of a calendar's colour.
QLabel *calendarsDotLabel(const QColor &colour)
{
    const qreal ratio = 2.0;
    // Drawn at double density: 10 logical units become a 20 by 20 pixmap. With the ratio set, the
    // painter still works in logical units, so the ellipse below is given as 10 by 10.
    QPixmap pixmap(QSize(calendarsDot, calendarsDot) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, calendarsDot, calendarsDot));
    // Painting must end before the label takes the pixmap, so that no painter is still active on
    // it.
    painter.end();
    // Made without a parent; the layout that later takes the label gives it one, and with it an
    // owner.
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("calendarDot"));
    label->setPixmap(pixmap);
    label->setFixedSize(calendarsDot, calendarsDot);
    return label;
}

// The filled-in account's mark: a cloud with a check in the accent ink.
QLabel *calendarsSyncMark(const QColor &tint)
{
    const qreal ratio = 2.0;
    // The same doubling as for the dot: 18 logical units give 36 by 36 pixels, and the symbol's
    // rectangle stays in logical units.
    QPixmap pixmap(QSize(calendarsSyncSymbol, calendarsSyncSymbol) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    TintedSymbol::draw(painter, QStringLiteral(":/icons/settings/checkmark.icloud.svg"),
                       QRectF(0, 0, calendarsSyncSymbol, calendarsSyncSymbol), calendarsSyncSymbol, tint);
    painter.end();
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("syncMark"));
    label->setPixmap(pixmap);
    label->setFixedSize(calendarsSyncSymbol, calendarsSyncSymbol);
    return label;
}

// Controls side by side, 8 apart, centred.
QWidget *calendarsPair(QWidget *first, QWidget *second)
{
    // Adding the controls to this layout makes holder their parent, so whoever takes holder owns
    // all three.
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(first, 0, Qt::AlignVCenter);
    row->addWidget(second, 0, Qt::AlignVCenter);
    return holder;
}

// A card's plain text for an empty state: 13 points in the secondary ink, 12 above and below.
QWidget *calendarsEmptyText(const QString &text)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 12, 0, 12);
    auto *label = new KitLabel(text, 13, QFont::Normal, &Theme::ink2);
    label->setObjectName(QStringLiteral("emptyText"));
    label->setWrapping(true);
    layout->addWidget(label);
    return holder;
}
} // namespace

// Returns the one shared set of hooks by reference, so assigning to it redirects later calls from
// all instances of the page, not just one.
CalendarsSettings::Desktop &CalendarsSettings::desktop()
{
    // The three functions follow the member order of Desktop: open a link, choose files, open the
    // chosen files. resetDesktop() has to list the same three.
    static Desktop hooks{calendarsOpenUrl, calendarsChooseFiles, calendarsOpenFiles};
    return hooks;
}

void CalendarsSettings::resetDesktop()
{
    desktop() = Desktop{calendarsOpenUrl, calendarsChooseFiles, calendarsOpenFiles};
}

CalendarsSettings::CalendarsSettings(SettingsModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_page(this, [this] { rebuild(); })
{
    setObjectName(QStringLiteral("CalendarsSettings"));
    // The import note is read only while the cards are built, so a change in the model has to lead
    // to a new build.
    connect(&m_model, &SettingsModel::importNoteChanged, this, [this] { m_page.schedule(); });
    // This first build uses the members as they start out; the stored calendars, sets and feeds
    // are read by reload() when the page is shown.
    rebuild();
}

void CalendarsSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, and keep the loaded data. A show made by the program itself reads the store again.
    if (!event->spontaneous()) reload();
}

// Static, so the buttons can take its address without binding a page. One folder button and both
// Add buttons lead here.
void CalendarsSettings::openInternetAccounts()
{
    Platform::openPrivacySettings();
}

// Expects text that is already trimmed and returns a webcal URL or nothing. The calls to mid()
// drop exactly the 8 characters of the https prefix or the 7 of the http one, leaving the host and
// path as typed.
std::optional<QUrl> CalendarsSettings::calendarLink(const QString &trimmed)
{
    QString text = trimmed;
    if (text.startsWith(QLatin1String("https://")))
        text = QStringLiteral("webcal://") + text.mid(8);
    else if (text.startsWith(QLatin1String("http://")))
        text = QStringLiteral("webcal://") + text.mid(7);
    // Strict parsing refuses malformed text instead of repairing it. The scheme test then refuses
    // plain words and file names such as "holidays.ics", which parse as relative URLs with no
    // scheme.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("webcal")) return std::nullopt;
    return url;
}

// Splits at the last colon, so a name may hold colons of its own: "Work: Team: 12" gives "Work:
// Team" and "12". Without a colon the whole line is the name and the second part is empty.
QPair<QString, QString> CalendarsSettings::lagging(const QString &line)
{
    const qsizetype colon = line.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return {line, QString()};
    return {line.left(colon), line.mid(colon + 1).trimmed()};
}

// index counts from 0 and Alt+1 belongs to All Calendars, so the first set gets Alt+2. A count of
// 1 at index 0 reads "1 calendar · Alt+2"; a count of 3 at index 1 reads "3 calendars · Alt+3".
QString CalendarsSettings::setDetail(int count, int index)
{
    return QString::number(count) + QStringLiteral(" calendar") +
           (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" · Alt+") +
           QString::number(index + 2);
}

// Gathers calendars under their account, then sorts the accounts by name. Calendars of accounts
// "work", "Home", "work" give a "Home" group of one followed by a "work" group of two, and within
// a group the incoming order stays.
QList<CalendarsSettings::AccountGroup> CalendarsSettings::accountGroups(const QList<Prefs::Cal> &calendars)
{
    QList<AccountGroup> groups;
    for (const Prefs::Cal &cal : calendars) {
        // The match is exact, so "Home" and "home" form two groups even though the sort below
        // treats them as equal.
        auto found =
            std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == cal.account; });
        if (found == groups.end())
            groups.append({cal.account, {cal}});
        else
            found->second.append(cal);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so accounts that differ only in case keep the order in which they were first met
    // instead of changing places unpredictably.
    std::stable_sort(groups.begin(), groups.end(), [&collator](const auto &a, const auto &b) {
        return collator.compare(a.first, b.first) < 0;
    });
    return groups;
}

// Refreshes the data first and builds last, since the cards draw on these members. The accounts
// that lag behind and the last import report aren't kept here; addSync() and addFantastical() ask
// for them at each build.
void CalendarsSettings::reload()
{
    m_calendars = Prefs::calendars();
    // An absent list, or a value that isn't a list of strings, counts as empty, which leaves all
    // calendars shown.
    const QStringList stored =
        Defaults::standard().stringArrayValue(QLatin1String(Prefs::hidden)).value_or(QStringList());
    m_hidden = QSet<QString>(stored.begin(), stored.end());
    m_feeds = Prefs::fantasticalOnly();
    m_sets = Prefs::sets();
    rebuild();
}

// The calls between start() and finish() append to one column, so their order is the order of the
// cards from top to bottom. addSync() and addFantastical() may add nothing.
void CalendarsSettings::rebuild()
{
    QVBoxLayout *column = m_page.start();
    QWidget *content = m_page.widget();
    addAdd(content, column);
    addSync(content, column);
    addSets(content, column);
    addFantastical(content, column);
    addAccounts(content, column);
    m_page.finish();
}

void CalendarsSettings::addAdd(QWidget *content, QVBoxLayout *column)
{
    auto *card =
        new Card(QStringLiteral("Add calendars"),
                 QStringLiteral("Tessel shows the calendars in its calendar folder, which a calendar sync "
                                "program such as vdirsyncer fills from your online accounts. The From "
                                "Fantastical card brings in your sets and templates."),
                 content);
    // Captured by value in the button's callback below, because the click comes long after this
    // function has returned.
    const QUrl connectUrl(ServiceEndpoints::web() + QLatin1String(connectPath));
    card->addContent(new Row(
        QStringLiteral("Google"),
        QStringLiteral("Connect to Tessel to sync across your devices, or add Google to your calendar sync."),
        false,
        calendarsPair(new GoldButton(QStringLiteral("Open Calendar Folder"), false, &openInternetAccounts),
                      new GoldButton(QStringLiteral("Connect to Tessel"), true, [this, connectUrl] {
                          desktop().openUrl(connectUrl, this, [](bool) {});
                      }))));
    card->addContent(
        new Row(QStringLiteral("Outlook and Microsoft 365"),
                QStringLiteral("Add your account to your calendar sync. Your calendars appear once "
                               "they sync."),
                false, new GoldButton(QStringLiteral("Add"), false, &openInternetAccounts)));
    card->addContent(
        new Row(QStringLiteral("iCloud and other accounts"),
                QStringLiteral("iCloud, Yahoo, and other CalDAV accounts appear once your calendar sync "
                               "puts them in the calendar folder. Add opens that folder."),
                false, new GoldButton(QStringLiteral("Add"), false, &openInternetAccounts)));

    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("calendarLink"));
    m_field->setAccessibleName(QStringLiteral("Calendar link"));
    m_field->setPlaceholderText(QStringLiteral("webcal:// or https://"));
    // Puts the typed link back into the new field, so a rebuild doesn't lose it. setText() doesn't
    // emit textEdited, so m_link isn't written again here.
    m_field->setText(m_link);
    m_field->setFixedSize(calendarsFieldWidth, calendarsFieldHeight);
    m_field->setFont(KitLabel::fontFor(*m_field, 13));
    QPalette fieldPalette = m_field->palette();
    // Resolved against the page's palette: the settings window may show a scheme of its own.
    const QPalette &scheme = content->palette();
    const QColor ink = Theme::resolve(Theme::Role::ink, scheme);
    const QColor fieldGround = Theme::resolve(Theme::Role::card, scheme);
    const QColor line = Theme::resolve(Theme::Role::line, scheme);
    fieldPalette.setColor(QPalette::Text, ink);
    fieldPalette.setColor(QPalette::PlaceholderText, Theme::resolve(Theme::Role::muted, scheme));
    fieldPalette.setColor(QPalette::Base, fieldGround);
    m_field->setPalette(fieldPalette);
    // HexArgb includes the alpha channel, so a translucent theme colour stays translucent in the
    // style sheet; the plain form of name() would drop it.
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 0 10px; "
                       "background: %2; color: %3; }")
            .arg(line.name(QColor::HexArgb), fieldGround.name(QColor::HexArgb), ink.name(QColor::HexArgb)));
    m_subscribe = new GoldButton(QStringLiteral("Subscribe"), false, [this] { subscribe(); });
    // Set from the restored link, since the handler below runs only on an edit by the user and
    // wouldn't enable the button after a rebuild.
    m_subscribe->setEnabled(!m_link.trimmed().isEmpty());
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_link = text;
        m_subscribe->setEnabled(!text.trimmed().isEmpty());
    });
    // Return works even while the button is disabled, so subscribe() does its own check for an
    // empty link.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { subscribe(); });
    // Once a subscribe attempt has left a note, that note takes the place of the hint in this row.
    card->addContent(
        new Row(QStringLiteral("Subscribe to a calendar link"),
                m_linkNote.value_or(QStringLiteral(
                    "Paste a calendar link (.ics or webcal:) for holidays, sports, school, or TripIt.")),
                false, calendarsPair(m_field, m_subscribe)));
    card->addContent(
        new Row(QStringLiteral("Import a file"),
                QStringLiteral("Import an .ics file from another calendar app. Your calendar app asks "
                               "where to add it, then it appears in Tessel."),
                true, new GoldButton(QStringLiteral("Choose File…"), false, [this] { importFiles(); })));
    column->addWidget(card);
}

void CalendarsSettings::addSync(QWidget *content, QVBoxLayout *column)
{
    const QStringList behind = Prefs::cloudBehind();
    // With no account behind, the card is left out altogether instead of being shown empty.
    if (behind.isEmpty()) return;
    auto *card =
        new Card(QStringLiteral("Sync"),
                 QStringLiteral("While this computer's calendar catches up on an account, Tessel shows its "
                                "next two weeks from your Tessel account, in your colors and sets, "
                                "automatically."),
                 content);
    for (int i = 0; i < behind.size(); ++i) {
        // A line such as "Work: 12" gives the row name "Work" and a detail that begins "12
        // events".
        const auto [name, count] = lagging(behind.at(i));
        card->addContent(new Row(
            name, count + QStringLiteral(" events filled in by Tessel Calendar."), i == behind.size() - 1,
            calendarsSyncMark(Theme::resolve(Theme::Role::accentInk, content->palette()))));
    }
    column->addWidget(card);
}

void CalendarsSettings::addSets(QWidget *content, QVBoxLayout *column)
{
    auto *card =
        new Card(QStringLiteral("Calendar sets"),
                 QStringLiteral("Pick a set from the button at the bottom of the sidebar, or with Alt+1 for "
                                "All Calendars and Alt+2 onward for your sets."),
                 content);
    // With no sets this text is the card's whole content, as the loop below then adds no rows.
    if (m_sets.isEmpty())
        card->addContent(
            calendarsEmptyText(QStringLiteral("Sets group your calendars. Import yours from Fantastical "
                                              "below, or make one from the button at the "
                                              "foot of the sidebar.")));
    for (int i = 0; i < m_sets.size(); ++i)
        card->addContent(
            new Row(m_sets.at(i).name, setDetail(m_sets.at(i).count, i), i == m_sets.size() - 1, nullptr));
    column->addWidget(card);
}

void CalendarsSettings::addFantastical(QWidget *content, QVBoxLayout *column)
{
    if (!Prefs::fantasticalFound()) return;
    // A note in the model wins over the stored report, whose first line is used otherwise. With
    // neither, note stays empty and the card gets none.
    std::optional<QString> note = m_model.importNote();
    if (!note) {
        if (const std::optional<QString> report = Prefs::lastImport())
            note = report->split(QLatin1Char('\n')).value(0);
    }
    auto *card = new Card(QStringLiteral("From Fantastical"), note, content);
    // This row counts as the card's last only when no feed rows follow it, hence the test on
    // m_feeds.
    card->addContent(new Row(
        QStringLiteral("Bring in Fantastical's settings"),
        QStringLiteral("Sets, Ctrl+N templates, default calendar and duration, week start, "
                       "hours and second time zone."),
        m_feeds.isEmpty(), new GoldButton(QStringLiteral("Import again"), false, [this] { reimport(); })));
    for (int i = 0; i < m_feeds.size(); ++i) {
        // Copied for the button's callback, since reload() replaces m_feeds and a reference into
        // it would be left dangling.
        const QString title = m_feeds.at(i).title;
        card->addContent(new Row(
            title,
            QStringLiteral("Fantastical subscribes to this; this computer's calendar does not "
                           "yet."),
            i == m_feeds.size() - 1,
            new GoldButton(QStringLiteral("Subscribe"), false, [title] { Prefs::subscribe(title); })));
    }
    column->addWidget(card);
}

void CalendarsSettings::addAccounts(QWidget *content, QVBoxLayout *column)
{
    if (m_calendars.isEmpty()) {
        auto *card = new Card(QStringLiteral("Calendars"), std::nullopt, content);
        card->addContent(calendarsEmptyText(
            QStringLiteral("Your calendars appear here after you allow calendar access.")));
        column->addWidget(card);
        return;
    }
    // The option with the empty value stands for the account's colour; pickColor() turns that
    // value into no colour of the calendar's own.
    QList<ChoiceOption> options{{QString(), QStringLiteral("Account color")}};
    // The palette gives name before hex, while an option takes its value first, so the two are
    // swapped here.
    for (const auto &[name, hex] : Prefs::calendarPalette())
        options.append({hex, name});

    // The grouped list is a temporary that lives only as long as this loop. The callbacks made
    // inside it therefore capture copies, such as id and current, and not references to cal.
    for (const auto &[account, cals] : accountGroups(m_calendars)) {
        auto *card =
            new Card(account.isEmpty() ? QStringLiteral("On this computer") : account, std::nullopt, content);
        for (int i = 0; i < cals.size(); ++i) {
            const Prefs::Cal &cal = cals.at(i);
            const QString id = cal.id;
            const QString current = cal.colorHex;
            // Starts on the calendar's own colour if it has one, otherwise on the account option.
            // That option carries no hex of its own, so the function passed here answers with the
            // calendar's present colour for it.
            auto *picker = new Choice(
                options, Prefs::calendarHasOwnColor(id) ? cal.colorHex : QString(),
                [current](const QVariant &value) -> std::optional<QString> {
                    const QString text = value.toString();
                    return text.isEmpty() ? current : text;
                },
                [this, id](const QVariant &value) { pickColor(id, value.toString()); });
            picker->setFixedWidth(calendarsPickerWidth);
            picker->setAccessibleName(QStringLiteral("Color for ") + cal.title);
            // The stored list names hidden calendars, so the switch is on when the id isn't in it.
            // It gets this state before the connection is made, so building the page writes
            // nothing.
            auto *shown = new GoldSwitch(!m_hidden.contains(id));
            shown->setAccessibleName(QStringLiteral("Show ") + cal.title);
            connect(shown, &GoldSwitch::toggled, this, [this, id](bool on) { setShown(id, on); });

            auto *line = new QWidget;
            line->setObjectName(QStringLiteral("calendarLine"));
            auto *layout = new QHBoxLayout(line);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(10);
            layout->addWidget(calendarsDotLabel(Theme::hex(
                                  cal.colorHex, Theme::resolve(Theme::Role::accent, content->palette()))),
                              0, Qt::AlignVCenter);
            // The stretch of 1 gives the row all the width that the fixed dot leaves. A writable
            // calendar gets no detail text.
            layout->addWidget(
                new Row(cal.title,
                        cal.writable ? std::nullopt : std::optional<QString>(QStringLiteral("Read only")),
                        i == cals.size() - 1, calendarsPair(picker, shown)),
                1);
            card->addContent(line);
        }
        column->addWidget(card);
    }
}

void CalendarsSettings::setShown(const QString &id, bool shown)
{
    // Read again at the toggle, so an id hidden elsewhere since the last load stays hidden.
    const QString key = QLatin1String(Prefs::hidden);
    QStringList stored = Defaults::standard().stringArrayValue(key).value_or(QStringList());
    // Removing first and appending at most once keeps the id from piling up: with a, b, a stored,
    // hiding a gives b, a and showing it gives just b.
    stored.removeAll(id);
    if (!shown) stored.append(id);
    Defaults::standard().setValue(key, stored);
    // The switch already shows the new state, so no rebuild is needed, but the member must follow:
    // a rebuild that skips reload(), such as the one after a subscribe note, sets the switches
    // from it.
    m_hidden = QSet<QString>(stored.begin(), stored.end());
}

void CalendarsSettings::pickColor(const QString &id, const QString &value)
{
    // An empty value means the account option was picked and clears the calendar's own colour.
    Prefs::setCalendarColor(id, value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    Stats::record(QStringLiteral("calendar.color"), Clock::now().toUTC());
    // Must stay last: id refers to a copy held by the picker's callback, and the rebuild replaces
    // that picker. It also brings the new colour to the dot and to the picker.
    reload();
}

void CalendarsSettings::subscribe()
{
    const QString trimmed = m_link.trimmed();
    // One request at a time: a second press or Return while the desktop is still being asked does
    // nothing.
    if (trimmed.isEmpty() || m_subscribing) return;
    const std::optional<QUrl> url = calendarLink(trimmed);
    if (!url) {
        // m_link is left as it is, so the rebuilt field still shows the text for the user to
        // correct.
        m_linkNote = QLatin1String(notALink);
        m_page.schedule();
        return;
    }
    // Set before the call because a hook may answer before it returns. Set afterwards, the flag
    // would then stay true and block later subscriptions.
    m_subscribing = true;
    desktop().openUrl(*url, this, [this, trimmed](bool opened) {
        m_subscribing = false;
        if (opened) {
            m_linkNote = QLatin1String(confirmLink);
            // A link typed while the desktop was asked is kept for its own Subscribe.
            if (m_link.trimmed() == trimmed) m_link.clear();
        } else {
            // The link is kept on failure, so the user can try again without typing it anew.
            m_linkNote = QLatin1String(noSubscriber);
        }
        // Needed for both outcomes, since the note and the field's text reach the screen only
        // through a new build.
        m_page.schedule();
    });
}

// Only hands the chosen files on. Nothing is reloaded here; a calendar that results from them is
// picked up by a later reload(), such as the one in showEvent().
void CalendarsSettings::importFiles()
{
    const QStringList files = desktop().chooseFiles(this);
    if (files.isEmpty()) return;
    desktop().openCalendarFiles(files, this);
}

void CalendarsSettings::reimport()
{
    const QStringList lines = Prefs::importFromFantastical().split(QLatin1Char('\n'));
    // Keeps the report's first two lines on one line: "Sets: 3", "Templates: 2" and "Hours" become
    // "Sets: 3; Templates: 2", and a report of one line stays as it is. The note goes in before
    // reload(), so the build there already shows it along with the imported sets.
    m_model.setImportNote(lines.mid(0, 2).join(QStringLiteral("; ")));
    reload();
}

} // namespace tessel::menubar
