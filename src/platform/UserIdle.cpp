/*
 * Tells how long ago the person last gave input and whether a program is holding off idling. The
 * first comes from the X server's screensaver extension, the second from logind and then the GNOME
 * session manager over D-Bus. Nothing is kept between calls: each asks afresh and blocks its
 * thread while it waits. An empty result means the answer could not be had, which is not the same
 * as zero seconds or "not inhibited".
 */
#include "platform/UserIdle.h"

#include "platform/XRootConnection.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#ifdef TESSEL_HAVE_XCB_SCREENSAVER
#include <xcb/screensaver.h>
#include <xcb/xcb.h>
#endif

#include <cstdlib>

namespace tessel::UserIdle {

namespace {

// The limit holds for each call on its own, so idleInhibited can block for about 4000 ms when
// neither service answers.
constexpr int dbusWaitMs = 2000;
// The session manager's inhibit flag for "idle".
constexpr quint32 gnomeInhibitIdle = 8;

// logind's inhibitors: a(ssssuu) of what, who, why, mode, uid, pid.
std::optional<bool> logindBlocksIdle()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, dbusWaitMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    if (list.currentType() != QDBusArgument::ArrayType) return std::nullopt;
    bool blocks = false;
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        quint32 uid = 0, pid = 0;
        list.beginStructure();
        list >> what >> who >> why >> mode >> uid >> pid;
        list.endStructure();
        // One inhibitor may name several things joined by colons: "sleep:idle" counts in mode
        // "block", but not in mode "delay".
        if (what.split(QLatin1Char(':')).contains(QLatin1String("idle")) && mode == QLatin1String("block"))
            blocks = true;
    }
    list.endArray();
    return blocks;
}

std::optional<bool> sessionManagerInhibits()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
        QStringLiteral("org.gnome.SessionManager"), QStringLiteral("IsInhibited"));
    call << gnomeInhibitIdle;
    const QDBusReply<bool> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, dbusWaitMs);
    if (!reply.isValid()) return std::nullopt;
    return reply.value();
}

} // namespace

std::optional<qint64> secondsSinceInput()
{
#ifdef TESSEL_HAVE_XCB_SCREENSAVER
    const XRootConnection x;
    if (!x.isOpen()) return std::nullopt;
    xcb_screensaver_query_info_reply_t *info = xcb_screensaver_query_info_reply(
        x.connection(), xcb_screensaver_query_info(x.connection(), x.root()), nullptr);
    if (!info) return std::nullopt;
    // Whole seconds, rounded down: 1999 ms gives 1.
    const qint64 seconds = qint64(info->ms_since_user_input / 1000);
    std::free(info);
    return seconds;
#else
    return std::nullopt;
#endif
}

std::optional<bool> idleInhibited()
{
    const std::optional<bool> logind = logindBlocksIdle();
    if (logind && *logind) return true;
    const std::optional<bool> session = sessionManagerInhibits();
    // Here logind said false or gave no answer. The session manager's answer decides if there is
    // one; otherwise logind's false stands, and only two unknowns give an empty result.
    if (session) return *session;
    return logind;
}

} // namespace tessel::UserIdle
