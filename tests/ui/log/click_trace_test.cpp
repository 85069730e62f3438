/*
 * Checks ClickTrace, which writes a line for a left click on a named control in a named window,
 * prefixed "[window][control][Base]" and, for controls that have one, followed by the control's
 * value as it was before the click. The fixture builds a 400x300 window named "MainForm" and
 * installs a trace whose first callback appends each written line to `lines` and whose second
 * always returns "Base". Each test places children on the window, shows it, clicks, and compares
 * the whole list of lines, so an extra, missing or reordered line fails.
 */
#include "log/ui/click_trace.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "shifter/ui/shifter_grid.h"

#include <functional>
#include <memory>
#include <ostream>

namespace dravo {
namespace {

class ClickTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->setObjectName("MainForm");
        window->resize(400, 300);
        // The second callback gives the last bracketed tag of every line, which is why each
        // expected prefix here ends in "[Base]"; install() runs before any test clicks.
        trace = std::make_unique<ClickTrace>([this](const QString& line) { lines << line; },
                                             [] { return QStringLiteral("Base"); });
        trace->install();
    }

    // An ASSERT failure here returns from this helper only, and the test body still runs on.
    void showWindow() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<ClickTrace> trace;
    QStringList lines;
};

struct ControlCase {
    const char* label;
    std::function<QWidget*(QWidget* window)> make;  // returns the widget to click
    QStringList expected;
};

// Lets gtest print a case by its label when a parameterised test fails.
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.label; }

class ClickTraceControls : public ClickTraceTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ClickTraceControls, WritesTheClickAndTheValueBeforeTheClick) {
    // The case's controls are created before the window is shown so they appear with it; the click
    // goes straight to the target widget.
    QWidget* target = GetParam().make(window.get());
    showWindow();
    QTest::mouseClick(target, Qt::LeftButton);
    EXPECT_EQ(lines, GetParam().expected);
}

// The new W is owned by `window`, so it is deleted with the window; it gets the name the trace
// writes and a geometry inside the 400x300 window.
template <class W>
W* placed(QWidget* window, const char* name, QRect geometry = QRect(10, 10, 160, 30)) {
    auto* w = new W(window);
    w->setObjectName(name);
    w->setGeometry(geometry);
    return w;
}

const ControlCase kControlCases[] = {
    {"UntickedCheckBox",
     [](QWidget* win) {
         // An unticked box is written as "Checked: False", the value before the click, which then
         // ticks it.
         auto* box = placed<QCheckBox>(win, "chkAnimate");
         box->setText("Enable animation");
         return box;
     },
     {"[MainForm][chkAnimate][Base] Clicked", "[MainForm][chkAnimate][Base] Checked: False"}},
    {"TickedCheckBox",
     [](QWidget* win) {
         auto* box = placed<QCheckBox>(win, "chkCenter");
         box->setChecked(true);
         return box;
     },
     {"[MainForm][chkCenter][Base] Clicked", "[MainForm][chkCenter][Base] Checked: True"}},
    {"DisabledCheckBox",
     [](QWidget* win) {
         auto* box = placed<QCheckBox>(win, "chkLocked");
         // A disabled box is still written on a click, with its unchanged state.
         box->setEnabled(false);
         return box;
     },
     {"[MainForm][chkLocked][Base] Clicked", "[MainForm][chkLocked][Base] Checked: False"}},
    {"Slider",
     [](QWidget* win) {
         auto* slider = placed<QSlider>(win, "tbAngle");
         slider->setOrientation(Qt::Horizontal);
         slider->setRange(0, 1000);
         slider->setValue(370);
         slider->setEnabled(false);  // keeps the value still under the click
         return slider;
     },
     {"[MainForm][tbAngle][Base] Clicked", "[MainForm][tbAngle][Base] Trackbar value: 370"}},
    {"CheckableGroupBox",
     [](QWidget* win) {
         // The box is 200x120 so that the click at its centre lands in its body; being checkable,
         // it gets a "Checked" line, while the plain box below gets only "Clicked".
         auto* group = placed<QGroupBox>(win, "grpFFB", QRect(10, 10, 200, 120));
         group->setTitle("Force feedback");
         group->setCheckable(true);
         group->setChecked(true);
         return group;
     },
     {"[MainForm][grpFFB][Base] Clicked", "[MainForm][grpFFB][Base] Checked: True"}},
    {"PlainGroupBox",
     [](QWidget* win) { return placed<QGroupBox>(win, "grpPlain", QRect(10, 10, 200, 120)); },
     {"[MainForm][grpPlain][Base] Clicked"}},
    {"LineEdit",
     [](QWidget* win) {
         auto* edit = placed<QLineEdit>(win, "edtName");
         edit->setText("My wheel");
         return edit;
     },
     {"[MainForm][edtName][Base] Clicked", "[MainForm][edtName][Base] Edit Value: My wheel"}},
    {"SpinBoxThroughItsInnerEdit",
     [](QWidget* win) {
         auto* spin = placed<QDoubleSpinBox>(win, "spnGain");
         // The C locale fixes the decimal point, so the edit's text is "1.50" on any system.
         spin->setLocale(QLocale::c());
         spin->setDecimals(2);
         spin->setValue(1.5);
         // The click lands on the spin box's unnamed inner edit; the line names the spin box and
         // writes the edit's text.
         return static_cast<QWidget*>(spin->findChild<QLineEdit*>());
     },
     {"[MainForm][spnGain][Base] Clicked", "[MainForm][spnGain][Base] Edit Value: 1.50"}},
    {"LineControl",
     [](QWidget* win) {
         auto* line = placed<QFrame>(win, "lineGate3", QRect(12, 34, 80, 4));
         // Marked with the line-control property, this frame writes its top and then its left:
         // QRect(12, 34, ...) gives "34/12".
         line->setProperty(ClickTrace::kLineControlProperty, true);
         return line;
     },
     {"[MainForm][lineGate3][Base] Clicked", "[MainForm][lineGate3][Base] Line Pos: 34/12"}},
    {"UnnamedWidgetCountsAsItsNamedParent",
     [](QWidget* win) {
         auto* panel = placed<QWidget>(win, "pnlBase", QRect(0, 0, 300, 200));
         // The label has no object name, so the line names its nearest named ancestor, pnlBase,
         // and a label adds no value line.
         auto* label = new QLabel("Steering", panel);
         label->setGeometry(20, 20, 100, 20);
         return static_cast<QWidget*>(label);
     },
     {"[MainForm][pnlBase][Base] Clicked"}},
};

