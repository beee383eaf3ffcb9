/*
 * Shows the invitations panel: a header with a menu that answers everything, a scrolling column of
 * account problems and invitations, and toasts laid over its foot. Changes in the store queue a
 * single `rebuild`, which throws the column away and makes it again from the store's current
 * state, so the widgets hold no state that must be kept in step. User actions go the other way,
 * into the store, and come back as its signals. Reconnecting is a chain of callbacks (start
 * address, browser, return, reload) guarded by a busy flag and an attempt number, and
 * `endReconnect` closes it from any point. Showing the panel loads; hiding it ends a reconnect in
 * progress.
 */
#include "calendar/invites/NotificationsView.h"

#include "calendar/invites/CapsuleButton.h"
#include "calendar/invites/Card.h"
#include "calendar/invites/FittedLine.h"
#include "calendar/invites/Hairline.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/invites/InviteRow.h"
#include "calendar/invites/InviteSheet.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/invites/Quiet.h"
#include "calendar/invites/Reconnect.h"
#include "calendar/invites/ReconnectReturn.h"
#include "calendar/invites/SectionLabel.h"
#include "calendar/invites/SymbolMark.h"
#include "calendar/invites/UndoToast.h"
#include "calendar/look/Theme.h"
#include "kits/diagnostics/Usage.h"
#include "platform/DesktopOpener.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessel::calendar {

namespace {
constexpr int notificationsHeaderHeight = 52;
constexpr int notificationsSheetWidth = 520;
constexpr int notificationsSheetHeight = 600;
constexpr qreal accountMinScale = 0.8;
constexpr int notificationsFrameRoom = 40; // the window manager's title bar above a sheet
// Used for the page's side margins and again in `sizeHint`, so the preferred width leaves the
// column its full `maxColumnWidth`.
constexpr int notificationsPageSide = 20;

QIcon notificationsIcon(const QString &symbol, const DynamicColor &role)
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    InvitePaint::drawSymbol(painter, symbol, QRectF(0, 0, 40, 40), 36, InvitePaint::color(role));
    // Painting has to end before the icon takes its copy of the pixmap.
    painter.end();
    return QIcon(pixmap);
}

// The header's two symbol buttons: a symbol on nothing, a ring when focused.
class NotificationsSymbolButton : public QToolButton
{
public:
    NotificationsSymbolButton(const QString &symbol, QWidget *parent) : QToolButton(parent), m_symbol(symbol)
    {
        setFixedSize(44, 44);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        InvitePaint::followAppearance(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = InvitePaint::color(Theme::accent());
        // A disabled button shows the muted colour at half strength, which is how the answer-all
        // menu looks when nothing can be answered.
        if (!isEnabled()) ink = InvitePaint::color(Theme::muted().withAlpha(0.5));
        InvitePaint::drawSymbol(painter, m_symbol, QRectF(rect()), 20, ink);
        if (hasFocus()) InvitePaint::drawFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 10);
    }

private:
    QString m_symbol;
};

class NotificationsHeader : public QWidget
{
public:
    explicit NotificationsHeader(QWidget *parent) : QWidget(parent) { InvitePaint::followAppearance(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), InvitePaint::color(Theme::ground()));
        // The one-pixel rule sits on the last row inside the header, so it takes no room from the
        // layout below.
        painter.fillRect(QRect(0, height() - 1, width(), 1), InvitePaint::color(Theme::line()));
    }
};
} // namespace

