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
    void LoadClicked();
};

}  // namespace dravo
