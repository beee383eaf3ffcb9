#pragma once

// What the invitation panel's tests share: letting posted work run and loading the store at once.

#include "calendar/invites/InviteStore.h"

#include <QCoreApplication>
#include <QTest>

namespace invitetest {

// Lets the work the last step posted run, and the work that posted.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Loads the store and waits for the answer; false when it never came.
inline bool loadNow(tessel::calendar::InviteStore &store)
{
    bool done = false;
    store.load([&] { done = true; });
    const bool finished = QTest::qWaitFor([&] { return done; }, tessel::test::mustComeMs);
    settle();
    return finished;
}

} // namespace invitetest