// Builds the fixed frame once; only the content of `m_column` changes afterwards. The store may be
// null: then no signals are connected and the column stays on its loading content.
NotificationsView::NotificationsView(InviteStore *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    using InvitePaint::Style;
    setWindowTitle(QString::fromLatin1(title));
    InvitePaint::followAppearance(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_header = new NotificationsHeader(this);
    m_header->setFixedHeight(notificationsHeaderHeight);
    auto *bar = new QHBoxLayout(m_header);
    bar->setContentsMargins(8, 4, 8, 4);
    auto *close = new NotificationsSymbolButton(QStringLiteral("xmark"), m_header);
    close->setAccessibleName(QString::fromLatin1(closeTitle));
    connect(close, &QToolButton::clicked, this, &NotificationsView::closeRequested);
    m_close = close;
    bar->addWidget(close);
    auto *heading = new QLabel(QString::fromLatin1(title), m_header);
    heading->setFont(InvitePaint::font(Style::body, QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    InvitePaint::tint(heading, Theme::ink());
    bar->addWidget(heading, 1);

    m_menuButton = new NotificationsSymbolButton(QStringLiteral("ellipsis.circle"), m_header);
    m_menuButton->setAccessibleName(QString::fromLatin1(menuTitle));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_menuButton);
    menu->setMinimumWidth(menuWidth);
    const struct
    {
        const char *text;
        const char *symbol;
        RSVP answer;
    } items[] = {{"Accept All Invitations", "person.fill.checkmark", RSVP::accepted},
                 {"Reply Maybe to All Invitations", "person.fill.questionmark", RSVP::tentative},
                 {"Decline All Invitations", "person.fill.xmark", RSVP::declined}};
    for (const auto &item : items) {
        QAction *action = menu->addAction(notificationsIcon(QString::fromLatin1(item.symbol), Theme::ink()),
                                          QString::fromLatin1(item.text));
        // Copied out of the item because `items` lives only as long as this constructor, while the
        // menu actions fire later.
        const RSVP answer = item.answer;
        // The menu closes first; the confirmation opens on the next turn.
        connect(action, &QAction::triggered, this,
                [this, answer] { QTimer::singleShot(0, this, [this, answer] { askAnswerAll(answer); }); });
    }
    m_menuButton->setMenu(menu);
    bar->addWidget(m_menuButton);
    outer->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    InvitePaint::ground(m_scroll);
    InvitePaint::ground(m_scroll->viewport());
    // Wheel and touch events for a scroll area arrive at its viewport, so the filter sits there
    // and not on `m_scroll`. Without the attribute below, Qt would not deliver touch events to it.
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    m_page = new QWidget(m_scroll);
    InvitePaint::ground(m_page);
    m_page->setAutoFillBackground(true);
    auto *centre = new QHBoxLayout(m_page);
    centre->setContentsMargins(notificationsPageSide, 8, notificationsPageSide, 120); // toasts below
    auto *holder = new QWidget(m_page);
    holder->setMaximumWidth(maxColumnWidth);
    m_column = new QVBoxLayout(holder);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(22);
    // The holder takes all the width up to `maxColumnWidth`; what is left beyond that goes to the
    // two stretches, equally, and centres the column.
    centre->addStretch(0);
    centre->addWidget(holder, 1);
    centre->addStretch(0);
    m_scroll->setWidget(m_page);
    outer->addWidget(m_scroll, 1);

    // Kept out of `outer`, so the toasts float over the list without squeezing it. `placeToasts`
    // sets their geometry by hand and must run whenever the width or a toast's form changes.
    m_toasts = new QWidget(this);
    m_toastStack = new QVBoxLayout(m_toasts);
    m_toastStack->setContentsMargins(0, 0, 0, 0);
    m_toastStack->setSpacing(0);
    m_toast = new UndoToast(store, m_toasts);
    m_toastStack->addWidget(m_toast);
    connect(m_toast, &UndoToast::formChanged, this, &NotificationsView::placeToasts);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // This context limits the key to focus inside the panel, so Escape elsewhere in the same
    // window is left to others.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &NotificationsView::closeRequested);
    // Undo from the keyboard takes back the held answers, as the toast's Undo does. A window with a
    // menu bar has Ctrl+Z on its Edit menu, whose Undo reaches `undo` here: a second binding of the
    // key would leave both silent.
    m_undoKey = new QShortcut(QKeySequence::Undo, this);
    m_undoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_undoKey, &QShortcut::activated, this, &NotificationsView::undo);
    auto *reload = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, &NotificationsView::refresh);

    if (store) {
        // All five signals have the same signature, which lets one loop connect them. The note and
        // failure signals are not among them, as the column shows neither.
        for (auto signal :
             {&InviteStore::invitesChanged, &InviteStore::problemsChanged, &InviteStore::statusChanged,
              &InviteStore::holdingChanged, &InviteStore::sendingChanged}) {
            connect(store, signal, this, [this] {
                // One rebuild for a burst of changes (an answer to all holds many at once).
                if (m_rebuildQueued) return;
                // The flag is lowered before `rebuild` runs, so a change raised during the rebuild
                // queues another one and is not lost. The timer has this view as its context and
                // dies with it.
                m_rebuildQueued = true;
                QTimer::singleShot(0, this, [this] {
                    m_rebuildQueued = false;
                    rebuild();
                });
            });
        }
    }
    rebuild();
}

