#pragma once
// The settings of the program's place on the desktop, in the settings file's [General] section:
// the preferences dialog writes them, the main window acts on them.
namespace dravo::tray_settings {

inline constexpr char kSection[] = "General";
// The close box hides the window into the system tray (where the desktop has one).
inline constexpr char kCloseToTray[] = "CloseToTray";
// The program starts with its window in the tray (minimised where the desktop has none).
inline constexpr char kStartMinimised[] = "StartMinimised";
// The notice that the program keeps running in the tray was given once.
inline constexpr char kTrayNoticeShown[] = "TrayNoticeShown";

}  // namespace dravo::tray_settings
