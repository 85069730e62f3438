#pragma once
// The tag of each page of the main window. The page showing decides which device's reports are
// wanted: the wheel base's while Base, Hardware, Debug or Monitor shows, the shifter's while
// Shifter shows.
namespace dravo {

enum class PageTag : int { None = 0, Base = 1, Hardware = 2, Shifter = 3, Debug = 4, Monitor = 5 };

constexpr bool IsWheelBasePage(PageTag tag) {
    return tag == PageTag::Base || tag == PageTag::Hardware || tag == PageTag::Debug || tag == PageTag::Monitor;
}

}  // namespace dravo
