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
    // Whether the wheel base can take commands. While it cannot, Load is greyed and so is the
    // Save of a device profile, saying `reason`; a custom profile's Save writes its files.
    void SetWheelBaseAvailable(bool available, const QString& reason);

    QComboBox* cProfiles = nullptr;
    QPushButton* btnRenameProfile = nullptr;
    QPushButton* btnAddProfile = nullptr;
    QPushButton* btnDeleteProfile = nullptr;
    QPushButton* btnLoadProfile = nullptr;
    QPushButton* btnSaveProfile = nullptr;

private:
    bool CustomSelected() const;
    // Enables the buttons for the selection, the wheel base and whether a save rests.
    void ShowButtons();

    bool wheelBase_ = true;
    QString wheelBaseWhy_;
    bool saveOn_ = true;  // Save as the wheel base allows it: off from a save until its delay passed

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
