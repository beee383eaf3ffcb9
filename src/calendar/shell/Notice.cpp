/*
 * Keeps the sentence and undo action now on offer and signals listeners when they change. Showing
 * a notice stores both, signals, speaks, then starts a wait; the end of that wait or a run of the
 * undo clears them. A generation number ties each wait to the notice that started it.
 */
#include "calendar/shell/Notice.h"

#include "calendar/shell/ShellDelay.h"
#include "calendar/store/CalendarWriter.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QThread>

namespace tessel::calendar {

namespace {
std::function<void(const QString &)> &noticeAnnouncer()
{
    static std::function<void(const QString &)> announcer;
    return announcer;
}
} // namespace

Notice &Notice::shared()
{
    static Notice *notice = new Notice;
    return *notice;
}

Notice::Notice() = default;

void Notice::setAnnouncer(std::function<void(const QString &)> announcer)
{
    noticeAnnouncer() = std::move(announcer);
}

void Notice::show(const QString &text, Action undo)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const qint64 gen = ++m_gen;
    const bool withUndo = bool(undo);
    m_text = text;
    m_undo = std::move(undo);
    emit changed();
    const QString spoken = withUndo ? text + QLatin1String(undoAvailable) : text;
    if (noticeAnnouncer())
        noticeAnnouncer()(spoken);
    else
        Platform::announce(spoken);
    // Say a notice with Undo shows at 0 s and a plain one at 3 s: the second hides at 7 s, and the
    // first wait, ending at 8 s, finds a newer generation and does nothing.
    ShellDelay::after(withUndo ? undoShownMs : plainShownMs, this, [this, gen] {
        if (m_gen == gen) hide();
    });
}

void Notice::runUndo()
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Copied first because hide() clears m_undo. The copy runs last, so a notice that the undo
    // itself shows is not wiped by hide().
    const Action undo = m_undo;
    if (!CalendarWriter::dryRun()) Usage::record(Usage::Feature::undo);
    ++m_gen;
    hide();
    if (undo) undo();
}

void Notice::hide()
{
    if (!m_text && !m_undo) return;
    m_text.reset();
    m_undo = nullptr;
    emit changed();
}

} // namespace tessel::calendar
