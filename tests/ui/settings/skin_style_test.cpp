// What the skins' style draws where it differs from the plain style: group box titles clear of
// their contents and of their frame line, a button's frame in the accent colour under the mouse,
// and palettes that pass from a widget to its children.
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "common/ui/tool_icons.h"
#include "settings/ui/skin_style.h"
#include "settings/ui/skins.h"

namespace dravo::test {
namespace {

// Selects the skin named by the parameter before each test and Dark again after; Style() is null
// unless the application style is a SkinStyle, which the drawing tests assert first.
class SkinStyleTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(SelectSkin(QString::fromLatin1(GetParam()))); }
    void TearDown() override { SelectSkin(QStringLiteral("Dark")); }
    static const SkinStyle* Style() { return dynamic_cast<const SkinStyle*>(QApplication::style()); }
};

// Fills the option from the box itself, as the box does when it paints, so the rectangles returned
// are the ones the style lays out; the check box sub-control is requested only for a checkable
// box.
QRect SubRect(const QGroupBox& box, QStyle::SubControl sub) {
    QStyleOptionGroupBox opt;
    opt.initFrom(&box);
    opt.text = box.title();
    opt.textAlignment = box.alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box.isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    return box.style()->subControlRect(QStyle::CC_GroupBox, &opt, sub, &box);
}

TEST_P(SkinStyleTest, AGroupBoxTitleIsClearOfItsContentsAndItsCheckBox) {
    ASSERT_NE(Style(), nullptr);
    // The title is checked both without and with a check box beside it.
    for (const bool checkable : {false, true}) {
        QGroupBox box(QStringLiteral("Damper"));
        box.setCheckable(checkable);
        auto* layout = new QVBoxLayout(&box);
        auto* child = new QLabel(QStringLiteral("Force"), &box);
        layout->addWidget(child);
        // At its size hint the box has no spare room, so a title that runs into its contents shows
        // up here.
        box.resize(box.sizeHint());
        box.show();
        // Waiting for exposure lets the layout place the label before its geometry is read.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        const QRect title = SubRect(box, QStyle::SC_GroupBoxLabel);
        const QRect frame = SubRect(box, QStyle::SC_GroupBoxFrame);
        // The title is at least as wide as its text, the label starts below it, the title reaches
        // below the frame's top edge, and it sits at least 8 pixels in from the frame's left edge.
        EXPECT_GE(title.width(), box.fontMetrics().horizontalAdvance(box.title())) << checkable;
        EXPECT_GT(child->geometry().top(), title.bottom()) << checkable;
        EXPECT_GT(title.bottom(), frame.top()) << "the title sits in the frame's top line";
        EXPECT_GE(title.left(), frame.left() + 8) << checkable;
        if (checkable) {
            const QRect check = SubRect(box, QStyle::SC_GroupBoxCheckBox);
            EXPECT_FALSE(check.intersects(title));
            // The check box lies wholly to the left of the title.
            EXPECT_LT(check.right(), title.left());
        }
    }
}

TEST_P(SkinStyleTest, AButtonFrameTakesTheAccentColourUnderTheMouse) {
    ASSERT_NE(Style(), nullptr);
    QPushButton button(QStringLiteral("Apply"));
    const QSize size = button.sizeHint();
    for (const bool hover : {false, true}) {
        // A transparent start lets the centre pixel show whether the panel fills its inside.
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QStyleOptionButton opt;
        opt.initFrom(&button);
        opt.rect = QRect(QPoint(0, 0), size);
        // MouseOver is cleared in the plain pass so it cannot keep a hover state that initFrom
        // copied from the widget.
        opt.state |= QStyle::State_Enabled;
        if (hover) opt.state |= QStyle::State_MouseOver;
        else opt.state &= ~QStyle::State_MouseOver;
        QPainter painter(&image);
        // Only the panel primitive is drawn, with no label, so the sampled pixels show the frame
        // and fill alone.
        Style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &painter, &button);
        painter.end();
        // The middle of the left edge is drawn in one colour, with no blend of the corners.
        EXPECT_EQ(image.pixelColor(0, size.height() / 2).rgb(), (hover ? Style()->Accent() : Style()->Frame()).rgb())
            << "hover " << hover;
        EXPECT_EQ(image.pixelColor(size.width() / 2, size.height() / 2).alpha(), 0) << "the inside is not filled";
    }
}

// The palette is set on the parent after the child already exists; once shown, the child still
// reports the parent's text colour.
TEST_P(SkinStyleTest, APaletteSetOnAWidgetReachesItsChildren) {
    QWidget parent;
    auto* child = new QLabel(QStringLiteral("4"), &parent);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::WindowText, QColor(0x12, 0x34, 0x56));
    parent.setPalette(palette);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    EXPECT_EQ(child->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
}

// The tool buttons' icons are drawn in the skin's colours each time they are shown: one made
// under one skin shows in the other's colours after a switch.
TEST(ToolIcons, FollowTheSkinInUse) {
    // Each icon is made once and rendered under Dark, disabled under Dark and under Light, so any
    // difference comes from the skin in force at render time.
    for (const auto kind : {ui::ToolIcon::List, ui::ToolIcon::NewFolder, ui::ToolIcon::Trash}) {
        const QIcon icon = ui::MakeToolIcon(kind);
        ASSERT_TRUE(SelectSkin(QStringLiteral("Dark")));
        const QImage dark = icon.pixmap(QSize(16, 16)).toImage();
        const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
        ASSERT_TRUE(SelectSkin(QStringLiteral("Light")));
        const QImage light = icon.pixmap(QSize(16, 16)).toImage();
        // Dark is restored before the checks, so a failed expectation does not leave the next kind
        // or the next test under Light.
        SelectSkin(QStringLiteral("Dark"));
        // More than 10 pixels over half opaque shows the icon drew something, so the two
        // inequalities below cannot pass by comparing blank images.
        int inked = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) inked += qAlpha(dark.pixel(x, y)) > 128;
        EXPECT_GT(inked, 10) << static_cast<int>(kind);
        EXPECT_NE(dark, light) << static_cast<int>(kind);
        EXPECT_NE(dark, disabled) << static_cast<int>(kind);
    }
}

// Every SkinStyleTest test runs under both skins.
INSTANTIATE_TEST_SUITE_P(Skins, SkinStyleTest, ::testing::Values("Dark", "Light"));

}  // namespace
}  // namespace dravo::test
