// The pacing of writes while a value is dragged: never two writes closer than the interval,
// the first change written at once, and the last change always written.
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <vector>

#include "common/write_pacer.h"
#include "unit/sim/sim_test_support.h"

namespace dravo::test {
namespace {

using namespace std::chrono_literals;

struct Writes {
    QElapsedTimer clock;
    std::vector<qint64> at;  // ms since the clock started
    std::vector<int> values;
};

TEST(WritePacer, AStreamOfChangesIsPacedAndEndsWithTheLastValue) {
    simtest::EnsureApp();
    Writes w;
    int value = 0;
    WritePacer pacer(50ms, [&] {
        w.at.push_back(w.clock.elapsed());
        w.values.push_back(value);
    });
    w.clock.start();
    // A drag: a change every 5 ms or so, 120 of them.
    for (value = 1; value <= 120; ++value) {
        pacer.Request();
        simtest::Spin(5);
    }
    --value;
    ASSERT_TRUE(simtest::WaitUntil([&] { return !pacer.Pending(); }));
    ASSERT_FALSE(w.values.empty());
    EXPECT_EQ(w.values.front(), 1) << "the first change goes at once";
    EXPECT_EQ(w.values.back(), 120) << "the last change is always written";
    for (size_t i = 1; i < w.at.size(); ++i) EXPECT_GE(w.at[i] - w.at[i - 1], 50) << "write " << i;
    // At most 20 a second over the drag however long the busy machine made it, and at least
    // the first and the last.
    EXPECT_LE(static_cast<qint64>(w.values.size()), w.at.back() / 50 + 1);
    EXPECT_GE(w.values.size(), 2u);
}

TEST(WritePacer, AChangeAfterAQuietIntervalGoesAtOnceAndCancelDropsAWaitingOne) {
    simtest::EnsureApp();
    int writes = 0;
    WritePacer pacer(50ms, [&] { ++writes; });
    pacer.Request();
    EXPECT_EQ(writes, 1);
    pacer.Request();
    EXPECT_TRUE(pacer.Pending());
    pacer.Cancel();
    simtest::Spin(120);
    EXPECT_EQ(writes, 1);
    pacer.Request();
    EXPECT_EQ(writes, 2) << "the interval is over: written at once";
}

}  // namespace
}  // namespace dravo::test
