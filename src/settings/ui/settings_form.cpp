/*
 * Builds the preferences dialog and ties its controls to two kinds of storage. The three device
 * controls are filled only by ShowGeneralConfig and read back by GeneralConfig, and the owner
 * carries them to and from the wheel base around the FormShow and OkClicked signals. The update,
 * apply-as-you-move and tray boxes write into TOskelConfig as soon as they are clicked, and the
 * autostart box acts through the Autostart object given by SetAutostart, so none of these waits
 * for OK. Exceptions from a settings write are caught in the slot and passed on as WriteFailed.
 */
#include "settings/ui/settings_form.h"

#include <QGroupBox>
#include <algorithm>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "common/ui/controls.h"
#include "common/ui/disabled_reason.h"
#include "settings/oskel_config.h"
#include "settings/tray_settings.h"

namespace dravo {

namespace {
// Names for the two settings this file owns; ApplyAsYouMove, FormCreate and the click handlers all
// use these same strings, so reads and writes name the same values.
const QString kGeneral = QStringLiteral("General");
const QString kCheck4Updates = QStringLiteral("Check4Updates");
const QString kApplyAsYouMove = QStringLiteral("ApplyAsYouMove");
}  // namespace

TFormSettings::TFormSettings(TOskelConfig& config, QWidget* parent) : QDialog(parent), config_(config) {
    setObjectName(QStringLiteral("FormSettings"));
    setWindowTitle(QStringLiteral("Preferences"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    options->setObjectName(QStringLiteral("sGroupBox1"));
    options->setAccessibleName(options->title());
    auto* optionsLayout = new QVBoxLayout(options);
    auto* multiplierRow = new QHBoxLayout;
    forceMultiplier =
        new ui::TDecimalEdit(options, "forceMultiplier", QStringLiteral("Force Multiplier"), 2, 1.0, 1.0, 100.0, 1.0f);
    forceMultiplier->setEnabled(false);  // shown, not edited
    ui::SetDisabledReason(forceMultiplier,
                          QStringLiteral("set in the wheel base's firmware for its motor; shown here, not changed"));
    multiplierRow->addWidget(ui::MakeBuddyLabel(options, QStringLiteral("Force Multiplier"), forceMultiplier));
    multiplierRow->addWidget(forceMultiplier);
    multiplierRow->addStretch(1);
    optionsLayout->addLayout(multiplierRow);
    chkEnableEncoderPosFix =
        ui::MakeCheckBox(options, "chkEnableEncoderPosFix", QStringLiteral("Enable Encoder position correction"));
    chkEnableDebug = ui::MakeCheckBox(options, "chkEnableDebug", QStringLiteral("Enable debug mode"));
    chkForUpdates = ui::MakeCheckBox(options, "chkForUpdates", QStringLiteral("Check for updates at startup"));
    chkApplyAsYouMove = ui::MakeCheckBox(options, "chkApplyAsYouMove", QStringLiteral("Apply as you move"));
    chkApplyAsYouMove->setToolTip(
        QStringLiteral("Send each change on the Base page to the wheel base while you move it, without Apply"));
    for (QCheckBox* box : {chkEnableEncoderPosFix, chkEnableDebug, chkForUpdates, chkApplyAsYouMove})
        optionsLayout->addWidget(box);
    optionsLayout->addStretch(1);
    layout->addWidget(options, 1);

    auto* desktop = new QGroupBox(QStringLiteral("Desktop"), this);
    desktop->setObjectName(QStringLiteral("sGroupDesktop"));
    desktop->setAccessibleName(desktop->title());
    auto* desktopLayout = new QVBoxLayout(desktop);
    chkCloseToTray = ui::MakeCheckBox(desktop, "chkCloseToTray", QStringLiteral("Close to tray"));
    chkStartMinimised = ui::MakeCheckBox(desktop, "chkStartMinimised", QStringLiteral("Start minimised"));
    chkAutostart = ui::MakeCheckBox(desktop, "chkAutostart", QStringLiteral("Start with the desktop session"));
    for (QCheckBox* box : {chkCloseToTray, chkStartMinimised, chkAutostart}) desktopLayout->addWidget(box);
    layout->addWidget(desktop);
    // Gives the tray boxes their no-tray state until the owner reports the desktop's tray; it must
    // come after both boxes are made, since it touches each of them.
    SetTrayAvailable(false);
    chkAutostart->setEnabled(false);  // until the owner names the entry
    ui::SetDisabledReason(chkAutostart, QStringLiteral("the autostart folder is not known yet"));

    auto* buttons = new QGroupBox(this);
    buttons->setObjectName(QStringLiteral("sGroupBox2"));
    buttons->setFixedHeight(66);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->addStretch(1);
    btnOK = ui::MakeButton(buttons, "btnOK", QStringLiteral("OK"));
    btnCancel = ui::MakeButton(buttons, "btnCancel", QStringLiteral("Cancel"));
    btnOK->setDefault(true);
    buttonRow->addWidget(btnOK);
    buttonRow->addWidget(btnCancel);
    layout->addWidget(buttons);
    // A fixed size: the width it always had, and the height that its rows need (the desktop's
    // group came after the size was chosen, so it is never squeezed into it).
    setFixedSize(444, std::max(322, layout->sizeHint().height()));

    // OkClicked is emitted before accept(), so a directly connected owner runs while the dialog is
    // still open and GeneralConfig() still returns the user's edits.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        emit OkClicked();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkForUpdates, &QCheckBox::clicked, this, &TFormSettings::chkForUpdatesClick);
    connect(chkApplyAsYouMove, &QCheckBox::clicked, this, [this](bool on) {
        // Stored and in effect at once, like the update box.
        try {
            config_.WriteBool(kGeneral, kApplyAsYouMove, on);
        } catch (const std::exception& e) {
            // A failed write leaves the box as clicked; the message text is taken from what() as
            // UTF-8.
            emit WriteFailed(QString::fromUtf8(e.what()));
        }
        // Emitted whether or not the write succeeded, so the running session follows the box even
        // when the stored value still holds the old one.
        emit ApplyAsYouMoveChanged(on);
    });
    connect(chkCloseToTray, &QCheckBox::clicked, this,
            [this](bool on) { StoreBool(tray_settings::kCloseToTray, on); });
    connect(chkStartMinimised, &QCheckBox::clicked, this,
            [this](bool on) { StoreBool(tray_settings::kStartMinimised, on); });
    connect(chkAutostart, &QCheckBox::clicked, this, &TFormSettings::chkAutostartClick);
}

// Static so the owner can read the stored choice without a dialog; when nothing is stored the
// answer is false.
bool TFormSettings::ApplyAsYouMove(TOskelConfig& config) { return config.ReadBool(kGeneral, kApplyAsYouMove, false); }

void TFormSettings::FormCreate() {
    // The box starts from the store. Setting it writes nothing: the value is the one stored (or
    // the default), and a settings file is never rewritten for a value it already means.
    chkForUpdates->setChecked(config_.ReadBool(kGeneral, kCheck4Updates, true));
    chkApplyAsYouMove->setChecked(ApplyAsYouMove(config_));
    // The tray keys come from tray_settings as char arrays and are wrapped as Latin-1 strings;
    // both boxes read false when nothing is stored.
    const QString section = QLatin1String(tray_settings::kSection);
    chkCloseToTray->setChecked(config_.ReadBool(section, QLatin1String(tray_settings::kCloseToTray), false));
    chkStartMinimised->setChecked(config_.ReadBool(section, QLatin1String(tray_settings::kStartMinimised), false));
}

void TFormSettings::chkForUpdatesClick() {
    // Stored at once: neither OK nor Cancel undoes it.
    try {
        // Stores the state the box has after the click, read back from the box itself.
        config_.WriteBool(kGeneral, kCheck4Updates, chkForUpdates->isChecked());
    } catch (const std::exception& e) {
        emit WriteFailed(QString::fromUtf8(e.what()));
    }
}

// Shared by both tray boxes; the section is always tray_settings::kSection, so `key` must be one
// of that namespace's key names.
void TFormSettings::StoreBool(const char* key, bool value) {
    // Stored at once, like the update box.
    try {
        config_.WriteBool(QLatin1String(tray_settings::kSection), QLatin1String(key), value);
    } catch (const std::exception& e) {
        emit WriteFailed(QString::fromUtf8(e.what()));
    }
}

void TFormSettings::SetTrayAvailable(bool available) {
    // Only the enabled state and the Start minimised tooltip depend on `available`; checked states
    // are not touched here, so a stored choice is neither read nor written.
    chkCloseToTray->setEnabled(available);
    chkCloseToTray->setToolTip(QStringLiteral("The close box hides the window and the program keeps running in the "
                                              "system tray;\nFile > Exit and the tray's Quit end it"));
    ui::SetDisabledReason(chkCloseToTray, QStringLiteral("No system tray on this desktop"));
    chkStartMinimised->setToolTip(
        available ? QStringLiteral("Start with the window hidden in the system tray")
                  : QStringLiteral("No system tray on this desktop: the window starts minimised"));
}

void TFormSettings::SetAutostart(const Autostart& autostart) {
    // Stored for later clicks; enabling the box lifts the disabled state the constructor gave it.
    autostart_ = autostart;
    chkAutostart->setEnabled(true);
    chkAutostart->setToolTip(QStringLiteral("Start DravoWheelConfig in the system tray when you log in\n(the entry ") +
                             autostart_.EntryPath() + QLatin1Char(')'));
    // The box is set from Enabled(), the entry's presence, not from any value in TOskelConfig.
    chkAutostart->setChecked(autostart_.Enabled());
}

void TFormSettings::chkAutostartClick() {
    QString error;
    // On failure SetEnabled fills `error`, which goes out as the WriteFailed message.
    if (!autostart_.SetEnabled(chkAutostart->isChecked(), &error)) emit WriteFailed(error);
    // The box shows what is on disk, whatever happened.
    chkAutostart->setChecked(autostart_.Enabled());
}

TGeneralConfig TFormSettings::GeneralConfig() const {
    TGeneralConfig c;
    c.forceMultiplier = forceMultiplier->Float();
    c.enableEncoderPosFix = chkEnableEncoderPosFix->isChecked();
    c.enableDebug = chkEnableDebug->isChecked();
    // Any other field of TGeneralConfig keeps the value its default construction gives it.
    return c;
}

void TFormSettings::ShowGeneralConfig(const TGeneralConfig& config) {
    forceMultiplier->SetFloat(config.forceMultiplier);
    chkEnableEncoderPosFix->setChecked(config.enableEncoderPosFix);
    chkEnableDebug->setChecked(config.enableDebug);
    // Ends the wait that showEvent starts, once the device's values are in the controls.
    btnOK->setEnabled(true);
}

void TFormSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres the dialog on the parent's top-level window frame: with that frame centred at (500,
    // 400) and the dialog 444 by 322, rect().center() is (221, 160), so the dialog moves to (279,
    // 240).
    if (parentWidget()) move(parentWidget()->window()->frameGeometry().center() - rect().center());
    // What the controls show now is not known to be the device's until it has answered.
    btnOK->setEnabled(false);
    ui::SetDisabledReason(btnOK, QStringLiteral("waiting for the wheel base's settings; a connected wheel base sends them"));
    // Emitted after OK is switched off, so an answer delivered during this emit re-enables OK
    // instead of being overridden by the disabling.
    emit FormShow();
}

void TFormSettings::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // Escape is handled before QDialog's own handling, which would reject; result 3 differs
        // from Accepted (1) and Rejected (0), so the caller can tell Escape from Cancel.
        done(3);  // abort: nothing is sent
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace dravo
