/*
 * Builds a one-column screen for a single state and runs the action behind its button. The static
 * functions map a state to its texts and to whether the folder is shown; the constructor turns
 * their answers into widgets once, so another state needs another view. A click goes to act(),
 * which closes a preview, calls the store or opens the folder. The two actions that finish later
 * hold a busy flag meanwhile and report failure in the same line under the button. Colours are
 * applied at the end of construction and again at each palette change.
 */
#include "calendar/access/AccessView.h"

#include "calendar/access/AccessButton.h"
#include "calendar/access/AccessFolder.h"
#include "calendar/access/AccessMark.h"
#include "calendar/access/AccessSteps.h"
#include "calendar/look/Theme.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/EventStore.h"
#include "platform/DesktopOpener.h"
#include "platform/Platform.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
const QString accessDevice = QString::fromLatin1(Platform::deviceWord);

// Shared by the denied and writeOnly states. The first step quotes the button, so its wording has
// to stay the same as buttonTitle() for those states.
QStringList accessFolderSteps()
{
    return {QStringLiteral("Click Open Calendar Folder below."),
            QStringLiteral("Let your user read and write it."), QStringLiteral("Come back here.")};
}

// The column's ground: paints the theme's ground under the scroll area's content.
class AccessGround : public QWidget
{
public:
    explicit AccessGround(QWidget *parent) : QWidget(parent) {}

protected:
    // Resolves the colour at each paint, so a palette change needs nothing stored here to be
    // updated.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::ground().resolve(palette()));
    }
};
} // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. It is written by hand: a state left out here could not be found by fromText().
const QList<AccessView::State> &AccessView::allCases()
{
    static const QList<State> all{State::ask,       State::denied,      State::restricted,
                                  State::writeOnly, State::noCalendars, State::allHidden};
    return all;
}

QString AccessView::text(State state)
{
    switch (state) {
    case State::ask:
        return QStringLiteral("ask");
    case State::denied:
        return QStringLiteral("denied");
    case State::restricted:
        return QStringLiteral("restricted");
    case State::writeOnly:
        return QStringLiteral("writeOnly");
    case State::noCalendars:
        return QStringLiteral("noCalendars");
    case State::allHidden:
        return QStringLiteral("allHidden");
    }
    // Reached only with a value outside the enum. The switches over State have no default, so a
    // compiler that checks enum switches can point out a state that was added but not handled.
    return {};
}

// Compares with text() for each listed state, so the two directions cannot drift apart. Case
// counts: "writeOnly" gives State::writeOnly, "writeonly" gives nullopt.
std::optional<AccessView::State> AccessView::fromText(const QString &raw)
{
    for (State state : allCases())
        if (text(state) == raw) return state;
    return std::nullopt;
}

QString AccessView::label(State state)
{
    switch (state) {
    case State::ask:
        return QStringLiteral("First launch");
    case State::denied:
        return QStringLiteral("Access turned off");
    case State::restricted:
        return QStringLiteral("Limited by this ") + accessDevice;
    case State::writeOnly:
        return QStringLiteral("Add-only access");
    case State::noCalendars:
        return QStringLiteral("No calendars yet");
    case State::allHidden:
        return QStringLiteral("Every calendar hidden");
    }
    return {};
}

QString AccessView::title(State state)
{
    switch (state) {
    case State::ask:
        return QStringLiteral("Your whole day, centered on now");
    case State::denied:
        return QStringLiteral("Turn on calendar access to see your agenda");
    case State::restricted:
        return QStringLiteral("This ") + accessDevice + QStringLiteral(" manages calendar access");
    case State::writeOnly:
        return QStringLiteral("Switch to full access to see your events");
    case State::noCalendars:
        return QStringLiteral("Add a calendar account to fill your agenda");
    case State::allHidden:
        return QStringLiteral("Show a calendar to fill your agenda");
    }
    return {};
}

