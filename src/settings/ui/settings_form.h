#pragma once
// The preferences dialog: the wheel base's general configuration (force multiplier, encoder
// position correction, debug mode), the start-up update check, and the program's place on the
// desktop (close to the tray, start minimised, start with the desktop session). Made once and reused; every
// showing asks the wheel base for its general configuration afresh, and OK stays off until the
// answer is shown, so OK only ever writes the device's values with the user's changes.
#include <QDialog>
#include <functional>

#include "common/ui/decimal_edit.h"
#include "settings/autostart.h"
#include "wheelbase/records.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace dravo {

class TOskelConfig;

class TFormSettings : public QDialog {
    Q_OBJECT
public:
    // `config` keeps General/Check4Updates and General/ApplyAsYouMove.
    TFormSettings(TOskelConfig& config, QWidget* parent = nullptr);
    // Sets the update box from the store. Called by the owner once its connections are made.
    void FormCreate();

    // The record the three device controls show now; the force multiplier, which is only
    // shown, exactly as the device sent it.
    TGeneralConfig GeneralConfig() const;
    // Whether the Base page's changes go to the wheel base as they are made (off by default).
    static bool ApplyAsYouMove(TOskelConfig& config);
    // Puts a general configuration read from the wheel base into the controls and enables OK.
    void ShowGeneralConfig(const TGeneralConfig& config);
    // The desktop's tray as it is now: without one "Close to tray" is off and says why, and
    // "Start minimised" says that the window then starts minimised.
    void SetTrayAvailable(bool available);
    // The autostart entry the "Start with the desktop session" box writes and removes; the box
    // shows whether it is there each time the dialog shows.
    void SetAutostart(const Autostart& autostart);

    ui::TDecimalEdit* forceMultiplier = nullptr;
    QCheckBox* chkEnableEncoderPosFix = nullptr;
    QCheckBox* chkEnableDebug = nullptr;
    QCheckBox* chkForUpdates = nullptr;
    QCheckBox* chkApplyAsYouMove = nullptr;
    QCheckBox* chkCloseToTray = nullptr;
    QCheckBox* chkStartMinimised = nullptr;
    QCheckBox* chkAutostart = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

signals:
    // Each showing (OK is off until ShowGeneralConfig): the owner asks the wheel base for its
    // general configuration.
    void FormShow();
    // OK: the owner writes GeneralConfig() and has the device store its global configuration.
    void OkClicked();
    // The user switched "Apply as you move".
    void ApplyAsYouMoveChanged(bool on);
    // A settings write failed (the message says why).
    void WriteFailed(const QString& message);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chkForUpdatesClick();
    void StoreBool(const char* key, bool value);
    void chkAutostartClick();

    TOskelConfig& config_;
    Autostart autostart_{AutostartPlaces{}};
};

}  // namespace dravo
