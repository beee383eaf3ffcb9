/*
 * Starts the program's services in order and then shows a tray icon bearing the day of the month.
 * Diagnostics come first, then the launch is counted, the login item handled, and the calendar
 * feed and alerts started. The tray comes last and is left out when the activation policy is
 * prohibited, which leaves m_tray null.
 */
#include "menubar/shell/TemporaryDelegate.h"

#include "kits/diagnostics/DiagCenter.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/shell/Entry.h"
#include "menubar/shell/LoginItemGate.h"
#include "platform/Activation.h"
#include "platform/AppBundle.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace tessel::menubar {

namespace {
QIcon temporaryTrayIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x0A, 0x64, 0xD8));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(3, 5, 26, 24), 5, 5);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    // The text box spans 8 to 29 vertically and the body 5 to 29, so the number is centred at
    // 18.5, 1.5 pixels below the body's centre at 17.
    painter.drawText(QRectF(3, 8, 26, 21), Qt::AlignCenter, QString::number(QDate::currentDate().day()));
    return QIcon(pixmap);
}
} // namespace

TemporaryDelegate::TemporaryDelegate() = default;
// Defined here, where QSystemTrayIcon is complete: the header only declares it, and the unique_ptr
// must be able to delete it.
TemporaryDelegate::~TemporaryDelegate() = default;

void TemporaryDelegate::applicationDidFinishLaunching()
{
    DiagCenter::shared().start();
    // One time for both calls, so the session and its launch count cannot fall on different sides
    // of midnight.
    const QDateTime launched = QDateTime::currentDateTimeUtc();
    Stats::noteSession(launched);
    Stats::record(QStringLiteral("app.launch"), launched);
    LoginItemGate::readAtLaunchInBackground();
    LoginDefault::applyOnce();
    // Demo mode: "--demo", or TC_DEMO set to exactly "1".
    CalendarFeed::shared().setDemo(Entry::args().contains(QStringLiteral("--demo")) ||
                                   qgetenv("TC_DEMO") == "1");
    CalendarFeed::shared().start();
    // The meeting alerts read the feed, so they start right after it; demo runs stay silent.
    if (CalendarFeed::shared().demo())
        AlertController::shared().silent = true;
    AlertController::shared().start();
    if (Activation::shared().policy() == Activation::Policy::prohibited)
        return;
    m_tray = std::make_unique<QSystemTrayIcon>(temporaryTrayIcon());
    m_tray->setToolTip(AppBundle::displayName());
    auto *menu = new QMenu;
    menu->addAction(QStringLiteral("Quit"), qApp, &QCoreApplication::quit);
    m_tray->setContextMenu(menu);
    m_tray->show();
}

} // namespace tessel::menubar
