// The status bar's connection lamps: their colour and the same state in words.
#include <QImage>
#include <gtest/gtest.h>

#include "app/status_bar.h"

namespace dravo::test {
namespace {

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
