#pragma once

#include "kits/account/KestranoAuthorization.h"
#include "kits/account/KestranoSignInMethod.h"
#include "kits/account/WebAuthSession.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace tessel {

// The browser sign-in: the pending attempt that returns through the URL scheme, the in-app sheet slot
// (one live sheet at a time, anchored to its window), the switches that choose the return path, and the
// account data page shown in a sheet. Process-wide; the attempt, the sheet and its factory belong to
// the main thread, the switches may be read and set from any thread.
class KestranoBrowserSignIn
{
public:
    using Completion = KestranoAuthorization::Completion;

    [[nodiscard]] static bool returnWired();
    static void setReturnWired(bool wired);
    [[nodiscard]] static bool loopbackReturn();
    static void setLoopbackReturn(bool on);
    [[nodiscard]] static bool prefersBrowserTab(bool wired, bool schemeRegistered);
    [[nodiscard]] static bool callbackSchemeRegistered();
    [[nodiscard]] static QStringList oneClickProblems(std::optional<QString> scheme);

    // Main thread. The browser tab when its return is wired and the scheme claimed, else the sheet
    // anchored to `from`.
    static void signInFrom(QWidget *from, std::optional<KestranoSignInMethod> method, Completion completion);
    static void signInByScheme(std::optional<KestranoSignInMethod> method, Completion completion);
    // Main thread. Ends the pending attempt (and a loopback listener) with neither token nor error.
    static void retireAttempt();
    // What became of an address offered as the sign-in's return.
    enum class Return {
        notOurs,        // not this application's callback: the caller treats it as something else
        nothingPending, // the callback, but no browser sign-in waits
        otherAttempt,   // the callback of another (older or foreign) attempt: its state does not match
        incomplete,     // the pending attempt's callback with neither code nor error: it keeps waiting
        serviceRefused, // the service ended the pending attempt with an error, now told to its caller
        codeTaken,      // the pending attempt's code, now being traded for the session
    };
    // Main thread. Takes the address when it is this application's callback.
    static Return takeCallback(const QUrl &url);
    // Main thread. True when the address is this application's callback, taken or not.
    static bool handleCallback(const QUrl &url);
    [[nodiscard]] static QStringList callbackSelftest();

    // Main thread. Completes true when the account has been deleted and this app signed out.
    static void openYourData(QWidget *from, std::function<void(bool)> completion);

    // The sheet factory (default: sessions that fail to start).
    static void setSessionFactory(WebAuthSession::Factory factory);
    [[nodiscard]] static bool sheetIsLive();
};

} // namespace tessel
