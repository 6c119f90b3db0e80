#pragma once

#include <gtest/gtest.h>
#include <QTest>

// Qt's QTRY_* macros report to Qt Test, which GoogleTest does not see: these wait on a
// condition while events run and fail the GoogleTest case when it does not come true.
#define PV_TRY_VERIFY_T(cond, ms) \
    ASSERT_TRUE(QTest::qWaitFor([&]() -> bool { return static_cast<bool>(cond); }, ms)) << #cond
#define PV_TRY_VERIFY(cond) PV_TRY_VERIFY_T(cond, 5000)
#define PV_TRY_COMPARE(actual, expected)                                                \
    do {                                                                                \
        if (!QTest::qWaitFor([&]() -> bool { return (actual) == (expected); }, 5000)) { \
        }                                                                               \
        ASSERT_EQ(actual, expected);                                                    \
    } while (false)
