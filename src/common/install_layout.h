#pragma once
// What an installed copy of the program finds beside itself. `cmake --install` and the Debian
// package put the program in <prefix>/bin and its udev rule in <prefix>/lib/udev/rules.d; the
// rule being there is what tells an installed program from a build tree or a portable copy.
#include <QString>
#include <QStringList>

namespace dravo {

inline constexpr char kUdevRuleName[] = "70-dravo.rules";
// Where the rule is in the source tree, for a program that does not run installed.
inline constexpr char kUdevRuleInSources[] = "dist/linux/70-dravo.rules";

// The installed udev rule (a clean absolute path) of a program whose file is in programDir; empty
// when that program does not run from an installed tree.
QString InstalledUdevRule(const QString& programDir);
// The same for the running program (empty before the application object exists).
QString InstalledUdevRule();

// The name of the program's desktop entry, of its autostart entry too.
inline constexpr char kDesktopEntryName[] = "com.dravo_racing.DravoWheelConfig.desktop";

// The autostart entry installed with the program (<prefix>/share/dravo-wheel-config/autostart)
// of a program whose file is in programDir; empty when there is none.
QString InstalledAutostartEntry(const QString& programDir);

// The folders udev reads rules from, in its order: a file in an earlier folder hides one of the
// same name in a later one. /etc, /run, /usr/local/lib and /usr/lib (/lib on a system without
// merged /usr), each with udev/rules.d.
QStringList UdevRuleFolders();
// True when udev reads the rules in the folder of ruleFile (one of UdevRuleFolders).
bool UdevReadsRule(const QString& ruleFile);

}  // namespace dravo