QSize NotificationsView::sizeHint() const
{
    return {maxColumnWidth + 2 * notificationsPageSide, sheetHeight};
}

// The wait for the browser's return is registered under this view's address, so it is withdrawn
// before the view goes.
NotificationsView::~NotificationsView()
{
    ReconnectReturn::stop(this);
}

QString NotificationsView::signedOutBody()
{
    return QStringLiteral("Sign in to any Kestrano app on this ") +
           QString::fromLatin1(Platform::deviceWord) +
           QStringLiteral(" and your invitations appear here, ready to answer.");
}

// Builds the question from the verb, the count and a plural ending: tentative with 3 gives "Reply
// maybe to 3 invitations?", and no answer with 1 gives "Answer 1 invitation?".
QString NotificationsView::confirmationTitle(std::optional<RSVP> answer, int count)
{
    QString verb = QStringLiteral("Answer");
    if (answer) verb = *answer == RSVP::tentative ? QStringLiteral("Reply maybe to") : answer->word();
    return verb + QLatin1Char(' ') + QString::number(count) + QStringLiteral(" invitation") +
           (count == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('?');
}

QString NotificationsView::confirmationButton(RSVP answer)
{
    if (answer == RSVP::tentative) return QStringLiteral("Reply Maybe to All");
    return answer.word() + QStringLiteral(" All");
}

QList<InviteRow *> NotificationsView::rows() const
{
    return m_page->findChildren<InviteRow *>();
}

// Finds the buttons by their visible text, so another button on the page with the same caption
// would be counted too.
QList<QAbstractButton *> NotificationsView::reconnectButtons() const
{
    QList<QAbstractButton *> found;
    for (QAbstractButton *button : m_page->findChildren<QAbstractButton *>())
        if (button->text() == QLatin1String(reconnectTitle)) found.append(button);
    return found;
}

QAbstractButton *NotificationsView::closeButton() const
{
    return m_close;
}

// Counts open invitations that can be answered here. `rebuild` enables the menu from it and the
// confirmation shows it, so both follow the same rule.
int NotificationsView::replyCount() const
{
    int count = 0;
    if (!m_store) return count;
    for (const Invite &invite : m_store->open())
        if (invite.reply) ++count;
    return count;
}

bool NotificationsView::answerAllEnabled() const
{
    return m_menuButton->isEnabled();
}

// Replaces the column's content while keeping the scroll position and the keyboard focus. Both are
// noted first, because taking the old widgets out loses them.
void NotificationsView::rebuild()
{
    QWidget *focused = focusWidget();
    const bool focusInPage = focused && m_page->isAncestorOf(focused);
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // Deleting a layout item does not delete its widget. The widget is hidden at once but
    // destroyed later, so code of its own that is still running can finish; stretches have no
    // widget and only lose their item.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Only the list content sets this text and only the problems card counts hairlines, so stale
    // values would survive a change to other content without this reset.
    m_sectionText.clear();
    m_hairlines = 0;
    QWidget *holder = m_column->parentWidget();
    if (m_store && !m_store->problems().isEmpty()) m_column->addWidget(problemsCard(holder));
    m_column->addWidget(contentWidget(holder));
    m_column->addStretch(1);
    m_menuButton->setEnabled(replyCount() > 0);
    // Lay the new content out now, so no frame shows it squeezed into the old one's room.
    m_column->activate();
    m_page->layout()->activate();
    QCoreApplication::sendPostedEvents(m_page, QEvent::LayoutRequest);
    // The scroll bar clamps to its present range, so the old position can be restored only after
    // the new content has been laid out. If the content became shorter, the view ends at its new
    // bottom.
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // The control under the keyboard went with the old content: the first control of the new one
    // takes the focus, else the panel keeps it.
    if (focusInPage) {
        QWidget *next = nullptr;
        // The replaced widgets are still children of the holder until their deferred deletion;
        // having been hidden above, they fail the visibility test and are not picked.
        for (QWidget *candidate : holder->findChildren<QWidget *>())
            if ((candidate->focusPolicy() & Qt::TabFocus) && candidate->isVisibleTo(holder)) {
                next = candidate;
                break;
            }
        if (next)
            next->setFocus(Qt::TabFocusReason);
        else
            setFocus();
    }
    emit contentRebuilt();
}

// Makes one row for each account in trouble. It reads the store without a check, so callers must
// first make sure there is one, as `rebuild` does.
QWidget *NotificationsView::problemsCard(QWidget *parent)
{
    using InvitePaint::Style;
    auto *section = new QWidget(parent);
    auto *stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(new SectionLabel(QString::fromLatin1(accountsTitle), section));
    auto *card = new Card(section);
    bool first = true;
    for (const SyncProblem &problem : m_store->problems()) {
        // Lines go between rows only: three accounts give two hairlines, one account none.
        if (!first) {
            card->add(new Hairline(card));
            ++m_hairlines;
        }
        first = false;
        auto *row = new QWidget(card);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        auto *key = new SymbolMark(QStringLiteral("key.fill"), 18, Theme::now(), row);
        key->setFixedSize(24, 18);
        line->addWidget(key);
        // Made without a parent; `addLayout` below hands it to the row, which then owns it.
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // A long address keeps both its ends: it shrinks a little, then loses its middle.
        auto *account = new FittedLine(problem.account, Qt::ElideMiddle, accountMinScale, row);
        account->setFont(InvitePaint::font(Style::body, QFont::DemiBold));
        InvitePaint::tint(account, Theme::ink());
        texts->addWidget(account);
        auto *why = new QLabel(QString::fromLatin1(problemLine), row);
        why->setTextFormat(Qt::PlainText);
        why->setWordWrap(true);
        why->setFont(InvitePaint::font(Style::footnote));
        InvitePaint::tint(why, Theme::ink2());
        texts->addWidget(why);
        line->addLayout(texts, 1);
        line->addSpacing(8);
        CapsuleButton::Look look;
        look.fill = Theme::accentSoft();
        look.ink = Theme::accentInk();
        auto *button = new CapsuleButton(QString::fromLatin1(reconnectTitle), QString(), look, row);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // With the button held at its natural width, a long address has to give way and the
        // caption is never cut.
        button->setFixedWidth(button->sizeHint().width());
        button->setAccessibleName(QString::fromLatin1(reconnectTitle) + QLatin1Char(' ') + problem.account);
        // Each row's button starts the same flow; the account is not passed on.
        connect(button, &QAbstractButton::clicked, this, &NotificationsView::reconnect);
        line->addWidget(button);
        row->setAccessibleName(problem.account + QStringLiteral(". ") + QString::fromLatin1(problemLine));
        card->add(row);
    }
    stack->addWidget(card);
    return section;
}

// Chooses one of five contents, and the order of the tests matters. Loading shows only while
// nothing has been loaded, signed out wins over any loaded invitations, and a failure shows only
// when there are none to fall back on. `m_content` records the choice.
QWidget *NotificationsView::contentWidget(QWidget *parent)
{
    const InviteStore::Status status = m_store ? m_store->status() : InviteStore::Status{};
    // Looks at everything loaded, not at what is still open. After the last answer the list is
    // therefore not empty in this sense, and a reload shows the caught-up page instead of the
    // spinner.
    const bool empty = !m_store || m_store->invites().isEmpty();
    if (empty && (status.kind == InviteStore::Status::idle || status.kind == InviteStore::Status::loading)) {
        m_content = Content::loading;
        auto *box = new QWidget(parent);
        box->setMinimumHeight(160);
        auto *line = new QHBoxLayout(box);
        auto *spinner = new QProgressBar(box);
        spinner->setRange(0, 0); // no known end: the bar runs to and fro
        spinner->setTextVisible(false);
        spinner->setFixedSize(120, 6);
        spinner->setAccessibleName(QStringLiteral("Loading"));
        QPalette colours = spinner->palette();
        colours.setColor(QPalette::Highlight, InvitePaint::color(Theme::accent()));
        spinner->setPalette(colours);
        line->addStretch(1);
        line->addWidget(spinner);
        line->addStretch(1);
        return box;
    }
    if (status.kind == InviteStore::Status::signedOut) {
        m_content = Content::signedOut;
        return new Quiet(QStringLiteral("person.crop.circle.badge.checkmark"),
                         QString::fromLatin1(signedOutTitle), signedOutBody(), parent);
    }
    if (status.kind != InviteStore::Status::failed || !empty) {
        // The store cannot be null here: without one the status is idle and `empty` is true, so
        // the loading branch has already returned.
        const QList<Invite> open = m_store->open();
        if (open.isEmpty()) {
            m_content = Content::caughtUp;
            return new Quiet(QStringLiteral("checkmark.seal"), QString::fromLatin1(caughtUpTitle),
                             QString::fromLatin1(caughtUpBody), parent);
        }
        m_content = Content::list;
        auto *section = new QWidget(parent);
        auto *stack = new QVBoxLayout(section);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        m_sectionText = QStringLiteral("Invitations (") + QString::number(open.size()) + QLatin1Char(')');
        stack->addWidget(new SectionLabel(m_sectionText, section));
        auto *list = new QVBoxLayout;
        list->setSpacing(12);
        for (const Invite &invite : open)
            list->addWidget(new InviteRow(
                invite, m_store, [this, invite] { openSheet(invite); }, section));
        stack->addLayout(list);
        return section;
    }
    // Reached only when a load failed with no invitations in hand; the store's message becomes the
    // text under the title.
    m_content = Content::pullToRefresh;
    return new Quiet(QStringLiteral("arrow.clockwise"), QString::fromLatin1(pullTitle), status.message,
                     parent);
}

void NotificationsView::askAnswerAll(RSVP answer)
{
    // The state is checked again because this runs a turn after the menu click, when the last
    // invitation that could be answered may already be gone.
    if (m_confirmation || !answerAllEnabled()) return;
    m_confirmAll = answer;
    auto *box = new QMessageBox(this);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(QString::fromLatin1(title));
    // The number is the count at this moment; the box does not update it if the store changes
    // while it is open.
    box->setText(confirmationTitle(answer, replyCount()));
    QPushButton *confirm = box->addButton(confirmationButton(answer), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(confirm);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Window, InvitePaint::color(Theme::ground()));
    colours.setColor(QPalette::WindowText, InvitePaint::color(Theme::ink()));
    colours.setColor(QPalette::Button, InvitePaint::color(Theme::raised()));
    colours.setColor(QPalette::ButtonText, InvitePaint::color(Theme::ink()));
    colours.setColor(QPalette::Highlight, InvitePaint::color(Theme::accent()));
    box->setPalette(colours);
    // `finished` comes however the box closes, so the pending answer is always cleared, but only a
    // click on the confirming button acts. Escape and Cancel leave the store alone.
    connect(box, &QMessageBox::finished, this, [this, box, confirm, answer] {
        const bool confirmed = box->clickedButton() == confirm;
        m_confirmAll.reset();
        if (confirmed && m_store) m_store->answerAll(answer);
    });
    m_confirmation = box;
    // Returns at once, unlike `exec`; the result arrives in the handler above.
    box->open();
}

// Opens one invitation in a window-modal sheet, one sheet at a time. The sheet gets its own copy
// of the invitation and sends its closing request to the dialog.
void NotificationsView::openSheet(const Invite &invite)
{
    if (m_sheetDialog) return;
    auto *dialog = new QDialog(this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(invite.title);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *sheet = new InviteSheet(invite, m_store, dialog);
    layout->addWidget(sheet);
    connect(sheet, &InviteSheet::dismissRequested, dialog, &QDialog::close);
    // Centred on the panel, but never past the screen's free area: on a small or scaled screen the
    // sheet gets shorter (its content scrolls) so its answer bar stays in reach.
    const QRect room = screen()->availableGeometry();
    // The sheet follows the panel between 360 by 400 and 520 by 600, then yields to the screen. An
    // 800 by 700 panel gives 520 by 600; with only 500 free in height, that becomes 460.
    const QSize size = QSize(std::min(notificationsSheetWidth, std::max(360, width())),
                             std::min(notificationsSheetHeight, std::max(400, height())))
                           .boundedTo(QSize(room.width(), room.height() - notificationsFrameRoom));
    dialog->resize(size);
    QPoint at = mapToGlobal(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2));
    // `right()` is the last pixel inside, hence the + 1: on a free area 1280 wide starting at 0, a
    // 520 sheet may start at 760 at most. The inner `max` keeps the upper bound from falling below
    // the lower one, which `std::clamp` requires.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), room.top(),
                       std::max(room.top(), room.bottom() + 1 - size.height() - notificationsFrameRoom)));
    dialog->move(at);
    m_sheetDialog = dialog;
    m_sheet = sheet;
    dialog->open();
}

