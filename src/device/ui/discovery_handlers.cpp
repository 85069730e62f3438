// Device discovery and connection state: arrival, removal, the connection monitor, Reconnect.
#include <QComboBox>
#include <QLoggingCategory>
#include <QPushButton>

#include "app/main_form.h"
#include "app/status_bar.h"
#include "common/functions.h"
#include "device/protocol.h"
#include "log/ui/notification_stack.h"
#include "profiles/profile_store.h"

Q_DECLARE_LOGGING_CATEGORY(lcDebugChannel)

namespace dravo {

namespace {
constexpr int kVendorIDs[] = {protocol::kVendorId};
constexpr int kWheelBaseProductIDs[] = {protocol::kWheelBaseProductId};
constexpr int kShifterProductIDs[] = {protocol::kShifterProductIds[0], protocol::kShifterProductIds[1],
                                      protocol::kShifterProductIds[2]};

QString Hex4(quint16 v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper(); }

bool IsCommandInterface(const HidDevice& dev) {
    return dev.HasReadWriteAccess() && dev.OutputReportLength() == protocol::kWheelBaseOutputReportLength;
}
}  // namespace

QString TMainForm::ShifterKey(const HidDevice& dev) {
    return dev.ProductName() + QStringLiteral(" [") + Hex4(dev.ProductID()) + QLatin1Char(']');
}

void TMainForm::HIDCtlArrival(const HidDeviceRef& HidDev) {
    if (!HidDev || Closing) return;
    qCDebug(lcDebugChannel).noquote() << QString::number(HidDev->VendorID()) + HidDev->ProductName();
    if (!InArray(HidDev->VendorID(), kVendorIDs)) return;
    SetSysLog(1, QStringLiteral("Arrival of ") + HidDev->ProductName(), true);
    try {
        if (InArray(HidDev->ProductID(), kWheelBaseProductIDs)) {
            if (IsCommandInterface(*HidDev)) {
                if (FFoundWheelBase) return;
                if (CurrentWheelBase) HIDCtl()->CheckIn(CurrentWheelBase);
                // The interface that arrived is the one taken, so the two roles never swap.
                if (!HIDCtl()->CheckOut(CurrentWheelBase, HidDev)) return;
                FFoundWheelBase = true;
                SetSysLog(1, QStringLiteral("Wheel connected."), true);
                Notify(QStringLiteral("Wheel connected"), 5000, false);
                RequestFirmwareVersion();
                if (Startup) {
                    cProfiles->setCurrentIndex(ReadActiveProfile());
                    SetSysLog(1, QStringLiteral("Applying profile configuration"), true);
                    btnLoadProfileClick();
                    Startup = false;
                } else {
                    if (ProfileLoading.Value(QStringLiteral("Loading")) != QLatin1String("1"))
                        RequestProfileRecords(SelectedProfileSlot());
                    RequestJoystickConfig();
                    RequestMotorConfig();
                }
                StatusBar()->SetPanelText(3, QStringLiteral("Connected"));
            } else {
                // The second interface: held so that its reports reach the dispatcher.
                if (DataDevice != HidDev) {
                    HidDeviceRef taken;
                    if (HIDCtl()->CheckOut(taken, HidDev)) DataDevice = taken;
                }
            }
        } else if (InArray(HidDev->ProductID(), kShifterProductIDs)) {
            HidDeviceRef handle;
            if (!HIDCtl()->CheckOut(handle, HidDev)) return;
            if (handle->ProductName().isEmpty()) {
                SetSysLog(3, QStringLiteral("There are problems reading device info. Re-plug your device [0x") +
                                 Hex4(handle->ProductID()) + QLatin1Char(']'),
                          true);
                HIDCtl()->CheckIn(handle);
                return;
            }
            SetSysLog(1, Hex4(handle->ProductID()) + QStringLiteral("-Shifter connected."), true);
            Notify(QStringLiteral("Shifter connected"), 5000, false);
            StatusBar()->SetPanelText(5, QStringLiteral("Connected"));
            const QString key = ShifterKey(*handle);
            auto old = ShifterDevices.find(key);
            if (old != ShifterDevices.end()) {
                if (old->second != CurrentShifter && old->second != handle) HIDCtl()->CheckIn(old->second);
                ShifterDevices.erase(old);
            }
            // Rows are removed and appended in place, so the entry the user chose stays chosen.
            const QStringList entries = ShifterSelectorModel.stringList();
            for (int i = static_cast<int>(entries.size()) - 1; i >= 1; --i)
                if (entries[i] == key) ShifterSelectorModel.removeRows(i, 1);
            ShifterDevices[key] = handle;
            const int row = ShifterSelectorModel.rowCount();
            ShifterSelectorModel.insertRows(row, 1);
            ShifterSelectorModel.setData(ShifterSelectorModel.index(row), key);
            if (ProfileLoading.Value(QStringLiteral("LoadShifter")) != QLatin1String("1")) {
                LoadShifterConfig(false);
                ProfileLoading.SetValue(QStringLiteral("LoadShifter"), QStringLiteral("1"));
            }
        }
    } catch (const std::exception& e) {
        SetSysLog(3, QString::fromUtf8(e.what()), true);
    }
}

void TMainForm::HIDCtlDeviceUnplug(const HidDeviceRef& HidDev) {
    if (Closing || Sleeping || !HidDev) return;
    SetSysLog(1, QStringLiteral("Removal of ") + HidDev->ProductName(), true);
    if (!InArray(HidDev->VendorID(), kVendorIDs)) return;
    try {
        if (InArray(HidDev->ProductID(), kWheelBaseProductIDs)) {
            // Given back, not just forgotten: the interface that stays can be taken again.
            HIDCtl()->CheckIn(CurrentWheelBase);
            StatusBar()->SetPanelText(3, QStringLiteral("Disconnected"));
            FFoundWheelBase = false;
            WheelBaseFirmwareVersion = QStringLiteral("0.0.0.0");
        } else if (InArray(HidDev->ProductID(), kShifterProductIDs)) {
            if (CurrentShifter && CurrentShifter->VendorID() == HidDev->VendorID() &&
                CurrentShifter->ProductID() == HidDev->ProductID()) {
                CurrentShifter.reset();
                ShifterSelector->setCurrentIndex(0);
                StatusBar()->SetPanelText(5, QStringLiteral("Disconnected"));
                ShifterFirmwareVersion = QStringLiteral("0.0.0.0");
                if (btnShifterCalibrate->text() == QLatin1String("Finish")) {
                    SetSysLog(1, QStringLiteral("Shifter calibration canceled."), true);
                    btnShifterCalibrate->click();
                }
            }
            const QString key = ShifterKey(*HidDev);
            ShifterDevices.erase(key);
            const int index = static_cast<int>(ShifterSelectorModel.stringList().indexOf(key, 1));
            if (index >= 1) {
                ShifterSelectorModel.removeRows(index, 1);
                if (index == ShifterPrevSelection) ShifterPrevSelection = -1;
            }
        }
    } catch (const std::exception& e) {
        SetSysLog(3, QString::fromUtf8(e.what()), true);
    }
}

void TMainForm::DevMonTimer() {
    if (Sleeping) return;
    if (!CurrentShifter || !CurrentShifter->IsPluggedIn()) {
        StatusBar()->SetPanelText(5, QStringLiteral("Disconnected"));
        CurrentShifter.reset();
        for (QWidget* w : std::initializer_list<QWidget*>{btnShifterCalibrate, btnShifterSave, comboDebugStat,
                                                          btnFactoryReset, comboInversionMode, ShifterType, btnDiagnose})
            w->setEnabled(false);
    } else {
        StatusBar()->SetPanelText(5, QStringLiteral("Connected"));
        for (QWidget* w : std::initializer_list<QWidget*>{btnShifterCalibrate, btnShifterSave, comboDebugStat,
                                                          comboInversionMode})
            w->setEnabled(true);
        ShifterType->setEnabled(false);
        btnFactoryReset->setEnabled(!Calibrating);
        btnDiagnose->setEnabled(!Calibrating);
    }
    if (!CurrentWheelBase || !CurrentWheelBase->IsPluggedIn()) {
        StatusBar()->SetPanelText(3, QStringLiteral("Disconnected"));
        CurrentWheelBase.reset();
        FFoundWheelBase = false;
    }
}

void TMainForm::btnReconnectWheelBaseClick() {
    FFoundWheelBase = false;
    if (CurrentWheelBase) SetSysLog(1, QStringLiteral("Re-connecting Wheelbase..."), true);
    if (DataDevice) SetSysLog(1, QStringLiteral("Re-connecting DataDevice..."), true);
    HIDCtl()->Enumerate();
}

void TMainForm::Notify(const QString& msg, int timeout, bool isUpdate) {
    if (Closing || !FStack) return;
    FStack->Notify(msg, timeout, isUpdate);
}

}  // namespace dravo
