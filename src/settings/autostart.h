#pragma once
// Starting with the desktop session: a desktop entry of the program's name in the user's
// autostart folder, which every desktop that follows the XDG autostart rules reads at log-in.
// Enabling writes that one file (a copy of the entry installed with the program, or, where the
// program does not run installed, an entry that names this program file); disabling removes
// that one file and nothing else. The entry starts the program in the system tray.
#include <QByteArray>
#include <QString>
#include <utility>

namespace dravo {

// The option that starts the program with its window in the tray (minimised where the desktop
// has no tray).
inline constexpr char kStartMinimisedOption[] = "minimised";

struct AutostartPlaces {
    QString folder;     // the user's autostart folder
    QString installed;  // the entry installed with the program; empty: none
    QString program;    // the program file an entry of its own starts
};

class Autostart {
public:
    explicit Autostart(AutostartPlaces places) : places_(std::move(places)) {}
    // The running program's: $XDG_CONFIG_HOME/autostart (when that is an absolute path), else
    // ~/.config/autostart; the installed entry beside the program; the program file.
    static Autostart ThisProgram();
    static QString UserFolder();

    // The user's entry: <folder>/com.dravo_racing.DravoWheelConfig.desktop.
    QString EntryPath() const;
    // The entry is there and not switched off in it (Hidden=true, or a desktop's own key
    // X-GNOME-Autostart-enabled=false, which session settings tools write).
    bool Enabled() const;
    // Writes or removes the entry. Answers false, with the reason in `error`, when that failed;
    // nothing else in the folder is touched either way.
    bool SetEnabled(bool on, QString* error);

    // The text of an entry that starts `program` in the tray; empty (and the reason in `error`)
    // when the path cannot be written into an Exec line (a control character in it).
    static QByteArray EntryFor(const QString& program, QString* error);
    // `argument` as one argument of an Exec line: quoted, with the desktop entry's escapes.
    static QString ExecArgument(const QString& argument);

private:
    AutostartPlaces places_;
};

}  // namespace dravo