void NotificationsView::undo()
{
    // With nothing held the key does nothing, so the store is not asked to undo an empty set.
    if (m_store && m_store->holdingCount() > 0) m_store->undo();
}

// Starts the reconnect flow and returns at once; the rest happens in callbacks. The busy flag
// turns further clicks away until `endReconnect` lowers it, so each way out of the flow has to
// reach that method.
void NotificationsView::reconnect()
{
    if (m_reconnecting) return;
    m_reconnecting = true;
    Usage::record(Usage::Feature::reconnect);
    const bool testRun = m_store && m_store->fixtures();
    // The callbacks can outlive the panel, so they hold a guarded pointer that turns null when it
    // is destroyed.
    QPointer<NotificationsView> self(this);
    const quint64 attempt = ++m_reconnectAttempt;
    Reconnect::startURL(testRun, [self, attempt](const QUrl &page) {
        if (!self || !self->m_reconnecting) return;
        // A launcher that finds no browser only after the settle time still ends this flow, with the
        // notice, instead of leaving Reconnect busy until the return's wait runs out.
        DesktopOpener::shared().open(
            page, self,
            [self, attempt](bool opened) {
                // Hiding the panel ends a flow, and a new click can start another before the
                // launcher reports. A report from attempt 1 then finds the counter at 2 and is
                // dropped, leaving the newer flow untouched.
                if (!self || !self->m_reconnecting || self->m_reconnectAttempt != attempt) return;
                if (!opened) {
                    emit self->notice(QString::fromLatin1(notOpenedSentence));
                    self->endReconnect();
                    return;
                }
                self->awaitReconnectReturn();
            },
            DesktopOpener::LateFailure::report);
    });
}