INSTANTIATE_TEST_SUITE_P(Controls, ClickTraceControls, ::testing::ValuesIn(kControlCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ClickTraceTest, RealClickThroughTheWindowIsWrittenOnceAndStillReachesTheControl) {
    auto* box = placed<QCheckBox>(window.get(), "chkAnimate");
    box->setText("Enable animation");
    showWindow();
    // The click goes to the window's handle at the box's centre, in window coordinates since the
    // box is a direct child, so it reaches the box through Qt's normal delivery and must still be
    // written only once.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, box->geometry().center());
    EXPECT_EQ(lines, (QStringList{"[MainForm][chkAnimate][Base] Clicked", "[MainForm][chkAnimate][Base] Checked: False"}));
    EXPECT_TRUE(box->isChecked());  // the click was not swallowed
}

TEST_F(ClickTraceTest, IgnoresOtherButtonsUnnamedWindowsAndAClosingProgram) {
    auto* box = placed<QCheckBox>(window.get(), "chkAnimate");
    showWindow();
    QTest::mouseClick(box, Qt::RightButton);
    EXPECT_TRUE(lines.isEmpty());

    // Disabling the trace stops the writing; it is enabled again before the next check, so the
    // empty window name alone explains the silence there.
    trace->setEnabled(false);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(lines.isEmpty());
    trace->setEnabled(true);

    // With an empty window name no line is written, even for a left click on a named control.
    window->setObjectName(QString());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ClickTraceTest, AShifterGateLineWritesItsPosition) {
    auto* grid = new TShifterGrid(window.get());
    grid->move(40, 30);
    showWindow();
    struct Case {
        GridLine line;
        QString pos;  // top/left of the line's box in the grid
    };
    // The expected positions are the top/left of each line's box in grid coordinates; a negative
    // value means the box starts above or left of the grid's origin.
    for (const Case& c : {Case{GridLine::X1, "-22/52"}, Case{GridLine::X3, "-22/175"}, Case{GridLine::Y2, "164/-20"}}) {
        lines.clear();
        TGridLineControl* control = grid->LineControl(c.line);
        // Just beside the drawn line, where the grid shows it.
        const QPoint onLine =
            IsVertical(c.line) ? QPoint(4, TGridLineControl::kLead + 40) : QPoint(TGridLineControl::kLeadH + 40, 4);
        // The point is mapped into window coordinates because the click is delivered through the
        // window's handle.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, control->mapTo(window.get(), onLine));
        const QString p = "[MainForm][" + control->objectName() + "][Base]";
        // The lines are joined so that a mismatch prints all of them at once.
        EXPECT_EQ(lines.join('\n').toStdString(), (p + " Clicked\n" + p + " Line Pos: " + c.pos).toStdString());
    }
}

}  // namespace
}  // namespace dravo
