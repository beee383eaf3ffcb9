#include "menubar/settings/SettingsSaveNotice.h"

#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <utility>

namespace tessel::menubar {

SettingsSaveNotice::SettingsSaveNotice() = default;

void SettingsSaveNotice::install()
{
    static SettingsSaveNotice *installed = nullptr;
    if (installed) return;
    installed = new SettingsSaveNotice;
    // A write may fail on the thread that made it; the notice is told on its own thread.
    QObject::connect(&Defaults::standard(), &Defaults::writeFailed, installed,
                     [](const QString &sentence) { installed->failed(sentence); });
}

void SettingsSaveNotice::failed(const QString &sentence)
{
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
    if (!noticeOnScreen()) return;
    const QString sentence = *std::exchange(m_held, std::nullopt);
    stopWatching();
    calendar::Notice::shared().show(sentence, {});
}

void SettingsSaveNotice::stopWatching()
{
    if (!m_watching) return;
    m_watching = false;
    qApp->removeEventFilter(this);
}

bool SettingsSaveNotice::noticeOnScreen()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->isMinimized()) continue;
        for (const calendar::NoticeToast *toast : window->findChildren<calendar::NoticeToast *>()) {
            const QWidget *host = toast->parentWidget();
            if (&toast->notice() == &calendar::Notice::shared() && host && host->isVisible()) return true;
        }
    }
    return false;
}

} // namespace tessel::menubar
