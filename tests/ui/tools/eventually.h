#pragma once
// Waits in gtest terms: pumps events until a value arrives, and says what it was otherwise.
#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>

namespace dravo::test {

// Pumps events until `actual()` equals `expected` or `ms` pass; a failure names the last value.
template <typename F, typename T>
::testing::AssertionResult Eventually(F actual, const T& expected, int ms = 5000) {
    if (QTest::qWaitFor([&] { return actual() == expected; }, ms)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still \"" << QVariant::fromValue(actual()).toString().toStdString()
                                         << "\", not \"" << QVariant::fromValue(expected).toString().toStdString()
                                         << "\", after " << ms << " ms";
}

}  // namespace dravo::test
