#pragma once
// Small icons for the tool buttons, drawn in code with the colours of the skin in use when they
// are shown: no icon theme is looked up, so making them costs nothing at start-up, and they
// follow a change of skin.
#include <QIcon>

namespace dravo::ui {

enum class ToolIcon {
    List,       // lines of a list: rename the selected entry
    NewFolder,  // a folder with a plus: add
    Trash,      // a waste bin: delete
    Heart,      // support the program
};

QIcon MakeToolIcon(ToolIcon kind);

}  // namespace dravo::ui
