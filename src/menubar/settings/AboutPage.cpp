/*
 * Builds a settings page with the product name, account, tour, support and version, and carries
 * out what its buttons ask for. rebuild() draws the whole page from the app state and the calendar
 * feed, and the constructor ties change signals of both to another scheduled rebuild, so rows are
 * not patched in place. The buttons call open(), disconnect(), showMe() and send(); a changed
 * label such as "Sending" comes back through those same signals. The result of send() arrives
 * later and may come after the page is gone.
 */
#include "menubar/settings/AboutPage.h"

#include "calendar/shell/TesselCalendarMenu.h"
#include "kits/diagnostics/DiagCenter.h"
#include "kits/diagnostics/DiagUpload.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/AccountLine.h"
#include "menubar/kit/Card.h"
#include "menubar/kit/EventRow.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Mark.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/Theme.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/SupportOutcome.h"
#include "platform/AppBundle.h"
#include "platform/Keychain.h"
#include "platform/ServiceEndpoints.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tessel::menubar {

QString AboutPage::supportLine(const QString &supportCode, bool supportFailed)
{
    // The code is tested first, so with a code present and the failure mark also set, the row
    // still shows the code. The failure text needs an empty code.
    if (!supportCode.isEmpty())
        return QStringLiteral("Support code ") + DiagCenter::grouped(supportCode) +
               QStringLiteral(". Read it to us and we fetch the bundle.");
    if (supportFailed) return QStringLiteral("The last send did not go through. Try again in a moment.");
    return QStringLiteral("Sends a bundle to Kestrano support and shows you a short code.");
}

QUrl AboutPage::webCalendarUrl()
{
    // The two parts are joined as they are, so the service address must come without a trailing
    // slash to give a single one before "calendar".
    return QUrl(ServiceEndpoints::web() + QStringLiteral("/calendar"));
}

AboutPage::AboutPage(AppState &state, CalendarFeed &feed, QWidget *parent)
    : QWidget(parent), m_state(state), m_feed(feed), m_page(this, [this] { rebuild(); })
{
    // Looping over member pointers in a braced list works because these signals share one
    // signature; a signal with other parameters needs its own connect().
    for (auto signal : {&CalendarFeed::signInChanged, &CalendarFeed::lastSyncChanged})
        connect(&m_feed, signal, this, [this] { m_page.schedule(); });
    for (auto signal :
         {&AppState::supportCodeChanged, &AppState::supportFailedChanged, &AppState::sendingChanged})
        connect(&m_state, signal, this, [this] { m_page.schedule(); });
    rebuild();
}

void AboutPage::open()
{
    Stats::record(QStringLiteral("web.open"));
    QDesktopServices::openUrl(webCalendarUrl());
}

void AboutPage::disconnect()
{
    // This method's name hides QObject::disconnect inside the class, so cutting a signal
    // connection from here needs the QObject:: prefix.
    m_feed.signOutHere();
}

void AboutPage::showMe()
{
    Stats::record(QStringLiteral("tour.replay"));
    calendar::TesselCalendarMenu::showTour();
    calendar::TesselCalendarMenu::today();
}

void AboutPage::send()
{
    m_state.setSending(true);
    Stats::record(QStringLiteral("diag.send"));
    // The completion holds a guarded pointer to the state and nothing of the page, so closing the
    // settings window during an upload leaves it nothing dangling. The pointer turns null if the
    // state is destroyed first.
    QPointer<AppState> state(&m_state);
    DiagUpload::sendBundle(QStringLiteral("manual"), [state](const std::optional<QString> &code) {
        // The completion may arrive on the kit's own thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state, code] {
                // Runs from the application's event loop, where touching the state and showing UI
                // is allowed. The sending mark is cleared whether or not a code came back,
                // otherwise the button would keep reading "Sending"; the outcome is presented even
                // when the state is gone.
                if (state) state->setSending(false);
                SupportOutcome::present(code);
            },
            Qt::QueuedConnection);
    });
}

void AboutPage::rebuild()
{
    // start() opens a new round of content and finish() closes it, so widgets are added between
    // the two calls.
    QVBoxLayout *column = m_page.start();
    QWidget *content = m_page.widget();

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new Mark(56, content));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = new KitLabel(QStringLiteral("Tessel Calendar"), 30, QFont::Medium, &Theme::ink, content);
    name->setFont(Theme::display(30));
    names->addWidget(name);
    names->addWidget(new KitLabel(QStringLiteral("Meeting alerts for Linux, from your Tessel Calendar"), 12.5,
                                  QFont::Normal, &Theme::ink2, content));
    // The stretch of 1 gives the spare width to the names and keeps the mark at its own size on
    // the left.
    header->addLayout(names, 1);
    column->addLayout(header);

    const bool signedIn = m_feed.signIn().signedIn();
    auto *account = new Card(QStringLiteral("Account"), std::nullopt, content);
    std::optional<QString> readAt;
    // Without a sync so far, readAt stays empty and the account row has no second line.
    if (const auto last = m_feed.lastSync())
        readAt = QStringLiteral("Calendar read at ") + EventRow::clockText(*last);
    account->addContent(new Row(AccountLine::accountText(m_feed.signIn()), readAt, false, nullptr));
    // Shown just for a signed-in account whose secrets are held in memory, because that sign-in
    // ends with the process.
    if (signedIn && Keychain::memoryOnly())
        account->addContent(new Row(QStringLiteral("Kept until Tessel Calendar quits"),
                                    QString::fromLatin1(AccountLine::memoryOnlyText), false, nullptr));
    // The third Row argument marks a card's last row. Signed out, this row is the last; signed in,
    // the Disconnect row follows and takes that place.
    account->addContent(new Row(QStringLiteral("Open Tessel Calendar on the web"), std::nullopt, !signedIn,
                                new GoldButton(QStringLiteral("Open"), false, [this] { open(); })));
    if (signedIn)
        account->addContent(
            new Row(QStringLiteral("Disconnect this computer"),
                    QStringLiteral("Ends Tessel Calendar's session on this computer. Your account and "
                                   "calendars stay as they are."),
                    true, new GoldButton(QStringLiteral("Disconnect"), false, [this] { disconnect(); })));
    column->addWidget(account);

    auto *news = new Card(QStringLiteral("What's new"), std::nullopt, content);
    news->addContent(
        new Row(QStringLiteral("What's New tour"),
                QStringLiteral("Rings each control that changed this round, with a place for your notes."),
                true, new GoldButton(QStringLiteral("Show me"), false, [this] { showMe(); })));
    column->addWidget(news);

    auto *support =
        new Card(QStringLiteral("Support"),
                 QStringLiteral("Diagnostics carry the app version, this computer's model and settings "
                                "switches, never your events or addresses."),
                 content);
    support->addContent(new Row(
        QStringLiteral("Send diagnostics"), supportLine(m_state.supportCode(), m_state.supportFailed()), true,
        new GoldButton(m_state.sending() ? QStringLiteral("Sending") : QStringLiteral("Send"), false,
                       [this] { send(); })));
    column->addWidget(support);

    column->addWidget(new KitLabel(QStringLiteral("v") + AppBundle::shortVersion() + QStringLiteral(" (") +
                                       AppBundle::buildNumber() + QLatin1Char(')'),
                                   11, QFont::Normal, &Theme::muted, content));
    m_page.finish();
}

} // namespace tessel::menubar
