#pragma once
// Where the program keeps its files. One rule for all of them: beside the program when its
// folder is writable (a portable install or a build tree) and it does not run installed, else in the user's own folders
// (XDG config for the settings, XDG data for the profiles, XDG state for the logs).
#include <QString>

namespace dravo {

class AppPaths {
public:
    // The folder of the running program file.
    static QString programDir();
    // True when files are kept beside the program.
    static bool portable();
    // The rule behind portable() for a program in programDir: its folder is writable and it is not
    // an installed copy (see InstalledUdevRule).
    static bool keepsFilesBeside(const QString& programDir);
    // Full path of the settings file: "<program name>.ini".
    static QString settingsFile();
    // The settings file of the program named `programName` kept in the same place (dravoctl reads
    // and writes the window program's "DravoWheelConfig.ini").
    static QString settingsFile(const QString& programName);
    // Folder of the custom profiles ("profiles") and of the log files ("logs").
    static QString profilesDir();
    static QString logsDir();

    // Tests point everything at one folder of their own (empty restores the real rule).
    static void setRootOverride(const QString& dir);

private:
    static QString userFolder(int standardLocation, const QString& fallbackSub);
};

}  // namespace dravo
