#pragma once
// The game profiles dialog (Window > Game profiles...): the table of games and the profile each
// one calls for, and the switch for the whole feature. A game is added by picking one of the
// programs running now or by typing its name; its profile is chosen from the current profile
// list. Nothing is stored until OK, which writes the table into the settings file and hands it
// on; Cancel (or Escape, or the close box) leaves the table as it was.
#include <QDialog>
#include <QStringList>

#include "profiles/game_profiles.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace dravo {

class TOskelConfig;

class TGameProfilesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TGameProfilesDialog(TOskelConfig& config, QWidget* parent = nullptr);

    // Shows the stored table against the current profile list and the programs running now.
    void Prepare(const QStringList& profileNames, const QStringList& runningPrograms);
    // Refills the list of running programs (what is typed stays).
    void ShowRunning(const QStringList& programs);
    // The table as the controls hold it now.
    profiles::GameProfileTable Table() const;

    QCheckBox* chkEnabled = nullptr;
    QTableWidget* gridGames = nullptr;
    QComboBox* cbGame = nullptr;
    QPushButton* btnRefresh = nullptr;
    QComboBox* cbProfile = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemove = nullptr;
    QLabel* lblHint = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

signals:
    // The running programs are wanted again.
    void RefreshClicked();
    // OK: the table has been written into the settings (a failure was reported through
    // WriteFailed) and is the one to watch from now on.
    void TableChanged(const dravo::profiles::GameProfileTable& table);
    void WriteFailed(const QString& message);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddClicked();
    void RemoveClicked();
    void OkClicked();
    // A row for `game` with its profile combo set to `profile` (a reference that names no
    // profile now is kept, marked as missing).
    void AddRow(const QString& game, const QString& profile);
    QComboBox* MakeProfileCombo(const QString& game, const QString& profile);
    void UpdateButtons();

    TOskelConfig& config_;
    QStringList profileNames_;
};

}  // namespace dravo
