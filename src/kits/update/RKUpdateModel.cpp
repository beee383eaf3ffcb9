/*
 * Mirrors the update kit's switches, pending version and latest status in fields that a settings
 * page can read, and emits changed() when they move. Values enter by readKit() at construction and
 * then through two chained kit hooks; user changes go the other way, through setters that update
 * the field, signal and then write to the kit.
 */
#include "kits/update/RKUpdateModel.h"

#include "kits/update/RKUpdate.h"
#include "platform/Clock.h"

#include <QLocale>

namespace tessel {

RKUpdateModel &RKUpdateModel::shared()
{
    // Allocated once and never deleted, so no destructor runs at process exit while the kit's
    // hooks still refer to the object.
    static auto *model = new RKUpdateModel;
    return *model;
}

RKUpdateModel::RKUpdateModel()
{
    // The fields are filled before the hooks are connected, so later reports land on top of the
    // starting values.
    readKit();
    listen();
}

void RKUpdateModel::readKit()
{
    m_autoCheck = RKUpdate::autoCheck();
    m_autoDownload = RKUpdate::autoDownload();
    m_autoInstall = RKUpdate::autoInstall();
    m_silentWhenActive = RKUpdate::silentWhenActive();
    m_pendingVersion = RKUpdate::pendingUpdateVersion();
}

void RKUpdateModel::listen()
{
    // Both hooks are chained, so the ready card and the menus keep hearing them once the Updates page
    // has been opened.
    RKUpdate::setOnStatus(RKUpdate::chainedOnMain(RKUpdate::onStatus(), this, [this](const QString &text) {
        m_status = text;
        emit changed();
    }));
    RKUpdate::setOnPendingUpdate(
        RKUpdate::chainedOnMain(RKUpdate::onPendingUpdate(), this, [this](const QString &version) {
            m_pendingVersion = version;
            emit changed();
        }));
}

void RKUpdateModel::resetForTests()
{
    m_status.clear();
    readKit();
    // Hooks the model in again, which is needed once resetHooksForTests() has dropped its
    // callbacks.
    listen();
    emit changed();
}

void RKUpdateModel::setAutoCheck(bool on)
{
    // The field changes before the signal, so a slot reading the model sees the new value; the kit
    // is written last, after the slots connected directly have run.
    m_autoCheck = on;
    emit changed();
    RKUpdate::setAutoCheck(on);
}

void RKUpdateModel::setAutoDownload(bool on)
{
    m_autoDownload = on;
    emit changed();
    RKUpdate::setAutoDownload(on);
}

void RKUpdateModel::setAutoInstall(bool on)
{
    m_autoInstall = on;
    emit changed();
    RKUpdate::setAutoInstall(on);
}

void RKUpdateModel::setSilentWhenActive(bool on)
{
    m_silentWhenActive = on;
    emit changed();
    RKUpdate::setSilentWhenActive(on);
}

bool RKUpdateModel::fullyAutomatic() const
{
    // Derived from the three switches, not stored, so turning off one of them ends it. The silent
    // switch plays no part.
    return m_autoCheck && m_autoDownload && m_autoInstall;
}

void RKUpdateModel::setFullyAutomatic(bool on)
{
    // Each call emits changed() on its own, so listeners can see one or two switches moved before
    // the third follows.
    setAutoCheck(on);
    setAutoDownload(on);
    setAutoInstall(on);
}

QString RKUpdateModel::lastCheckedLine() const
{
    return lastCheckedLine(RKUpdate::lastCheckDate(), Clock::now());
}

QString RKUpdateModel::lastCheckedLine(const std::optional<QDateTime> &at, const QDateTime &now)
{
    if (!at) return QStringLiteral("Not yet checked");
    // English marks whatever the person's language.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime local = at->toLocalTime();
    const QTime time = local.time();
    // Hours 0 and 12 both show as 12, and 15 shows as 3.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    QString clock = QStringLiteral("%1:%2%3")
                        .arg(hour12)
                        .arg(time.minute(), 2, 10, QLatin1Char('0'))
                        .arg(time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
    // Drops the minutes on the full hour: 15:00 gives "3pm", while 15:07 stays "3:07pm".
    clock.replace(QStringLiteral(":00"), QString());
    // Both sides are compared as local dates, so a check made at 23:50 shows its day from midnight
    // on, as in "Mar 4, 11:50pm".
    if (local.date() != now.toLocalTime().date())
        clock = english.toString(local.date(), QStringLiteral("MMM d")) + QStringLiteral(", ") + clock;
    return QStringLiteral("Last checked ") + clock;
}

void RKUpdateModel::checkNow()
{
    RKUpdate::checkNow(true);
}

void RKUpdateModel::installPending()
{
    RKUpdate::installPendingNow();
}

} // namespace tessel
