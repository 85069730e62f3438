// The status bar's panels say what they show when the pointer rests on them, and its connection
// lamps show their state in colour and in words.
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include "app/status_bar.h"

namespace dravo::test {
namespace {

struct TipCase {
    int panel;
    QString iconText;  // set on the panel's lamp first (empty: left as it is)
    QString tip;
};

// The tip of each panel with the state it has, as the pointer resting on it shows it.
TEST(StatusBar, EachPanelSaysWhatItShows) {
    const TipCase cases[] = {
        {TStatusBar::kSelectionPanel, {}, QStringLiteral("Reserved: this panel shows no state")},
        {TStatusBar::kInfoPanel,
         {},
         QStringLiteral("The wheel's angle while the pointer rests on the wheel picture, or the shifter test's gear "
                        "counters (gear 1/gear 2)")},
        {TStatusBar::kWheelBaseIcon, QStringLiteral("Connected"), QStringLiteral("Wheel base: connected")},
        {TStatusBar::kWheelBaseLabel, QStringLiteral("Restarting"), QStringLiteral("Wheel base: restarting")},
        {TStatusBar::kShifterIcon, QStringLiteral("Disconnected"), QStringLiteral("Shifter: not connected")},
        {TStatusBar::kShifterLabel, QStringLiteral("Connected"), QStringLiteral("Shifter: connected")},
        {TStatusBar::kPedalIcon,
         {},
         QStringLiteral("Pedal: no pedal is supported by this version, so none is ever connected")},
        {TStatusBar::kPedalLabel,
         {},
         QStringLiteral("Pedal: no pedal is supported by this version, so none is ever connected")},
        {TStatusBar::kFirmwarePanel, {}, QStringLiteral("Firmware version of the device whose page shows: 0.0.0.0")},
    };
    TStatusBar bar;
    bar.resize(bar.sizeHint());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    for (const TipCase& c : cases) {
        if (!c.iconText.isEmpty()) {
            const int icon = c.panel == TStatusBar::kWheelBaseLabel ? TStatusBar::kWheelBaseIcon
                             : c.panel == TStatusBar::kShifterLabel ? TStatusBar::kShifterIcon
                                                                    : c.panel;
            bar.SetPanelText(icon, c.iconText);
        }
        const QPoint at = bar.PanelRect(c.panel).center();
        ASSERT_EQ(bar.PanelAt(at.x()), c.panel);
        QHelpEvent help(QEvent::ToolTip, at, bar.mapToGlobal(at));
        QCoreApplication::sendEvent(&bar, &help);
        EXPECT_EQ(QToolTip::text(), c.tip) << c.panel;
        QToolTip::hideText();
    }
    // The status line's tip holds the whole message, which the panel may cut short.
    const QString message = QStringLiteral("A long message ") + QString(200, QLatin1Char('x'));
    bar.SetPanelText(TStatusBar::kMessagePanel, message);
    EXPECT_EQ(bar.PanelToolTip(TStatusBar::kMessagePanel), QStringLiteral("The last status message: ") + message);
}

// The hue at the middle of a lamp panel.
int LampHue(TStatusBar& bar, int panel) {
    int x = 0;
    for (int i = 0; i < panel; ++i) x += bar.PanelWidth(i);
    const QImage image = bar.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QPoint middle(static_cast<int>((x + bar.PanelWidth(panel) / 2) * ratio),
                        static_cast<int>(bar.height() / 2 * ratio));
    return image.pixelColor(middle).hsvHue();
}

TEST(StatusBarLamps, EachStateHasItsColourAndItsWords) {
    struct Case {
        const char* text;
        const char* words;
        int hueMin, hueMax;  // green about 128, amber about 38, red about 4
    };
    const Case cases[] = {
        {"Connected", "connected", 100, 150},
        {"Present", "present, not chosen", 25, 55},
        {"Disconnected", "not connected", 0, 15},
    };
    TStatusBar bar;
    bar.resize(bar.sizeHint());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bar.SetPanelText(TStatusBar::kShifterIcon, QString::fromLatin1(c.text));
        EXPECT_TRUE(bar.accessibleDescription().contains(QStringLiteral("Shifter: ") + QLatin1String(c.words) +
                                                         QLatin1Char(',')))
            << bar.accessibleDescription().toStdString();
        const int hue = LampHue(bar, TStatusBar::kShifterIcon);
        EXPECT_GE(hue, c.hueMin);
        EXPECT_LE(hue, c.hueMax);
    }
}

}  // namespace
}  // namespace dravo::test
