#pragma once
// The geometry of the shifter calibration grid: the 255 x 255 pixel picture of the sensor plane
// (raw 0..4095 per axis), its five gate lines and how far each may be dragged, where the cursor
// image and the gear numbers go, and when a calibration has seen enough travel to be finished.
// Pure arithmetic on whole numbers; divisions truncate toward zero.
#include <array>
#include <cstdint>

#include <QPoint>
#include <QString>

namespace dravo {

inline constexpr int kGridWidth = 255;
inline constexpr int kGridHeight = 255;
inline constexpr int kGridRawMax = 4095;
// Two neighbouring gate lines stay at least this far apart, and every line this far from an edge.
inline constexpr int kGridLineGap = 10;
// The cursor image is 16 x 16; its left edge goes no further right than this.
inline constexpr int kGridCursorMaxX = 240;
// The cursor image's top sits this far above the lever's grid position.
inline constexpr int kGridCursorLift = 15;

// The gate lines: three vertical ones (X1..X3, left to right) and two horizontal (Y1 over Y2).
enum class GridLine { X1, X2, X3, Y1, Y2 };
inline constexpr std::array<GridLine, 5> kGridLines{GridLine::X1, GridLine::X2, GridLine::X3, GridLine::Y1,
                                                    GridLine::Y2};

// True for X1..X3, whose position is a left edge; Y1 and Y2 give a top edge.
bool IsVertical(GridLine line);
// "X1", "X2", "X3", "Y1", "Y2".
QString LineName(GridLine line);

// The pixel positions of the five lines, indexed by GridLine. Starts at the factory places.
struct GridLines {
    std::array<int, 5> px{52, 112, 175, 82, 164};

    int& operator[](GridLine line) { return px[static_cast<size_t>(line)]; }
    int operator[](GridLine line) const { return px[static_cast<size_t>(line)]; }
    bool operator==(const GridLines&) const = default;
};

// A raw sensor value 0..4095 as a grid pixel 0..255, and back.
int LinePixel(int raw);
int LineRaw(int px);

// How far a line may be dragged while the others stay put. When the others are closer than the
// limits allow (the device may have set them so), min can exceed max; ClampLine then follows
// Clamp: the minimum when the wanted place is at or under it, else the maximum.
struct LineLimits {
    int min = 0;
    int max = 0;
};
LineLimits LimitsOf(GridLine line, const GridLines& lines);
int ClampLine(GridLine line, int wanted, const GridLines& lines);

// The lever's place on the grid for a position report: X stops at 240 so the image stays inside,
// Y is not limited.
QPoint CursorGridPos(uint16_t rawX, uint16_t rawY);
// The top-left corner of the 16 x 16 cursor image for a grid position.
QPoint CursorImageTopLeft(QPoint gridPos);

// The top-left corner of gear label `gear` (1..8) on an H-pattern: odd gears on the upper row,
// even gears on the lower, columns centred between the vertical lines and the edges.
QPoint HPatternGearSpot(int gear, const GridLines& lines);
// The top-left corner of gear label 1 or 2 of a sequential shifter, centred across the grid on
// the upper (1) or lower (2) row, for a label `labelWidth` wide.
QPoint SequentialGearSpot(int gear, int labelWidth, const GridLines& lines);

// The travel seen so far during a calibration, from a position report's four range values.
struct CalibrationRange {
    uint16_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};
inline constexpr int kFinishMinTravel = 200;
// True when Finish may be pressed: Y has moved at least 200, and X too unless the shifter is
// sequential (which has no sideways travel). The differences are signed, so a range whose
// minimum is above its maximum counts as no travel.
bool FinishAllowed(const CalibrationRange& range, bool sequential);

}  // namespace dravo
