#include "platform/UserIdle.h"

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
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return std::nullopt;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return std::nullopt;
    }
    std::optional<qint64> seconds;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem) {
        xcb_screensaver_query_info_reply_t *info =
            xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, screens.data->root), nullptr);
        if (info) {
            seconds = qint64(info->ms_since_user_input / 1000);
            std::free(info);
        }
    }
    xcb_disconnect(c);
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
    if (session) return *session;
    return logind;
}

} // namespace tessel::UserIdle
