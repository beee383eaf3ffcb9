#include "menubar/settings/SettingsSaveNotice.h"

#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "menubar/settings/ChangePlace.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include <utility>

namespace tessel::menubar {

namespace {
// The windows keep their frames in the settings ("frame.TesselCalendarMain"), also when they open.
constexpr const char *settingsNoticeFramePrefix = "frame.";
} // namespace

SettingsSaveNotice::SettingsSaveNotice() : m_place(new ChangePlace(this)) {}

void SettingsSaveNotice::install()
{
    static SettingsSaveNotice *installed = nullptr;
    if (installed) return;
    installed = new SettingsSaveNotice;
    Defaults &settings = Defaults::standard();
    // Where a change came from is known only while it is made: the signal comes on the thread that
    // changed the value, and only the main thread's changes can be a person's.
    QObject::connect(
        &settings, &Defaults::changed, installed, [](const QString &key) { installed->changed(key); },
        Qt::DirectConnection);
    // A write may fail on the thread that made it; the notice is told on its own thread.
    QObject::connect(&settings, &Defaults::writeFailed, installed,
                     [](const QString &sentence, const QStringList &keys, bool runBegan) {
                         installed->failed(sentence, keys, runBegan);
                     });
}

calendar::Notice *SettingsSaveNotice::noticeOf(const QWidget *window)
{
    if (!window) return nullptr;
    // The calendar window says it in a row of its own, not in the toast over its views.
    auto *calendarWindow = qobject_cast<const calendar::TesselCalendarWindow *>(window);
    if (!calendarWindow) calendarWindow = window->findChild<calendar::TesselCalendarWindow *>();
    if (calendarWindow) return &calendarWindow->saveNotice();
    calendar::Notice *notice = nullptr;
    for (const calendar::NoticeToast *toast : window->findChildren<calendar::NoticeToast *>()) {
        const QWidget *host = toast->parentWidget();
        if (host && host->isVisible()) return &toast->notice();
        if (!notice) notice = &toast->notice();
    }
    return notice;
}

void SettingsSaveNotice::changed(const QString &key)
{
    if (QThread::currentThread() != thread()) return;
    // A window's frame is no setting the person changed, even when a key press opened that window.
    QWidget *window = key.startsWith(QLatin1String(settingsNoticeFramePrefix)) ? nullptr : m_place->now();
    if (window)
        m_changedIn.insert(key, window);
    else
        m_changedIn.remove(key);
}

void SettingsSaveNotice::failed(const QString &sentence, const QStringList &keys, bool runBegan)
{
    // Each change the person made is said where they made it, once for each window.
    QList<calendar::Notice *> told;
    bool theirs = false;
    for (const QString &key : keys) {
        const QPointer<QWidget> window = m_changedIn.take(key);
        if (!window) continue;
        theirs = true;
        calendar::Notice *notice = onScreen(window) ? noticeOf(window) : nullptr;
        if (!notice || told.contains(notice)) continue;
        told.append(notice);
        notice->show(sentence, {});
    }
    if (!told.isEmpty()) {
        // The person has heard it: nothing more to hold for this failure.
        m_held.reset();
        stopWatching();
        return;
    }
    // A change nobody made in a window, or made in one gone since: once for a run of failures.
    if (!runBegan && !theirs) return;
    m_held = sentence;
    sayWhenSeen();
    if (!m_held || m_watching) return;
    // Nobody would see it now: the next window shown (the tray panel included) may.
    m_watching = true;
    qApp->installEventFilter(this);
}

bool SettingsSaveNotice::eventFilter(QObject *watched, QEvent *event)
{
    // A widget shown may be a window, or the part of one that draws the notice; it is on screen once
    // the show is done, so the look comes on the next turn.
    if (event->type() == QEvent::Show && watched->isWidgetType() && !m_lookQueued) {
        m_lookQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_lookQueued = false;
                sayWhenSeen();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void SettingsSaveNotice::sayWhenSeen()
{
    if (!m_held) return;
    const Defaults &settings = Defaults::standard();
    if (settings.lastWriteError().isEmpty() || !settings.hasUnsavedChanges()) {
        // Saved since: nothing to say any more.
        m_held.reset();
        stopWatching();
        return;
    }
    QWidget *window = windowOnScreen();
    if (!window) return;
    const QString sentence = *std::exchange(m_held, std::nullopt);
    stopWatching();
    noticeOf(window)->show(sentence, {});
}

void SettingsSaveNotice::stopWatching()
{
    if (!m_watching) return;
    m_watching = false;
    qApp->removeEventFilter(this);
}

bool SettingsSaveNotice::onScreen(const QWidget *window)
{
    if (!window || !window->isVisible() || window->isMinimized()) return false;
    for (const calendar::NoticeToast *toast : window->findChildren<calendar::NoticeToast *>()) {
        const QWidget *host = toast->parentWidget();
        if (host && host->isVisible()) return true;
    }
    return false;
}

QWidget *SettingsSaveNotice::windowOnScreen()
{
    for (QWidget *active : {QApplication::activePopupWidget(), QApplication::activeWindow()}) {
        QWidget *window = ChangePlace::noticeWindow(active);
        if (onScreen(window)) return window;
    }
    for (QWidget *window : QApplication::topLevelWidgets())
        if (onScreen(window)) return window;
    return nullptr;
}

} // namespace tessel::menubar