// Waits for the browser to come back, tells the outcome, then reloads so that a repaired account
// leaves the problems card.
void NotificationsView::awaitReconnectReturn()
{
    QPointer<NotificationsView> self(this);
    ReconnectReturn::wait(self, [self](const QUrl &returned) {
        if (!self) return;
        if (returned.isEmpty()) { // the wait ran out: like a cancelled sign-in, nothing shows
            self->endReconnect();
            return;
        }
        emit self->notice(Reconnect::outcome(returned));
        if (!self->m_store) {
            self->endReconnect();
            return;
        }
        // The flow stays busy until this load is done, so Reconnect cannot be started again while
        // the card may still show old problems.
        self->m_store->load([self] {
            if (self) self->endReconnect();
        });
    });
}

// Can be called at any time, also with no flow running. The wait is stopped in either case, but
// `reconnectEnded` goes out once per flow because the flag is tested first.
void NotificationsView::endReconnect()
{
    ReconnectReturn::stop(this);
    if (!m_reconnecting) return;
    m_reconnecting = false;
    emit reconnectEnded();
}

void NotificationsView::refresh()
{
    if (m_store) m_store->load();
}

// Adds up downward movement made while the list is at its top and reloads once the sum reaches
// `pullDistance`. Movement further down the list resets the sum, so scrolling up to the top does
// not itself count as a pull.
void NotificationsView::pull(int delta)
{
    if (m_scroll->verticalScrollBar()->value() > m_scroll->verticalScrollBar()->minimum()) {
        m_pull = 0;
        return;
    }
    // Deltas of 10, 15 and 20 leave 45 here.
    m_pull += delta;
    if (m_pull < pullDistance) return;
    // About minus one billion: the rest of the same gesture cannot climb back to the threshold, so
    // it cannot load twice.
    m_pull = std::numeric_limits<int>::min() / 2; // once per pull: until the gesture begins again
    refresh();
}

void NotificationsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a restored window. They neither
    // count as opening the inbox nor reload.
    if (event->spontaneous()) return;
    // Decided on each showing and not in the constructor, since the panel may only then be inside
    // its final window.
    m_undoKey->setEnabled(!window()->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly));
    Usage::record(Usage::Feature::inboxOpen);
    refresh();
    placeToasts();
}

void NotificationsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A panel that closes stops waiting for the browser, as a cancelled sign-in.
    if (!event->spontaneous()) endReconnect();
}

void NotificationsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeToasts();
}

// Stacks the visible toasts against the bottom edge: in a panel 600 high, a toast of 64 starts at
// 536. With none shown the height is 0 and the overlay covers nothing.
void NotificationsView::placeToasts()
{
    // Each shown toast at the height its text needs at this width.
    const int width = this->width();
    int height = 0;
    for (int i = 0; i < m_toastStack->count(); ++i) {
        QWidget *toast = m_toastStack->itemAt(i)->widget();
        // `isHidden` asks about the toast itself. `isVisible` would also be false while the panel
        // is not on screen, and the height would come out as 0.
        if (!toast || toast->isHidden()) continue;
        height += toast->hasHeightForWidth() ? toast->heightForWidth(width) : toast->sizeHint().height();
    }
    m_toasts->setGeometry(0, this->height() - height, width, height);
    m_toasts->raise();
    // Listeners hear only of real changes, although this runs on each resize; a narrower panel can
    // still change the height when the text wraps.
    if (height == m_footHeight) return;
    m_footHeight = height;
    emit footChanged(height);
}

void NotificationsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), InvitePaint::color(Theme::ground()));
}

// Watches the viewport's gestures without consuming them. It sees each event before the viewport
// scrolls, so `pull` judges by the position before that movement.
bool NotificationsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        // Pull to refresh: a touchpad scroll (pixel deltas) that goes on past the top of the list loads
        // again, once per pull; a mouse wheel's notches never do.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int delta = wheel->pixelDelta().y();
        // A new gesture or a movement the other way starts the sum again, which also rearms `pull`
        // after it has loaded.
        if (delta < 0 || wheel->phase() == Qt::ScrollBegin) m_pull = 0;
        if (delta > 0) pull(delta);
    } else if (watched == m_scroll->viewport() &&
               (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate)) {
        // A finger drawn down past the top pulls the same way.
        const auto *touch = static_cast<QTouchEvent *>(event);
        if (event->type() == QEvent::TouchBegin) m_pull = 0;
        // Only the first finger is followed, and each event adds its step since the previous one.
        // Steps are rounded, so 3.6 adds 4 and 0.4 adds nothing.
        if (!touch->points().isEmpty()) {
            const QEventPoint &point = touch->points().first();
            const qreal dy = point.position().y() - point.lastPosition().y();
            if (dy > 0) pull(int(std::lround(dy)));
        }
    }
    // The event goes on to the base class, so ordinary scrolling still works.
    return QWidget::eventFilter(watched, event);
}

} // namespace tessel::calendar
