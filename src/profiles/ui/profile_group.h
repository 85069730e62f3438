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

    // Shows the list and its selected entry (as the profiles have them); reports nothing.
    void ShowList(const QStringList& names, int selected);
    void ShowSelection(int index);
    // Selects an entry as the user would; SelectionChanged reports a change.
    void SetSelectedIndex(int index);
    int SelectedIndex() const;
    int Count() const;
    QString Name(int index) const;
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
    // The user (or SetSelectedIndex) selected another entry.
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
