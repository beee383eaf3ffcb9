#pragma once

// The tests' QTRY_ checks wait for something that must come: a window shown, a row drawn, a file
// written, a signal heard. Qt bounds each at 5 s, which a loaded machine (two cores shared by every test
// running at once) can pass with no fault at all, so here their bound is `mustComeMs`: far past any
// such wait on a busy machine, and a test that would otherwise hang still ends with the check that
// failed. A check whose bound means something of its own names it with the _WITH_TIMEOUT form. The
// build puts this header in front of every test source.

#include <QtTest/qtestcase.h>

namespace tessel::test {
inline constexpr int mustComeMs = 30000;
} // namespace tessel::test

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, ::tessel::test::mustComeMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                                \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, ::tessel::test::mustComeMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, ::tessel::test::mustComeMs)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, ::tessel::test::mustComeMs)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, ::tessel::test::mustComeMs)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, ::tessel::test::mustComeMs)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, ::tessel::test::mustComeMs)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, ::tessel::test::mustComeMs)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, ::tessel::test::mustComeMs)
