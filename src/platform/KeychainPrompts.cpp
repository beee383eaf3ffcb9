/*
 * Holds three process-wide atomics about the keyring's prompt and mirrors two of them into one
 * shared object whose signals fire on the application's thread. A real change of the open or
 * declined flag goes to publish(), which runs follow() directly on that thread or queues it there.
 * follow() re-reads the atomics instead of carrying values, so quick changes may merge into one
 * signal or cancel out.
 */
#include "platform/KeychainPrompts.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace tessel {

namespace {
std::atomic<bool> keychainPromptOpen{false};
std::atomic<bool> keychainPromptDeclined{false};
std::atomic<bool> keychainPromptCreates{false};
} // namespace

KeychainPrompts &KeychainPrompts::shared()
{
    static KeychainPrompts *prompts = [] {
        auto *made = new KeychainPrompts;
        // Copies the current state before a receiver can connect, so earlier changes arrive as
        // starting values, not signals.
        made->follow();
        return made;
    }();
    return *prompts;
}

bool KeychainPrompts::open()
{
    return keychainPromptOpen.load();
}

bool KeychainPrompts::declined()
{
    return keychainPromptDeclined.load();
}

bool KeychainPrompts::createsKeyring()
{
    return keychainPromptCreates.load();
}

void KeychainPrompts::askAgain()
{
    if (keychainPromptDeclined.exchange(false)) publish();
}

void KeychainPrompts::noteOpen(bool open, bool createsKeyring)
{
    // What it asks is known before it reads as open; once it closes, what it asked stays.
    if (open) keychainPromptCreates = createsKeyring;
    if (keychainPromptOpen.exchange(open) != open) publish();
}

void KeychainPrompts::noteDismissed()
{
    if (!keychainPromptDeclined.exchange(true)) publish();
}

void KeychainPrompts::publish()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object the atomics alone hold the change; a later follow() picks it
    // up.
    if (!app) return;
    if (QThread::currentThread() == app->thread()) {
        shared().follow();
        return;
    }
    QMetaObject::invokeMethod(
        app, [] { shared().follow(); }, Qt::QueuedConnection);
}

void KeychainPrompts::follow()
{
    const bool open = keychainPromptOpen.load();
    const bool declined = keychainPromptDeclined.load();
    if (m_open != open) {
        m_open = open;
        emit openChanged();
    }
    if (m_declined != declined) {
        m_declined = declined;
        emit declinedChanged();
    }
}

} // namespace tessel
