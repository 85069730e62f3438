#pragma once
// The shifter calibration grid: the sensor plane drawn 255 x 255 pixels with five gate lines the
// user drags (or moves with the keyboard), a cursor image that follows the lever, optional trails
// of where the lever has been, and the gear numbers, lit green while that gear is engaged.
// The page around it feeds it position reports and a tick every 100 ms; the grid sends nothing
// to the device itself.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <cstdint>

#include "shifter/grid_geometry.h"

class QLabel;

namespace dravo {

class TShifterGrid;

// What the page knows at each tick.
struct GridTick {
    int shifterType = -1;          // 0 H-pattern, 1 sequential, -1 none
    bool trails = false;           // "Display trails" is on
    bool shifterSelected = false;  // a shifter is chosen in the selector
    bool streaming = false;        // the report selector is on "Shifter Configuration"
};

// One gate line: a thin box whose leading edge (left for X lines, top for Y lines) is the line.
// It is dragged with any mouse button, takes focus with Tab and moves with the arrow keys along
// its axis (1 px; Shift+arrow, PageUp and PageDown 10 px; Home and End to its limits). Assistive
// technology sees it as a slider whose value is the position.
class TGridLineControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThickness = 20;  // the box across the line
    static constexpr int kLength = 300;    // the box along the line
    static constexpr int kLead = 22;       // a vertical box starts this far above the grid
    static constexpr int kLeadH = 20;      // a horizontal box starts this far left of it
    static constexpr int kLineWidth = 2;

    TGridLineControl(TShifterGrid* grid, GridLine line);

    GridLine Line() const { return m_line; }
    TShifterGrid* Grid() const { return m_grid; }
    // Places and sizes the box for a line at `pos`.
    void PlaceAt(int pos);
    void SetColor(const QColor& color);
    QColor Color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int AxisOf(QPointF global) const;

    TShifterGrid* m_grid;
    GridLine m_line;
    QColor m_color;
    bool m_dragging = false;
    int m_pressAxis = 0;   // the global mouse position along the axis at the press
    int m_dragStart = 0;   // the line's position at the press
};

class TShifterGrid : public QWidget {
    Q_OBJECT
public:
    explicit TShifterGrid(QWidget* parent = nullptr);
    // The green of an engaged gear's caption: dark on a light grid, light on a dark one, so that
    // it reads as well as the other captions.
    static QColor EngagedColor(const QColor& background);

    // --- Gate lines -----------------------------------------------------------------------
    int LinePos(GridLine line) const { return m_lines[line]; }
    const GridLines& Lines() const { return m_lines; }
    // Sets a line as the device reports it: no limits apply and LineMoved is not emitted.
    void SetLinePos(GridLine line, int px);
    // Moves a line as the user does: clamped to its limits; emits LineMoved when it changed.
    // Returns the position it ends at.
    int MoveLine(GridLine line, int wanted);
    LineLimits Limits(GridLine line) const { return LimitsOf(line, m_lines); }
    bool LineVisible(GridLine line) const;
    // The position in decimal, or "-" while the line is hidden.
    QString LineText(GridLine line) const;
    TGridLineControl* LineControl(GridLine line) const { return m_lineControls[static_cast<size_t>(line)]; }
    void SetLineColor(const QColor& color);
    QColor LineColor() const { return m_lineColor; }
    // The once-a-second upkeep: line colour (red on the light skin, else the system's tool-tip
    // background), line box sizes, and the ring captions ("9", "10", "11" on a version 1
    // shifter, "11", "12", "16" otherwise) laid out as a centred row.
    void Housekeeping(bool lightSkin, int shifterVersion);

    // --- Cursor ---------------------------------------------------------------------------
    // Takes the lever position of a report; the cursor moves there at the next tick.
    void SetCursorFromRaw(uint16_t rawX, uint16_t rawY);
    QPoint CursorOnGrid() const { return m_cursorGrid; }
    // Where the top-left corner of the cursor image goes.
    QPoint CursorTopLeft() const { return CursorImageTopLeft(m_cursorGrid); }
    QLabel* OnlineCursor() const { return m_online; }
    QLabel* OfflineCursor() const { return m_offline; }
    const QPixmap& OnlinePixmap() const { return m_onlinePixmap; }
    const QPixmap& OfflinePixmap() const { return m_offlinePixmap; }

    // --- Trails ---------------------------------------------------------------------------
    void ClearTrails();
    const QImage& TrailLayer() const { return m_trails; }

    // --- Gears ----------------------------------------------------------------------------
    // Gear labels 1..8 on the grid, 9..11 on the ring panel; nullptr for any other number.
    QLabel* Gear(int n) const;
    // Engaged: the number turns green (0x008000) and is described as "Engaged" to assistive
    // technology; otherwise it takes the normal text colour again.
    void PaintGear(int n, bool engaged);
    bool GearLit(int n) const;
    // Captions of gear labels 1 and 2 ("1"/"2", or "9"/"10" on some sequential shifters);
    // a label grows wider when its caption needs it.
    void SetGearCaptions(const QString& first, const QString& second);
    QWidget* RingPanel() const { return m_ringPanel; }

    // The 100 ms tick: line visibility for the shifter type, the cursor (or its trail) and the
    // placement of the gear labels.
    void Tick(const GridTick& tick);

signals:
    void LineMoved(dravo::GridLine line, int pos);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void MakeGearLabels();
    void MakeRingPanel();
    void FitGearWidth(QLabel* label);
    void ReportValue(GridLine line);

    GridLines m_lines;
    std::array<TGridLineControl*, 5> m_lineControls{};
    QColor m_lineColor{Qt::red};
    QPoint m_cursorGrid{0, 0};
    QPixmap m_onlinePixmap;
    QPixmap m_offlinePixmap;
    QLabel* m_online = nullptr;
    QLabel* m_offline = nullptr;
    QImage m_trails;
    std::array<QLabel*, 11> m_gears{};
    std::array<bool, 11> m_lit{};
    QWidget* m_ringPanel = nullptr;
    std::array<QLabel*, 3> m_ringBadges{};
};

}  // namespace dravo
