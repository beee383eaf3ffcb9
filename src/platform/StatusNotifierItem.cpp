/*
 * Puts a tray item on the session bus and keeps whoever displays it up to date. `publish` exports
 * the object, asks for a bus name and, once the name is granted, announces the item to the
 * watcher, again whenever a watcher appears. Setters store the new state first and then emit the
 * signal that tells of it, while calls coming in from the bus are passed on as Qt signals. Apart
 * from the items, one answer to whether a watcher runs is shared by the whole process, found on a
 * worker and handed to those who wait for it.
 */
#include "platform/StatusNotifierItem.h"

#include "platform/Guarded.h"
#include "platform/WorkerPool.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QtEndian>

#include <optional>
#include <utility>

namespace tessel {

namespace {
// The static's initialiser runs once however many items are made. The constructor calls this, so
// the types can be marshalled before an item is exported.
void statusNotifierRegisterTypes()
{
    static const bool done = [] {
        qDBusRegisterMetaType<StatusNotifierIcon>();
        qDBusRegisterMetaType<QList<StatusNotifierIcon>>();
        qDBusRegisterMetaType<StatusNotifierToolTip>();
        return true;
    }();
    Q_UNUSED(done);
}

// Counts up for the life of the process and is never lowered, so a name is not used twice: process
// 4120 asks for a name ending in "-4120-1", then one ending in "-4120-2".
int &statusNotifierCount()
{
    static int count = 0;
    return count;
}
} // namespace

// The pixels travel as 32-bit ARGB with the most significant byte first, whatever the machine's
// own order: 0x80FF0000 becomes the bytes 80 FF 00 00. Alpha is not premultiplied. A 22 by 22
// image takes 1936 bytes; a null one gives zero sizes and no bytes.
StatusNotifierIcon StatusNotifierIcon::fromImage(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    StatusNotifierIcon icon;
    icon.width = argb.width();
    icon.height = argb.height();
    icon.pixels.resize(qsizetype(icon.width) * icon.height * 4);
    auto *out = reinterpret_cast<quint32 *>(icon.pixels.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            *out++ = qToBigEndian(line[x]);
    }
    return icon;
}

QImage StatusNotifierIcon::toImage() const
{
    // Sizes and bytes may come from another process. Too few bytes would let the loop read past
    // the end, so they give a null image; surplus bytes are ignored. The cast comes before the
    // multiplication because 30000 x 30000 x 4 does not fit an int.
    if (width <= 0 || height <= 0 || pixels.size() < qsizetype(width) * height * 4) return {};
    QImage image(width, height, QImage::Format_ARGB32);
    const auto *in = reinterpret_cast<const quint32 *>(pixels.constData());
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qFromBigEndian(*in++);
    }
    return image;
}

QDBusArgument &operator<<(QDBusArgument &argument, const StatusNotifierIcon &icon)
{
    // The field order is the wire format: the reading operator below has to take the same fields
    // in the same order.
    argument.beginStructure();
    argument << icon.width << icon.height << icon.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, StatusNotifierIcon &icon)
{
    argument.beginStructure();
    argument >> icon.width >> icon.height >> icon.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const StatusNotifierToolTip &tip)
{
    // Nests the icon list, so it relies on the icon operators above and on their registration.
    argument.beginStructure();
    argument << tip.iconName << tip.icons << tip.title << tip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, StatusNotifierToolTip &tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.icons >> tip.title >> tip.description;
    argument.endStructure();
    return argument;
}

StatusNotifierItem::StatusNotifierItem(const QString &id, const QString &title, QObject *parent)
    : QObject(parent), m_id(id), m_title(title)
{
    statusNotifierRegisterTypes();
}

StatusNotifierItem::~StatusNotifierItem()
{
    // An item that was never published has neither an object nor a name to give back.
    if (!m_published) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(itemPath));
    bus.unregisterService(m_service);
}

// Blocks until the bus answers, which is why `prepareInBackground` calls it on a worker. An error
// in the reply reads as false.
bool StatusNotifierItem::watcherRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QString::fromLatin1(watcherService)).value();
}

namespace {
// The background answer to "does a watcher run", and who waits for it.
struct WatcherAnswer
{
    // Three states: not asked; asked with `running` still empty, when callers collect in
    // `waiting`; and known. `asked` is never reset, so the answer is the one found at the first
    // question and does not follow a watcher that starts or ends later.
    bool asked = false;
    std::optional<bool> running;
    QList<std::pair<QPointer<QObject>, std::function<void(bool)>>> waiting;
};

Guarded<WatcherAnswer> &statusNotifierWatcherAnswer()
{
    static Guarded<WatcherAnswer> answer;
    return answer;
}

// Called on the worker; the queued call moves the answer to the context's own thread. The context
// is looked at again there, since it may go while the call is queued.
void statusNotifierDeliver(const QPointer<QObject> &context, std::function<void(bool)> answer, bool running)
{
    if (!context) return;
    QMetaObject::invokeMethod(
        context,
        [context, answer = std::move(answer), running] {
            if (context) answer(running);
        },
        Qt::QueuedConnection);
}
} // namespace

