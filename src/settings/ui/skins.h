#pragma once
// The two skins of the program, "Dark" and "Light": a complete palette and style sheet each.
#include <QString>

namespace dravo {

// Applies the skin to the whole application; false for an unknown name.
bool SelectSkin(const QString& name);
QString CurrentSkin();

}  // namespace dravo
