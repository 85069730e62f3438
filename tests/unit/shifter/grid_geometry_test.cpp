// The shifter grid's arithmetic: pixels and raw values, drag limits, cursor and label places,
// and when a calibration may be finished.
#include <gtest/gtest.h>

#include "shifter/grid_geometry.h"

namespace dravo::test {
namespace {

// The pixel positions are given in the order X1, X2, X3, Y1, Y2.
GridLines Lines(int x1, int x2, int x3, int y1, int y2) {
    GridLines lines;
    lines.px = {x1, x2, x3, y1, y2};
    return lines;
}

// The cases fit pixel = raw*255/4095 and raw = pixel*4095/255, each truncated. For example,
// 2048*255/4095 = 127.5 gives 127, and 128*4095/255 = 2055.5 gives 2055.
TEST(GridGeometry, RawValuesAndPixelsConvertBothWaysTruncating) {
    struct Case {
        int raw, px;
    };
    for (const Case c : {Case{4095, 255}, Case{16, 0}, Case{0, 0}, Case{2048, 127}, Case{17, 1}})
        EXPECT_EQ(LinePixel(c.raw), c.px) << "raw " << c.raw;
    for (const Case c : {Case{4095, 255}, Case{16, 1}, Case{835, 52}, Case{0, 0}, Case{2055, 128}})
        EXPECT_EQ(LineRaw(c.px), c.raw) << "pixel " << c.px;
}

// The grid x is the raw pixel clamped to 240, while y is left unclamped, so 4095 gives y 255. The
// image's top-left is 15 pixels above the grid point but never below 0: y 127 gives 112, and y 9
// gives 0.
TEST(GridGeometry, CursorStaysInsideOnTheRightAndItsImageRisesAboveTheLever) {
    struct Case {
        uint16_t rawX, rawY;
        QPoint grid, image;
    };
    for (const Case c : {Case{4095, 4095, {240, 255}, {240, 240}},
                         Case{0, 0, {0, 0}, {0, 0}},
                         Case{3872, 2048, {240, 127}, {240, 112}},  // pixel 241 stops at 240
                         Case{3856, 241, {240, 15}, {240, 0}},
                         Case{1000, 160, {62, 9}, {62, 0}}}) {  // never above the top edge
        EXPECT_EQ(CursorGridPos(c.rawX, c.rawY), c.grid) << c.rawX << "," << c.rawY;
        EXPECT_EQ(CursorImageTopLeft(CursorGridPos(c.rawX, c.rawY)), c.image) << c.rawX << "," << c.rawY;
    }
}

// A line's limits are 10 past its lower neighbour and 10 short of its upper neighbour, with 10 and
// 235 at the edges. For example, X2 between 52 and 175 gets 62 to 165.
TEST(GridGeometry, EachLineKeepsTenPixelsFromItsNeighboursAndTheEdges) {
    const GridLines factory;
    EXPECT_EQ(factory, Lines(52, 112, 175, 82, 164));
    struct Case {
        GridLine line;
        int min, max;
    };
    for (const Case c : {Case{GridLine::X1, 10, 102}, Case{GridLine::X2, 62, 165}, Case{GridLine::X3, 122, 235},
                         Case{GridLine::Y1, 10, 154}, Case{GridLine::Y2, 92, 235}}) {
        const LineLimits limits = LimitsOf(c.line, factory);
        EXPECT_EQ(limits.min, c.min) << LineName(c.line).toStdString();
        EXPECT_EQ(limits.max, c.max) << LineName(c.line).toStdString();
        // Values beyond either limit are clamped to it, and a value inside passes unchanged.
        EXPECT_EQ(ClampLine(c.line, -50, factory), c.min);
        EXPECT_EQ(ClampLine(c.line, 400, factory), c.max);
        EXPECT_EQ(ClampLine(c.line, c.min + 1, factory), c.min + 1);
    }
}

TEST(GridGeometry, LinesSetTooCloseByTheDeviceClampLikeClamp) {
    // X2 between 100 and 110 may go from 110 to 100: the minimum wins up to itself.
    const GridLines tight = Lines(100, 105, 110, 230, 232);
    struct Case {
        GridLine line;
        int wanted, expected;
    };
    // The minimum is tested first: any wanted value up to the minimum gives the minimum, and only
    // a value above it falls to the maximum. For example, Y2 with Y1 at 230 has a minimum of 240
    // and a maximum of 235, so 238 gives 240 and 241 gives 235.
    for (const Case c : {Case{GridLine::X2, 50, 110}, Case{GridLine::X2, 110, 110}, Case{GridLine::X2, 105, 110},
                         Case{GridLine::X2, 111, 100}, Case{GridLine::Y2, 238, 240}, Case{GridLine::Y2, 241, 235},
                         Case{GridLine::Y1, 5, 10}, Case{GridLine::Y1, 300, 222}})
        EXPECT_EQ(ClampLine(c.line, c.wanted, tight), c.expected)
            << LineName(c.line).toStdString() << " wanted " << c.wanted;
}

// Odd gears sit in the top row and even gears in the bottom row. The label's x is the truncated
// middle of its gate, and y is the middle of its row minus 15. For example, factory gear 2 gets
// (164+255)/2 = 209, minus 15 = 194, and factory gear 5 gets x (112+175)/2 = 143.
TEST(GridGeometry, HPatternLabelsSitInTheMiddleOfTheirGates) {
    struct Case {
        GridLines lines;
        int gear;
        QPoint at;
    };
    const GridLines factory;
    const GridLines moved = Lines(30, 130, 200, 60, 200);
    for (const Case& c : {Case{factory, 1, {26, 26}}, Case{factory, 2, {26, 194}}, Case{factory, 3, {82, 26}},
                          Case{factory, 4, {82, 194}}, Case{factory, 5, {143, 26}}, Case{factory, 6, {143, 194}},
                          Case{factory, 7, {215, 26}}, Case{factory, 8, {215, 194}}, Case{moved, 1, {15, 15}},
                          Case{moved, 4, {80, 212}}, Case{moved, 5, {165, 15}}, Case{moved, 8, {227, 212}}})
        EXPECT_EQ(HPatternGearSpot(c.gear, c.lines), c.at) << "gear " << c.gear;
}

// The label's x is 127 minus half its width, truncated, so widths 30 and 31 both give 112. The y
// values match gears 1 and 2 of the H-pattern.
TEST(GridGeometry, SequentialLabelsAreCentredAcrossTheGrid) {
    struct Case {
        int gear, width;
        QPoint at;
    };
    const GridLines factory;
    for (const Case c : {Case{1, 15, {120, 26}}, Case{2, 15, {120, 194}}, Case{1, 30, {112, 26}},
                         Case{2, 31, {112, 194}}})
        EXPECT_EQ(SequentialGearSpot(c.gear, c.width, factory), c.at) << "gear " << c.gear << " width " << c.width;
}

// Finishing needs at least 200 of travel on Y, and also on X unless the shifter is sequential, so
// 199 fails. A minimum above its maximum counts as no travel.
TEST(GridGeometry, FinishNeedsEnoughTravelOnEachAxisTheShifterHas) {
    struct Case {
        CalibrationRange range;
        bool sequential, allowed;
    };
    for (const Case& c : {Case{{1000, 1150, 1000, 1300}, false, false},  // X 150, Y 300
                          Case{{1000, 1200, 1000, 1200}, false, true},   // X 200, Y 200
                          Case{{1000, 1199, 1000, 1300}, false, false},  // X one short
                          Case{{1000, 1300, 1000, 1199}, false, false},  // Y one short
                          Case{{2000, 2000, 100, 300}, true, true},      // sequential: X does not count
                          Case{{0, 4095, 100, 299}, true, false},
                          Case{{4000, 100, 0, 4095}, false, false},  // minimum above maximum is no travel
                          Case{{0, 4095, 65535, 0}, false, false}})
        EXPECT_EQ(FinishAllowed(c.range, c.sequential), c.allowed)
            << c.range.xMin << ".." << c.range.xMax << " / " << c.range.yMin << ".." << c.range.yMax;
}

}  // namespace
}  // namespace dravo::test
