#pragma once
// The two skins of the program, "Dark" and "Light": a complete palette and a style each (settings/ui/skin_style.h).
#include <QColor>
#include <QString>

namespace dravo {

// Applies the skin to the whole application; false for an unknown name.
bool SelectSkin(const QString& name);
QString CurrentSkin();

// The contrast ratio of two colours as readability guidelines define it: (L1 + 0.05) / (L2 + 0.05)
// of their relative luminances, lighter over darker; 1 for equal colours, 21 for black on white.
double ContrastRatio(const QColor& a, const QColor& b);

// Black or white, whichever stands out more from `background`: the text of a control whose
// background is a signal colour (a lamp) rather than the skin's.
QColor ReadableTextOn(const QColor& background);

}  // namespace dravo
