#pragma once

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class QMenu;

namespace tessel {

// One icon of the item at one size: width, height and ARGB32 pixels in network byte order.
struct StatusNotifierIcon
{
    int width = 0;
    int height = 0;
    QByteArray pixels;

    [[nodiscard]] static StatusNotifierIcon fromImage(const QImage &image);
    [[nodiscard]] QImage toImage() const;
};

// The item's tool tip: an icon name, icons, a title and a description.
struct StatusNotifierToolTip
{
    QString iconName;
    QList<StatusNotifierIcon> icons;
    QString title;
    QString description;
};

QDBusArgument &operator<<(QDBusArgument &argument, const StatusNotifierIcon &icon);
const QDBusArgument &operator>>(const QDBusArgument &argument, StatusNotifierIcon &icon);
QDBusArgument &operator<<(QDBusArgument &argument, const StatusNotifierToolTip &tip);
const QDBusArgument &operator>>(const QDBusArgument &argument, StatusNotifierToolTip &tip);

// A tray item published over D-Bus by the StatusNotifierItem protocol ("org.kde.StatusNotifierItem"
// at "/StatusNotifierItem" under the name "org.kde.StatusNotifierItem-<pid>-<n>"), registered with
// the session's StatusNotifierWatcher, and again whenever a watcher (re)appears. Hosts draw its icon
// as a square at a size of their own, picked among the icons given; hosts that show a label (the
// AppIndicator hosts, the XApp status applet) show `XAyatanaLabel` beside it. A click comes back as
// `activated`, a context click as `contextMenuRequested` (the item names no D-Bus menu, so hosts
// ask for the context menu, which the owner pops up itself). The D-Bus names of properties,
// methods and signals are the protocol's own. Main thread.
class StatusNotifierItem : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ emptyText)
    Q_PROPERTY(QString IconName READ emptyText)
    Q_PROPERTY(QList<tessel::StatusNotifierIcon> IconPixmap READ icons)
    Q_PROPERTY(QString OverlayIconName READ emptyText)
    Q_PROPERTY(QList<tessel::StatusNotifierIcon> OverlayIconPixmap READ noIcons)
    Q_PROPERTY(QString AttentionIconName READ emptyText)
    Q_PROPERTY(QList<tessel::StatusNotifierIcon> AttentionIconPixmap READ noIcons)
    Q_PROPERTY(QString AttentionMovieName READ emptyText)
    Q_PROPERTY(tessel::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex)
public:
    static constexpr const char *watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char *watcherPath = "/StatusNotifierWatcher";
    static constexpr const char *itemPath = "/StatusNotifierItem";

    // `id`: the application's id ("Id"); `title`: its name ("Title").
    StatusNotifierItem(const QString &id, const QString &title, QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    // Whether a StatusNotifierWatcher runs on the session bus now; waits for the bus (a worker's call).
    [[nodiscard]] static bool watcherRunning();
    // Connects to the session bus and asks once whether a watcher runs, on a worker of the global
    // thread pool, so the launch's first questions on the bus do not wait for the connection. Needs
    // the application object; its end waits for the worker.
    static void prepareInBackground();
    // Calls `answer` with that answer on `context`'s thread: at once when it is in, else once the
    // worker has it (starting the worker when nothing did). Never waits; dropped when `context` goes.
    static void whenWatcherKnown(QObject *context, std::function<void(bool)> answer);

    // Puts the item on the session bus and registers it with the watcher once the bus gave it its
    // name (an answer not waited for); false when the bus cannot be had or the object not put there.
    bool publish();
    [[nodiscard]] bool published() const { return m_published; }
    // The bus name the item is published under; empty before `publish`.
    [[nodiscard]] QString serviceName() const { return m_service; }
    // Whether the watcher accepted the last registration.
    [[nodiscard]] bool registered() const { return m_registered; }

    // The icon at every size given (each image becomes one icon of its pixel size).
    void setIcons(const QList<QImage> &images);
    void setToolTip(const QString &title, const QString &description);
    void setLabel(const QString &label, const QString &guide);
    // "Active" when visible, "Passive" (hosts hide it) when not.
    void setVisible(bool visible);

    [[nodiscard]] QString category() const { return QStringLiteral("ApplicationStatus"); }
    [[nodiscard]] QString id() const { return m_id; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString status() const
    {
        return m_visible ? QStringLiteral("Active") : QStringLiteral("Passive");
    }
    [[nodiscard]] int windowId() const { return 0; }
    [[nodiscard]] QString emptyText() const { return {}; }
    [[nodiscard]] QList<StatusNotifierIcon> icons() const { return m_icons; }
    [[nodiscard]] QList<StatusNotifierIcon> noIcons() const { return {}; }
    [[nodiscard]] StatusNotifierToolTip toolTip() const;
    [[nodiscard]] bool itemIsMenu() const { return false; }
    [[nodiscard]] QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }
    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] QString labelGuide() const { return m_guide; }
    [[nodiscard]] uint orderingIndex() const { return 0; }

public slots:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString &orientation);

signals:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString &status);
    Q_SCRIPTABLE void XAyatanaNewLabel(const QString &label, const QString &guide);

    // What the host asked, at the screen point it gave.
    void activated(const QPoint &at);
    void secondaryActivated(const QPoint &at);
    void contextMenuRequested(const QPoint &at);

private:
    void registerWithWatcher();

    QString m_id;
    QString m_title;
    QString m_service;
    QList<StatusNotifierIcon> m_icons;
    QString m_tipTitle;
    QString m_tipDescription;
    QString m_label;
    QString m_guide;
    bool m_visible = true;
    bool m_published = false;
    bool m_registered = false;
};

} // namespace tessel

Q_DECLARE_METATYPE(tessel::StatusNotifierIcon)
Q_DECLARE_METATYPE(tessel::StatusNotifierToolTip)