QString AccessView::paragraph(State state)
{
    switch (state) {
    case State::ask:
        return QStringLiteral("Tessel Calendar reads the calendars in its calendar folder on this ") +
               accessDevice +
               QStringLiteral(" and lays them out in one agenda that opens where you are in the day, with "
                              "what just happened above and what comes next below. A calendar sync program "
                              "such as vdirsyncer fills the folder from your online accounts (iCloud, "
                              "Google, Exchange and the rest).");
    case State::denied:
        return QStringLiteral("Tessel Calendar cannot read its calendar folder. Fix that and your agenda "
                              "appears here the moment you come back.");
    case State::restricted:
        return QStringLiteral("A Screen Time or device management setting decides calendar access on this ") +
               accessDevice +
               QStringLiteral(". The person who manages it can allow Tessel Calendar to read calendars.");
    case State::writeOnly:
        return QStringLiteral("Tessel Calendar can add events right now. Full access lets it show the events "
                              "already on your calendars, all in one agenda.");
    case State::noCalendars:
        return QStringLiteral("Calendar access is on, but the calendar folder holds no calendars yet. A "
                              "calendar sync program such as vdirsyncer fills it from an online account "
                              "(Google, iCloud, Exchange and the rest), and its events appear here as soon "
                              "as it syncs.");
    case State::allHidden:
        return QStringLiteral(
            "Every calendar is switched off in Tessel Calendar. Turn one or more back on to "
            "fill your agenda.");
    }
    return {};
}

// An empty list means the state has no steps, and the constructor then makes no steps card.
QStringList AccessView::steps(State state)
{
    switch (state) {
    case State::denied:
    case State::writeOnly:
        return accessFolderSteps();
    case State::noCalendars:
        // The second step speaks of the folder "below", which holds because showsFolder() is true
        // for this state.
        return {QStringLiteral("Install a calendar sync program such as vdirsyncer and add your online "
                               "account to it."),
                QStringLiteral("Point its local storage at a folder named after the account inside the "
                               "calendar folder below."),
                QStringLiteral("Run the sync: the calendars appear here on their own.")};
    case State::ask:
    case State::restricted:
    case State::allHidden:
        return {};
    }
    return {};
}

// Each title names what act() does for that state, so the two switches have to change together:
// the three states titled "Open Calendar Folder" are the ones that reach openFolder().
QString AccessView::buttonTitle(State state)
{
    switch (state) {
    case State::ask:
        return QStringLiteral("Show my calendars");
    case State::restricted:
        return QStringLiteral("Check again");
    case State::allHidden:
        return QStringLiteral("Show every calendar");
    case State::denied:
    case State::writeOnly:
    case State::noCalendars:
        return QStringLiteral("Open Calendar Folder");
    }
    return {};
}

// The order decides: ask and restricted keep their own note even in a preview, and the other
// states get a note only there. For example, denied in a preview gives "Preview of the access
// turned off screen.", and outside a preview nullopt, so no footnote label is made.
std::optional<QString> AccessView::footnote(State state, bool isPreview)
{
    // Nothing is asked on this system: the button makes the calendar folder when it is missing.
    if (state == State::ask)
        return QStringLiteral("Show my calendars makes the calendar folder if it isn't there yet; there is "
                              "nothing to allow. You choose which calendars appear, any time, in Settings.");
    if (state == State::restricted)
        return QStringLiteral("Tessel Calendar checks again each time you open it.");
    if (isPreview)
        return QStringLiteral("Preview of the ") + label(state).toLower() + QStringLiteral(" screen.");
    return std::nullopt;
}

// The states whose button calls openFolder() have to answer true, because openFailedSentence tells
// the user to copy the path "above". The ask state shows the folder too, as its button may create
// it.
bool AccessView::showsFolder(State state)
{
    switch (state) {
    case State::ask:
    case State::denied:
    case State::writeOnly:
    case State::noCalendars:
        return true;
    case State::restricted:
    case State::allHidden:
        return false;
    }
    return false;
}

