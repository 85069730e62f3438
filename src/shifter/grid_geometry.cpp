/*
 * Integer geometry for the calibration grid. Raw sensor values map to pixels through MapRange,
 * LimitsOf and ClampLine keep each gate line between its neighbours, and the cursor and gear-label
 * spots are derived from the current line positions.
 */
#include "shifter/grid_geometry.h"

#include <algorithm>

#include "common/functions.h"

namespace dravo {

bool IsVertical(GridLine line) {
    return line == GridLine::X1 || line == GridLine::X2 || line == GridLine::X3;
}

QString LineName(GridLine line) {
    switch (line) {
        case GridLine::X1: return QStringLiteral("X1");
        case GridLine::X2: return QStringLiteral("X2");
        case GridLine::X3: return QStringLiteral("X3");
        case GridLine::Y1: return QStringLiteral("Y1");
        case GridLine::Y2: return QStringLiteral("Y2");
    }
    return QString();
}

int LinePixel(int raw) { return MapRange(raw, 0, kGridRawMax, 0, kGridWidth); }

int LineRaw(int px) { return MapRange(px, 0, kGridWidth, 0, kGridRawMax); }

LineLimits LimitsOf(GridLine line, const GridLines& lines) {
    // X3 and Y2 stop 2 * kGridLineGap = 20 short of the far edge, at 235. With the factory lines,
    // X2 may move from 52 + 10 = 62 to 175 - 10 = 165.
    const int edgeX = kGridWidth - 2 * kGridLineGap;
    const int edgeY = kGridHeight - 2 * kGridLineGap;
    switch (line) {
        case GridLine::X1: return {kGridLineGap, lines[GridLine::X2] - kGridLineGap};
        case GridLine::X2: return {lines[GridLine::X1] + kGridLineGap, lines[GridLine::X3] - kGridLineGap};
        case GridLine::X3: return {lines[GridLine::X2] + kGridLineGap, edgeX};
        case GridLine::Y1: return {kGridLineGap, lines[GridLine::Y2] - kGridLineGap};
        case GridLine::Y2: return {lines[GridLine::Y1] + kGridLineGap, edgeY};
    }
    return {};
}

int ClampLine(GridLine line, int wanted, const GridLines& lines) {
    const LineLimits limits = LimitsOf(line, lines);
    return Clamp(wanted, limits.min, limits.max);
}

QPoint CursorGridPos(uint16_t rawX, uint16_t rawY) {
    return {std::min(LinePixel(rawX), kGridCursorMaxX), LinePixel(rawY)};
}

QPoint CursorImageTopLeft(QPoint gridPos) {
    // A lever at y 5 gives 5 - 15 = -10, clamped to 0, so the image never starts above the grid; x
    // is passed through unchanged.
    return {gridPos.x(), Clamp(gridPos.y() - kGridCursorLift, 0, kGridHeight)};
}

namespace {

// Tops of the upper and lower label rows: centred in the band above Y1 and below Y2, less half
// a label's height.
int UpperRowTop(const GridLines& lines) { return lines[GridLine::Y1] / 2 - kGridCursorLift; }
int LowerRowTop(const GridLines& lines) {
    const int y2 = lines[GridLine::Y2];
    return (kGridHeight - y2) / 2 + y2 - kGridCursorLift;
}

}  // namespace

QPoint HPatternGearSpot(int gear, const GridLines& lines) {
    const int x1 = lines[GridLine::X1], x2 = lines[GridLine::X2], x3 = lines[GridLine::X3];
    const std::array<int, 4> columns{x1 / 2, (x2 - x1) / 2 + x1, (x3 - x2) / 2 + x2, (kGridWidth - x3) / 2 + x3};
    const int column = std::clamp((gear - 1) / 2, 0, 3);
    return {columns[static_cast<size_t>(column)], gear % 2 == 1 ? UpperRowTop(lines) : LowerRowTop(lines)};
}

QPoint SequentialGearSpot(int gear, int labelWidth, const GridLines& lines) {
    // Any gear other than 1 goes on the lower row.
    return {(kGridWidth - labelWidth) / 2, gear == 1 ? UpperRowTop(lines) : LowerRowTop(lines)};
}

bool FinishAllowed(const CalibrationRange& range, bool sequential) {
    // The fields are widened to int before subtracting. With xMin 100 and xMax 250 the X travel is
    // 150, under 200, so Finish stays off unless the shifter is sequential.
    const int xTravel = static_cast<int>(range.xMax) - static_cast<int>(range.xMin);
    const int yTravel = static_cast<int>(range.yMax) - static_cast<int>(range.yMin);
    return (xTravel >= kFinishMinTravel || sequential) && yTravel >= kFinishMinTravel;
}

}  // namespace dravo