void StatusNotifierItem::prepareInBackground()
{
    // Test and set belong in one `with` call: split in two, a second caller could slip between
    // them and start another question.
    const bool start = statusNotifierWatcherAnswer().with([](WatcherAnswer &a) {
        if (a.asked) return false;
        a.asked = true;
        return true;
    });
    if (!start) return;
    WorkerPool::outside().start([] {
        const bool running = watcherRunning();
        // Storing the answer and taking the list happen together, so a caller either finds the
        // answer or is on the list taken here, and none is missed or told twice. The answers go
        // out after the guard is released.
        const auto waiting = statusNotifierWatcherAnswer().with([running](WatcherAnswer &a) {
            a.running = running;
            return std::exchange(a.waiting, {});
        });
        for (const auto &[context, answer] : waiting)
            statusNotifierDeliver(context, answer, running);
    });
}

// `answer` runs before this returns when the result is already known, otherwise later from the
// context's event loop, so a caller has to be ready for both. If the context is gone by then, or
// was null, a waiting answer is dropped.
void StatusNotifierItem::whenWatcherKnown(QObject *context, std::function<void(bool)> answer)
{
    prepareInBackground();
    const std::optional<bool> known = statusNotifierWatcherAnswer().with([&](WatcherAnswer &a) {
        if (!a.running) a.waiting.append({QPointer<QObject>(context), answer});
        return a.running;
    });
    if (known) answer(*known);
}

// True means the object is exported and the name has been asked for, not that it was granted. A
// second call changes nothing.
bool StatusNotifierItem::publish()
{
    if (m_published) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const QString service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                                .arg(QCoreApplication::applicationPid())
                                .arg(++statusNotifierCount());
    // Exported before the name is requested, so the item can already answer when others first see
    // the name. Fails when an object already sits at that path on this connection.
    if (!bus.registerObject(QString::fromLatin1(itemPath), this,
                            QDBusConnection::ExportScriptableSlots |
                                QDBusConnection::ExportScriptableSignals |
                                QDBusConnection::ExportAllProperties))
        return false;
    m_service = service;
    m_published = true;
    // The name is asked for without waiting for the bus; the watcher hears of the item once it is ours.
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << service << uint(QDBusConnectionInterface::DontQueueService);
    // The item is both parent and context, so a reply that comes after its destruction runs
    // nothing.
    auto *named = new QDBusPendingCallWatcher(bus.asyncCall(request), this);
    connect(named, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        // An error, or a reply without arguments, which reads as 0, ends here: the watcher is then
        // not told of the item.
        const QDBusMessage reply = done->reply();
        // 1: the primary owner.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toUInt() != 1) {
            qWarning("StatusNotifierItem: the bus name %s was refused", qPrintable(m_service));
            return;
        }
        // A watcher that starts (or starts again) after us learns of the item from us.
        auto *watch =
            new QDBusServiceWatcher(QString::fromLatin1(watcherService), QDBusConnection::sessionBus(),
                                    QDBusServiceWatcher::WatchForRegistration, this);
        // Connected before the first registration, so a watcher that starts in between is still
        // noticed.
        connect(watch, &QDBusServiceWatcher::serviceRegistered, this, [this] { registerWithWatcher(); });
        registerWithWatcher();
    });
    return true;
}

// Runs once the name is ours and again at each start of a watcher. With no watcher the call fails,
// and the next start brings another try.
void StatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
        QString::fromLatin1(watcherService), QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    auto *pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        // Follows the latest reply, so a later failure clears an earlier success. No reply within
        // 5000 ms counts as an error.
        m_registered = !done->isError();
        done->deleteLater();
    });
}

// Replaces the whole set. Null images are skipped, and an empty list leaves no icons. The signal
// goes out even when the images are the same, as they are not compared.
void StatusNotifierItem::setIcons(const QList<QImage> &images)
{
    m_icons.clear();
    for (const QImage &image : images)
        if (!image.isNull()) m_icons.append(StatusNotifierIcon::fromImage(image));
    emit NewIcon();
}

StatusNotifierToolTip StatusNotifierItem::toolTip() const
{
    // Text only: the icon name and the icon list stay empty.
    return StatusNotifierToolTip{QString(), {}, m_tipTitle, m_tipDescription};
}

void StatusNotifierItem::setToolTip(const QString &title, const QString &description)
{
    // Equal text sends no signal, so callers may set it as often as they like without traffic on
    // the bus.
    if (m_tipTitle == title && m_tipDescription == description) return;
    m_tipTitle = title;
    m_tipDescription = description;
    emit NewToolTip();
}

void StatusNotifierItem::setLabel(const QString &label, const QString &guide)
{
    if (m_label == label && m_guide == guide) return;
    m_label = label;
    m_guide = guide;
    // This signal carries the new values itself, unlike the icon and tooltip signals, which only
    // say that something changed.
    emit XAyatanaNewLabel(label, guide);
}

void StatusNotifierItem::setVisible(bool visible)
{
    if (m_visible == visible) return;
    // Set before `status()` is called for the signal.
    m_visible = visible;
    emit NewStatus(status());
}

// Like the two calls below, only repackages the coordinates as a point; what happens next is up to
// whoever is connected.
void StatusNotifierItem::Activate(int x, int y)
{
    emit activated(QPoint(x, y));
}

void StatusNotifierItem::SecondaryActivate(int x, int y)
{
    emit secondaryActivated(QPoint(x, y));
}

void StatusNotifierItem::ContextMenu(int x, int y)
{
    emit contextMenuRequested(QPoint(x, y));
}

// Accepted without effect: both arguments are dropped and no signal is sent.
void StatusNotifierItem::Scroll(int delta, const QString &orientation)
{
    Q_UNUSED(delta);
    Q_UNUSED(orientation);
}

} // namespace tessel
