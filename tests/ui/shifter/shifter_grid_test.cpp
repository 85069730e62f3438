// The shifter grid alone: dragging and keying the gate lines, what assistive technology sees,
// the cursor and its trails, and the gear numbers.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include "shifter/ui/shifter_grid.h"

namespace dravo::test {
namespace {


// Sends a mouse event whose global position is `global`, as a real press, move or release would.
void SendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
    // The local position is computed from the global one, so the widget receives the same pair a
    // real event would carry wherever the line sits.
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Line finds a grid line widget by object name and Child a label; the fixture's grid starts with
// every line at its default.
class ShifterGridTest : public ::testing::Test {
protected:
    QWidget* Line(const char* name) { return grid.findChild<QWidget*>(QLatin1String(name)); }
    QLabel* Child(const char* name) { return grid.findChild<QLabel*>(QLatin1String(name)); }

    TShifterGrid grid;
};

// Each case builds its own grid, so every drag starts from the default positions: x1 52, x2 112,
// x3 175 and y1 82.
TEST_F(ShifterGridTest, DraggingMovesALineAlongItsAxisOnlyAndStopsAtItsLimits) {
    struct Case {
        const char* name;
        GridLine line;
        Qt::MouseButton button;
        QPoint by;  // mouse travel between press and move
        int expected;
    };
    // Worked cases: x2 at 112 moved 20 right gives 132; 400 right stops at 165, ten short of x3's
    // 175; 400 left stops at 62, ten past x1's 52; 80 down leaves it at 112; y1 at 82 moved 12 up
    // gives 70, its x travel ignored; any mouse button drags.
    for (const Case c : {Case{"x2", GridLine::X2, Qt::LeftButton, {20, 0}, 132},
                         Case{"x2", GridLine::X2, Qt::RightButton, {400, 0}, 165},  // x3 - 10
                         Case{"x2", GridLine::X2, Qt::LeftButton, {-400, 0}, 62},   // x1 + 10
                         Case{"x2", GridLine::X2, Qt::LeftButton, {0, 80}, 112},    // across the axis
                         Case{"y2", GridLine::Y2, Qt::LeftButton, {0, 500}, 235},
                         Case{"y1", GridLine::Y1, Qt::MiddleButton, {30, -12}, 70},
                         Case{"x3", GridLine::X3, Qt::LeftButton, {-5, 0}, 170}}) {
        // This local grid hides the fixture's, so the fixture's line positions play no part.
        TShifterGrid grid;
        QWidget* line = grid.findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(line, nullptr) << c.name;
        QSignalSpy moved(&grid, &TShifterGrid::LineMoved);
        const QPoint down(600, 400);  // anywhere on the screen: only the travel counts
        SendMouse(line, QEvent::MouseButtonPress, down, c.button, c.button);
        SendMouse(line, QEvent::MouseMove, down + c.by, Qt::NoButton, c.button);
        // The stored position and the widget agree: a vertical line's left edge, or a horizontal
        // line's top edge, is the position.
        EXPECT_EQ(grid.LinePos(c.line), c.expected) << c.name;
        const QRect box = line->geometry();
        EXPECT_EQ(IsVertical(c.line) ? box.left() : box.top(), c.expected) << c.name;
        // GridLines{} holds the defaults; a drag that ends where it began emits nothing, otherwise
        // exactly one LineMoved carrying the line and its new position.
        if (c.expected == GridLines{}[c.line]) {
            EXPECT_EQ(moved.count(), 0) << c.name;
        } else {
            ASSERT_EQ(moved.count(), 1) << c.name;
            EXPECT_EQ(moved[0][0].value<GridLine>(), c.line);
            EXPECT_EQ(moved[0][1].toInt(), c.expected);
        }
        // Releasing ends the drag before the grid is destroyed.
        SendMouse(line, QEvent::MouseButtonRelease, down + c.by, c.button, Qt::NoButton);
    }
}

// x1 starts at 52: the press at 100 and moves to 112 and 130 give 64 and then 82, each from the
// press point rather than from the previous move.
TEST_F(ShifterGridTest, ASecondDragStartsFromWhereTheLineIsNow) {
    QWidget* x1 = Line("x1");
    SendMouse(x1, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    // The line moves under the mouse between the two moves; the travel still counts from the press.
    SendMouse(x1, QEvent::MouseMove, {112, 100}, Qt::NoButton, Qt::LeftButton);
    // 52 plus the 12 pixels travelled since the press.
    ASSERT_EQ(grid.LinePos(GridLine::X1), 64);
    SendMouse(x1, QEvent::MouseMove, {130, 100}, Qt::NoButton, Qt::LeftButton);
    SendMouse(x1, QEvent::MouseButtonRelease, {130, 100}, Qt::LeftButton, Qt::NoButton);
    // 52 plus the 30 pixels travelled since the press.
    ASSERT_EQ(grid.LinePos(GridLine::X1), 82);
    // A new press anywhere starts from 82, so 10 pixels left gives 72 and not the default's 42.
    SendMouse(x1, QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(x1, QEvent::MouseMove, {-10, 0}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(grid.LinePos(GridLine::X1), 72);
}

// Traced from x1 at 52: Right gives 53, Shift+Left 42, Up nothing; twenty PageDowns stop at 102,
// ten short of x2; End takes x3 to 235; y1 at 82 goes to 83 on Down, ignores Right and drops to 72
// on PageUp; y2 stops at 92, ten past y1, by Up or Home.
TEST_F(ShifterGridTest, ArrowKeysMoveTheFocusedLineAlongItsAxisAndClamp) {
    struct Case {
        const char* name;
        GridLine line;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int presses, expected;
    };
    for (const Case c : {Case{"x1", GridLine::X1, Qt::Key_Right, Qt::NoModifier, 1, 53},
                         Case{"x1", GridLine::X1, Qt::Key_Left, Qt::ShiftModifier, 1, 42},
                         Case{"x1", GridLine::X1, Qt::Key_Up, Qt::NoModifier, 1, 52},  // not its axis
                         Case{"x1", GridLine::X1, Qt::Key_PageDown, Qt::NoModifier, 20, 102},
                         Case{"x3", GridLine::X3, Qt::Key_End, Qt::NoModifier, 1, 235},
                         Case{"y1", GridLine::Y1, Qt::Key_Down, Qt::NoModifier, 1, 83},
                         Case{"y1", GridLine::Y1, Qt::Key_Right, Qt::NoModifier, 1, 82},
                         Case{"y1", GridLine::Y1, Qt::Key_PageUp, Qt::NoModifier, 1, 72},
                         Case{"y2", GridLine::Y2, Qt::Key_Up, Qt::NoModifier, 100, 92},
                         Case{"y2", GridLine::Y2, Qt::Key_Home, Qt::NoModifier, 1, 92}}) {
        TShifterGrid grid;
        // The grid is shown so the line can take keyboard focus and receive the key clicks.
        grid.show();
        QWidget* line = grid.findChild<QWidget*>(QLatin1String(c.name));
        line->setFocus();
        for (int i = 0; i < c.presses; ++i) QTest::keyClick(line, c.key, c.modifiers);
        EXPECT_EQ(grid.LinePos(c.line), c.expected) << c.name << " key " << c.key;
    }
}

// Tab moves focus through x1, x2, x3, y1 and y2 in that order, and each tooltip is the line's name
// in capitals.
TEST_F(ShifterGridTest, TabWalksTheLinesWhichSayWhatTheyAre) {
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    Line("x1")->setFocus();
    const char* order[] = {"x1", "x2", "x3", "y1", "y2"};
    for (const char* name : order) {
        QWidget* line = Line(name);
        EXPECT_EQ(QApplication::focusWidget(), line) << name;
        EXPECT_EQ(line->toolTip(), QString::fromLatin1(name).toUpper());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

// Each line is a slider whose range is its drag limits: x2's current value 112 lies between 62,
// ten past x1, and 165, ten short of x3.
TEST_F(ShifterGridTest, AssistiveTechnologySeesEachLineAsASliderOverItsLimits) {
    QAccessibleInterface* x2 = QAccessible::queryAccessibleInterface(Line("x2"));
    ASSERT_NE(x2, nullptr);
    EXPECT_EQ(x2->role(), QAccessible::Slider);
    EXPECT_EQ(x2->text(QAccessible::Name), QStringLiteral("X2"));
    QAccessibleValueInterface* value = x2->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 112);
    EXPECT_EQ(value->minimumValue().toInt(), 62);
    EXPECT_EQ(value->maximumValue().toInt(), 165);

    QSignalSpy moved(&grid, &TShifterGrid::LineMoved);
    // Setting the value moves the line like a drag and emits one LineMoved; 300 is clamped to the
    // same 165 limit.
    value->setCurrentValue(140);
    EXPECT_EQ(grid.LinePos(GridLine::X2), 140);
    EXPECT_EQ(moved.count(), 1);
    value->setCurrentValue(300);
    EXPECT_EQ(grid.LinePos(GridLine::X2), 165);
    EXPECT_EQ(value->currentValue().toInt(), 165);

    // The limits follow the neighbours, wherever they were put.
    grid.SetLinePos(GridLine::X1, 90);
    // With x1 at 90, x2's minimum becomes 100, ten past it.
    EXPECT_EQ(value->minimumValue().toInt(), 100);
    QAccessibleValueInterface* y1 = QAccessible::queryAccessibleInterface(Line("y1"))->valueInterface();
    ASSERT_NE(y1, nullptr);
    // y1's maximum is 154, ten short of y2's default 164.
    EXPECT_EQ(y1->maximumValue().toInt(), 154);
}

// Positions set for the device ignore the neighbour limits and emit no LineMoved; 60 is only 8
// past x1's 52.
TEST_F(ShifterGridTest, TheDeviceSetsLinesWithoutLimitsAndEachDrawsAtItsPosition) {
    QSignalSpy moved(&grid, &TShifterGrid::LineMoved);
    grid.SetLinePos(GridLine::X2, 60);  // closer to X1 than a drag may bring it
    grid.SetLinePos(GridLine::Y1, 140);
    EXPECT_EQ(grid.LinePos(GridLine::X2), 60);
    EXPECT_EQ(moved.count(), 0);
    // Each line widget is 20 wide and 300 long, reaching 22 and 20 pixels outside the grid, with
    // its near edge at the position.
    EXPECT_EQ(Line("x2")->geometry(), QRect(60, -22, 20, 300));
    EXPECT_EQ(Line("y1")->geometry(), QRect(-20, 140, 300, 20));

    // Pure red lets line pixels be told apart in the grab; the painted line covers columns 60 and
    // 61 and rows 140 and 141, and not the pixels either side.
    grid.SetLineColor(QColor(255, 0, 0));
    const QImage shot = grid.grab().toImage();
    const QRgb red = qRgb(255, 0, 0);
    struct Case {
        QPoint at;
        bool onLine;
    };
    for (const Case c : {Case{{60, 30}, true}, Case{{61, 200}, true}, Case{{59, 30}, false}, Case{{63, 30}, false},
                         Case{{30, 140}, true}, Case{{200, 141}, true}, Case{{30, 139}, false}, Case{{30, 143}, false}})
        EXPECT_EQ(shot.pixel(c.at) == red, c.onLine) << c.at.x() << "," << c.at.y();
}

// The first Tick field is the shifter type: 1 hides the three X lines and shows "-" as their text,
// while the Y lines stay; type 0 brings the X lines back.
TEST_F(ShifterGridTest, SequentialShiftersHaveNoXLines) {
    grid.Tick({1, false, true, false});
    for (GridLine line : {GridLine::X1, GridLine::X2, GridLine::X3}) {
        EXPECT_FALSE(grid.LineVisible(line));
        EXPECT_EQ(grid.LineText(line), QStringLiteral("-"));
    }
    EXPECT_TRUE(grid.LineVisible(GridLine::Y1));
    EXPECT_EQ(grid.LineText(GridLine::Y2), QStringLiteral("164"));
    grid.Tick({0, false, true, false});
    EXPECT_TRUE(grid.LineVisible(GridLine::X3));
    EXPECT_EQ(grid.LineText(GridLine::X3), QStringLiteral("175"));
}

// Cases traced: with no trails, a selected and streaming shifter shows the online cursor, a
// selected one that is not streaming shows none, and an unselected one shows the offline cursor
// either way; with trails neither cursor widget shows.
TEST_F(ShifterGridTest, TheCursorPictureFollowsTheSelectionAndTheReportStream) {
    struct Case {
        bool trails, selected, streaming;
        bool online, offline;
    };
    for (const Case c : {Case{false, true, true, true, false}, Case{false, true, false, false, false},
                         Case{false, false, true, false, true}, Case{false, false, false, false, true},
                         Case{true, true, true, false, false}, Case{true, false, false, false, false}}) {
        TShifterGrid grid;
        // Both are shown first, so a hidden cursor proves that Tick hid it.
        grid.OnlineCursor()->show();
        grid.OfflineCursor()->show();
        // Full scale on both axes puts the 16 by 16 cursor's top-left corner at (240, 240), its
        // far edge at 256.
        grid.SetCursorFromRaw(4095, 4095);
        grid.Tick({0, c.trails, c.selected, c.streaming});
        const auto where = [&] { return ::testing::Message() << c.trails << c.selected << c.streaming; };
        EXPECT_EQ(!grid.OnlineCursor()->isHidden(), c.online) << where();
        EXPECT_EQ(!grid.OfflineCursor()->isHidden(), c.offline) << where();
        QLabel* shown = c.online ? grid.OnlineCursor() : c.offline ? grid.OfflineCursor() : nullptr;
        if (shown) {
            EXPECT_EQ(shown->geometry(), QRect(240, 240, 16, 16)) << where();
        }
    }
}

// The two pictures differ at their centre pixel, so a trail pixel tells which cursor left it.
TEST_F(ShifterGridTest, TrailsKeepEachTicksPictureUntilCleared) {
    const QImage online = grid.OnlinePixmap().toImage();
    const QImage offline = grid.OfflinePixmap().toImage();
    ASSERT_EQ(online.size(), QSize(16, 16));
    ASSERT_NE(online.pixel(8, 8), offline.pixel(8, 8));
    // The centre of this picture lands at (8, 248).
    grid.SetCursorFromRaw(0, 4095);  // top-left corner at (0, 240)
    grid.Tick({0, true, true, true});
    // Its centre lands at (135, 120); the next tick is unselected, so the offline picture is
    // stamped.
    grid.SetCursorFromRaw(2048, 2048);  // at (127, 112)
    grid.Tick({0, true, false, false});
    const QImage& trails = grid.TrailLayer();
    EXPECT_EQ(trails.pixel(8, 248), online.pixel(8, 8));
    EXPECT_EQ(trails.pixel(135, 120), offline.pixel(8, 8));
    // A pixel no cursor passed over stays transparent.
    EXPECT_EQ(qAlpha(trails.pixel(60, 60)), 0);
    // A trail shows on the grid itself.
    EXPECT_EQ(grid.grab().toImage().pixel(8, 248), online.pixel(8, 8));

    // Clearing makes both stamped spots transparent again.
    grid.ClearTrails();
    EXPECT_EQ(qAlpha(grid.TrailLayer().pixel(8, 248)), 0);
    EXPECT_EQ(qAlpha(grid.TrailLayer().pixel(135, 120)), 0);
}

// Gears 1, 8 and 10 are checked: lighting one gives it the engaged colour chosen for the grid's
// Base colour and the description "Engaged"; putting it out restores the palette's text colour and
// an empty description.
TEST_F(ShifterGridTest, AnEngagedGearTurnsGreenAndBack) {
    // The normal look is the text colour of the skin in force, before and after a change.
    QPalette skin = grid.palette();
    skin.setColor(QPalette::WindowText, QColor(200, 40, 160));
    grid.setPalette(skin);
    const QColor normal = skin.color(QPalette::WindowText);
    for (int n : {1, 8, 10}) {
        QLabel* gear = grid.Gear(n);
        ASSERT_NE(gear, nullptr);
        EXPECT_EQ(gear->accessibleName(), QStringLiteral("Gear %1").arg(n));
        grid.PaintGear(n, true);
        EXPECT_TRUE(grid.GearLit(n));
        // The green that reads on the grid's ground under the skin in force.
        EXPECT_EQ(gear->palette().color(QPalette::WindowText),
                  TShifterGrid::EngagedColor(grid.palette().color(QPalette::Base)))
            << n;
        EXPECT_EQ(gear->accessibleDescription(), QStringLiteral("Engaged"));
        grid.PaintGear(n, false);
        EXPECT_FALSE(grid.GearLit(n));
        EXPECT_EQ(gear->palette().color(QPalette::WindowText), normal) << n;
        EXPECT_TRUE(gear->accessibleDescription().isEmpty());
    }
    // A gear lit and put out again still follows a later palette change, so lighting it leaves no
    // colour of its own behind; numbers outside 1 to 11 have no gear.
    grid.PaintGear(5, true);
    grid.PaintGear(5, false);
    skin.setColor(QPalette::WindowText, QColor(240, 240, 240));
    grid.setPalette(skin);
    EXPECT_EQ(grid.Gear(5)->palette().color(QPalette::WindowText), QColor(240, 240, 240));
    EXPECT_EQ(grid.Gear(0), nullptr);
    EXPECT_EQ(grid.Gear(12), nullptr);
}

// Tick with the report stream on puts out gear 3 while gear 10, one of the ring's captions, stays
// lit.
TEST_F(ShifterGridTest, StreamingTheConfigurationReportPutsTheGearsOut) {
    grid.PaintGear(3, true);
    grid.PaintGear(10, true);
    grid.Tick({0, false, true, false});
    EXPECT_TRUE(grid.GearLit(3));
    grid.Tick({0, false, true, true});
    EXPECT_FALSE(grid.GearLit(3));
    EXPECT_TRUE(grid.GearLit(10));  // only the grid's own gears
}

// Gears 1 to 8 show their own number in a 27 pixel font, 39 high, and wide enough for their text.
TEST_F(ShifterGridTest, TheTickPlacesTheGearNumbersForTheShifterType) {
    for (int n = 1; n <= 8; ++n) {
        QLabel* gear = grid.Gear(n);
        EXPECT_EQ(gear->text(), QString::number(n));
        EXPECT_EQ(gear->font().pixelSize(), 27);
        EXPECT_EQ(gear->height(), 39);
        // 15 wide for Arial's digits; wider where another font stands in and needs it.
        EXPECT_GE(gear->width(), 15);
        EXPECT_GE(gear->width(), gear->fontMetrics().horizontalAdvance(gear->text())) << n;
    }
    // With x1 at 30 and type 0, odd gears sit in the top row at y 26 and even gears in the bottom
    // row at y 194.
    grid.SetLinePos(GridLine::X1, 30);
    grid.Tick({0, false, true, false});
    struct Spot {
        int gear;
        QPoint at;
    };
    for (const Spot s : {Spot{1, {15, 26}}, Spot{2, {15, 194}}, Spot{3, {71, 26}}, Spot{8, {215, 194}}}) {
        EXPECT_EQ(grid.Gear(s.gear)->pos(), s.at) << s.gear;
        EXPECT_FALSE(grid.Gear(s.gear)->isHidden()) << s.gear;
    }

    // Type 1 shows gears 1 and 2 only, captioned as set, each centred across the 255 pixel width
    // in the same rows.
    grid.SetGearCaptions(QStringLiteral("9"), QStringLiteral("10"));
    grid.Tick({1, false, true, false});
    for (int n = 3; n <= 8; ++n) EXPECT_TRUE(grid.Gear(n)->isHidden()) << n;
    QLabel* second = grid.Gear(2);
    EXPECT_GT(second->width(), 15);  // "10" needs more room than one digit
    EXPECT_GE(second->width(), second->fontMetrics().horizontalAdvance(QStringLiteral("10")));
    EXPECT_EQ(second->pos(), QPoint((255 - second->width()) / 2, 194));
    const QPoint firstAt((255 - grid.Gear(1)->width()) / 2, 26);
    EXPECT_EQ(grid.Gear(1)->pos(), firstAt);

    // With no shifter type the labels stay where they are.
    grid.SetLinePos(GridLine::Y1, 120);
    // Type -1 moves no label, even after y1 changes, and gear 3 stays hidden.
    grid.Tick({-1, false, false, false});
    EXPECT_EQ(grid.Gear(1)->pos(), firstAt);
    EXPECT_TRUE(grid.Gear(3)->isHidden());
}

// For each case x1 is shrunk to 5 by 5 first, to show that Housekeeping restores its geometry as
// well as setting the colour.
TEST_F(ShifterGridTest, HousekeepingColoursTheLinesAndCaptionsTheHiddenRing) {
    QWidget* ring = grid.findChild<QWidget*>(QStringLiteral("RingPanel"));
    ASSERT_NE(ring, nullptr);
    struct Case {
        bool light;
        int version;
        const char* captions[3];
    };
    for (const Case& c : {Case{true, 1, {"9", "10", "11"}}, Case{false, 2, {"11", "12", "16"}}}) {
        Line("x1")->resize(5, 5);
        grid.Housekeeping(c.light, c.version);
        // The Light case colours the lines red, the other the tooltip background colour, and the
        // x1 control takes the same colour.
        EXPECT_EQ(grid.LineColor(), c.light ? QColor(Qt::red) : QToolTip::palette().color(QPalette::ToolTipBase));
        EXPECT_EQ(grid.LineControl(GridLine::X1)->Color(), grid.LineColor());
        EXPECT_EQ(Line("x1")->geometry(), QRect(52, -22, 20, 300));
        // Gears 9 to 11 are captioned by the version: 9, 10, 11 for version 1 and 11, 12, 16 for
        // version 2.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(grid.Gear(9 + i)->text(), QLatin1String(c.captions[i]));
    }
    // The ring stays hidden at 302 by 47 with 36 pixel backgrounds in one row.
    EXPECT_TRUE(ring->isHidden());
    EXPECT_EQ(ring->size(), QSize(302, 47));
    QLabel* first = Child("bg9");
    QLabel* last = Child("bg11");
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->size(), QSize(36, 36));
    EXPECT_EQ(first->y(), last->y());
    // The left margin equals the right one, so the row is centred, and gear 11 sits centred on its
    // background.
    EXPECT_EQ(first->x(), 302 - (last->x() + last->width()));  // a centred row
    EXPECT_EQ(grid.Gear(11)->geometry().center(), last->geometry().center());
}

}  // namespace
}  // namespace dravo::test