AccessView::AccessView(State state, bool isPreview, CalendarStore *store, QWidget *parent)
    : QScrollArea(parent), m_state(state), m_isPreview(isPreview), m_store(store)
{
    setObjectName(QStringLiteral("AccessView"));
    setFrameShape(QFrame::NoFrame);
    // Lets the ground follow the viewport's width, so the texts wrap to the window; with no
    // horizontal scroll bar, a wider column could not be reached.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *ground = new AccessGround(this);
    auto *outer = new QHBoxLayout(ground);
    outer->setContentsMargins(sidePadding, 0, sidePadding, bottomPadding);
    m_column = new QWidget(ground);
    m_column->setMaximumWidth(columnWidth);
    outer->addStretch(1);
    // The factor of 1000 against 1 gives the column nearly all the width until it reaches its
    // maximum; the rest is then split between the two sides. In a viewport 800 wide, 752 remain
    // inside the padding: 520 for the column and 116 on each side.
    outer->addWidget(m_column, 1000);
    outer->addStretch(1);

    auto *stack = new QVBoxLayout(m_column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(itemSpacing);
    stack->addSpacing(topSpace);
    stack->addWidget(new AccessMark(m_column), 0, Qt::AlignLeft);
    m_title = new QLabel(title(state), m_column);
    m_title->setObjectName(QStringLiteral("AccessTitle"));
    m_title->setWordWrap(true);
    m_title->setFont(Theme::display(titleSize, Theme::TextStyle::largeTitle));
    stack->addWidget(m_title);
    m_paragraph = new QLabel(paragraph(state), m_column);
    m_paragraph->setObjectName(QStringLiteral("AccessParagraph"));
    m_paragraph->setWordWrap(true);
    m_paragraph->setFont(Theme::font(Theme::TextStyle::body));
    stack->addWidget(m_paragraph);
    const QStringList list = steps(state);
    if (!list.isEmpty()) {
        m_steps = new AccessSteps(list, m_column);
        stack->addWidget(m_steps);
    }
    if (showsFolder(state)) {
        // The path is read once, when the screen is made.
        m_folder = new AccessFolder(EventStore::mainRoot(), m_column);
        stack->addWidget(m_folder);
    }
    stack->addSpacing(buttonSpace);
    m_button = new AccessButton(m_column);
    m_button->setText(buttonTitle(state));
    m_button->setAccessibleName(buttonTitle(state));
    stack->addWidget(m_button);
    m_failure = new QLabel(m_column);
    m_failure->setObjectName(QStringLiteral("AccessFailure"));
    m_failure->setWordWrap(true);
    m_failure->setFont(Theme::font(Theme::TextStyle::subheadline));
    // Hidden explicitly, so it stays out of sight when the screen is shown, until an action fails.
    m_failure->hide();
    stack->addWidget(m_failure);
    if (const std::optional<QString> note = footnote(state, isPreview)) {
        m_footnote = new QLabel(*note, m_column);
        m_footnote->setObjectName(QStringLiteral("AccessFootnote"));
        m_footnote->setWordWrap(true);
        m_footnote->setAlignment(Qt::AlignHCenter);
        m_footnote->setFont(Theme::font(Theme::TextStyle::footnote));
        stack->addWidget(m_footnote);
    }
    stack->addStretch(1);
    // Plain text keeps any markup characters literal, including those in a failure text that comes
    // from the store. The footnote may be null here.
    for (QLabel *label : {m_title, m_paragraph, m_footnote, m_failure})
        if (label) label->setTextFormat(Qt::PlainText);
    // The scroll area takes ownership of the ground. Its layout has to be in place before this
    // call, or the ground would not be sized properly.
    setWidget(ground);
    connect(m_button, &QAbstractButton::clicked, this, &AccessView::act);
    applyColors();
}

QStringList AccessView::shownTexts() const
{
    QStringList texts{m_title->text(), m_paragraph->text()};
    if (auto *card = qobject_cast<AccessSteps *>(m_steps)) texts += card->steps();
    texts.append(m_button->text());
    // isHidden() tells whether the line itself was hidden, so the answer is right even while the
    // whole screen is not on display; isVisible() would be false then.
    if (!m_failure->isHidden()) texts.append(m_failure->text());
    if (m_footnote) texts.append(m_footnote->text());
    return texts;
}

int AccessView::columnShownWidth() const
{
    return m_column->width();
}

void AccessView::act()
{
    // Checked before the state, so a preview never reaches the store or the folder. Without a
    // dismiss function the click does nothing; calling an empty std::function would throw.
    if (m_isPreview) {
        if (m_dismiss) m_dismiss();
        return;
    }
    switch (m_state) {
    case State::ask: {
        // Drops a click while a request is pending, and also when the store is gone, since the
        // spinner would have nothing to wait for.
        if (m_asking || !m_store) return;
        m_asking = true;
        m_button->setBusy(true);
        // The request runs on the next turn, so the spinner shows and a second click finds it busy. A
        // folder that could not be made is said under the button (the screen stays).
        QTimer::singleShot(0, this, [this] {
            // The store is checked again because it may have been destroyed since the click. The
            // view is the timer's context object, so the lambda does not run once the view is
            // gone.
            const std::optional<QString> failure = m_store ? m_store->requestAccess() : std::nullopt;
            m_asking = false;
            m_button->setBusy(false);
            m_failure->setText(failure.value_or(QString()));
            // Success hides a message left by an earlier attempt.
            m_failure->setVisible(failure.has_value());
        });
        return;
    }
    case State::restricted:
        if (m_store) m_store->readAccess();
        return;
    case State::allHidden:
        // An empty set of hidden calendars leaves none switched off.
        if (m_store) m_store->setHidden({});
        return;
    case State::denied:
    case State::writeOnly:
    case State::noCalendars:
        openFolder();
        return;
    }
}

// One opening at a time: m_opening turns further clicks away until the opener answers. The old
// failure line is hidden first, so it can't be taken for the result of the new attempt.
void AccessView::openFolder()
{
    if (m_opening) return;
    m_opening = true;
    m_button->setBusy(true);
    m_failure->hide();
    // Opening runs beside the window; the answer comes back here when the desktop's launcher is done.
    // A launcher still looking for a file manager when the settle time passed may yet find none: that
    // late failure is said too.
    DesktopOpener::shared().open(
        Platform::privacySettingsTarget(), this,
        [this](bool opened) {
            // These lines set plain values instead of toggling them, so a late failure reported
            // after a first answer still leaves the button idle and shows the sentence.
            m_opening = false;
            m_button->setBusy(false);
            m_failure->setText(QString::fromLatin1(openFailedSentence));
            m_failure->setVisible(!opened);
        },
        DesktopOpener::LateFailure::report);
}

void AccessView::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColors();
}

void AccessView::applyColors()
{
    // Resolves against the view's own palette, since the label's palette carries the colour set
    // here earlier. A label that already has the colour is skipped, and so is a footnote that was
    // not made.
    const auto tint = [this](QLabel *label, const DynamicColor &color) {
        if (!label) return;
        QPalette p = label->palette();
        const QColor resolved = color.resolve(palette());
        if (p.color(QPalette::WindowText) == resolved) return;
        p.setColor(QPalette::WindowText, resolved);
        label->setPalette(p);
    };
    tint(m_title, Theme::ink());
    tint(m_paragraph, Theme::ink2());
    tint(m_footnote, Theme::muted());
    tint(m_failure, Theme::ink());
    // The ground widget paints the background across the viewport, so the viewport need not fill
    // its own.
    viewport()->setAutoFillBackground(false);
}

} // namespace tessel::calendar
