#pragma once
// The profile group of the Base page: the profile list and its buttons Rename, Add, Delete, Load
// and Save. It shows the names and the selection and says what the user did; it keeps no
// device state.
#include <QGroupBox>
#include <QStringList>

class QComboBox;
class QPushButton;

namespace dravo {

class TProfileGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TProfileGroup(QWidget* parent = nullptr);

    // Replaces the names and selects the first entry; SelectionChanged reports it once.
    void SetNames(const QStringList& names);
    // Selects an entry; SelectionChanged reports a change.
    void SetSelectedIndex(int index);
    int SelectedIndex() const;
    int Count() const;
    QStringList Names() const;
    QString Name(int index) const;
    // List edits that leave the selection where it is (or, for a removed entry, where the list
    // puts it); SelectionChanged reports any change of the selected entry.
    void AppendName(const QString& name);
    void SetName(int index, const QString& name);
    void RemoveEntry(int index);
    // A save turns Save off; the once-a-second update turns it on again.
    void SetSaveEnabled(bool on);
    // Tooltips: what an enabled button does; for a disabled one, also why it is off.
    void ExplainButtons();
    // The once-a-second update of the buttons: Rename, Save and Load need a selection; Save comes
    // back only once the save delay has passed; Delete is for custom profiles (index 4 and above).
    void UpdateButtons(bool saveDelayElapsed);

    QComboBox* cProfiles = nullptr;
    QPushButton* btnRenameProfile = nullptr;
    QPushButton* btnAddProfile = nullptr;
    QPushButton* btnDeleteProfile = nullptr;
    QPushButton* btnLoadProfile = nullptr;
    QPushButton* btnSaveProfile = nullptr;

signals:
    // The selected entry changed (by the user or by the program).
    void SelectionChanged(int index);
    // The user picked an entry in the list (never reported for the program's own selection).
    void UserPicked(int index);
    void LoadClicked();
    void SaveClicked();
    void AddClicked();
    void RenameClicked();
    void DeleteClicked();
};

}  // namespace dravo
