/*
 * Builds the Dark and Light skins, each a SkinStyle given its accent and frame colours plus a full
 * application palette built here, and SelectSkin installs both for the whole application and
 * records the name. ContrastRatio computes the guideline contrast of two colours from their
 * relative luminances, and ReadableTextOn uses it to pick black or white text for a coloured
 * background.
 */
#include "settings/ui/skins.h"

#include "settings/ui/skin_style.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace dravo {

namespace {
// The name last accepted by SelectSkin, which CurrentSkin returns; a rejected name leaves it as it
// was.
QString g_current;

// Colours set without a group apply to every colour group. The loop at the end then overrides only
// the Disabled group of the three text roles, so it has to come after them.
QPalette DarkPalette() {
    QPalette p;
    const QColor window(0x2b, 0x2e, 0x34), base(0x1f, 0x22, 0x27), text(0xe6, 0xe6, 0xe6);
    const QColor accent(0xe8, 0xa0, 0x20);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3f, 0x48));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3e, 0x46));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::Mid, QColor(0x44, 0x48, 0x50));
    p.setColor(QPalette::Dark, QColor(0x18, 0x1a, 0x1e));
    p.setColor(QPalette::Light, QColor(0x4a, 0x4f, 0x58));
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x8c, 0x90, 0x98));
    return p;
}

QPalette LightPalette() {
    QPalette p;
    const QColor window(0xef, 0xe9, 0xe1), base(Qt::white), text(0x20, 0x20, 0x20);
    const QColor accent(0xa0, 0x5a, 0x1e);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0xf6, 0xf2, 0xec));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xf8, 0xdc));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xe2, 0xd9, 0xcd));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x8c, 0x4e, 0x18));  // the accent, dark enough to read on the window
    p.setColor(QPalette::Mid, QColor(0xbf, 0xb4, 0xa6));
    p.setColor(QPalette::Dark, QColor(0x9a, 0x8e, 0x80));
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x6e, 0x6e, 0x6e));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x6e, 0x6a, 0x64));
    return p;
}

}  // namespace

// Ties go to black. Pure red has luminance 0.2126: black on it gives 0.2626 / 0.05 = 5.25, white
// gives 1.05 / 0.2626 ≈ 4.0, so black wins.
QColor ReadableTextOn(const QColor& background) {
    return ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
}

// Only the exact, case-sensitive names "Dark" and "Light" are accepted. Any other returns false
// before the style, palette or recorded name change. QApplication takes ownership of the new
// style.
bool SelectSkin(const QString& name) {
    const bool dark = name == QLatin1String("Dark");
    if (!dark && name != QLatin1String("Light")) return false;
    // The style before the palette: setting a style resets the palette to the style's own.
    QApplication::setStyle(dark ? new SkinStyle(QColor(0xe8, 0xa0, 0x20), QColor(0x44, 0x48, 0x4f))
                                : new SkinStyle(QColor(0xa0, 0x5a, 0x1e), QColor(0xbf, 0xb4, 0xa6)));
    QApplication::setPalette(dark ? DarkPalette() : LightPalette());
    g_current = name;
    return true;
}

QString CurrentSkin() { return g_current; }

double ContrastRatio(const QColor& a, const QColor& b) {
    // Linearises an sRGB channel in 0..1 before the weighted sum. Dividing the larger luminance by
    // the smaller makes the ratio the same in either argument order and never below 1.
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const auto luminance = [&](const QColor& c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace dravo
