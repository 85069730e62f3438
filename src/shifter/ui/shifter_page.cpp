#include "shifter/ui/shifter_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "common/ui/controls.h"

namespace dravo {

TShifterPage::TShifterPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabShifter"));
    auto* layout = new QGridLayout(this);
    ShifterSelector = ui::MakeCombo(this, "ShifterSelector", QStringLiteral("Shifter"));
    ShifterSelector->setMinimumWidth(260);
    layout->addWidget(ui::MakeBuddyLabel(this, QStringLiteral("Shifter"), ShifterSelector), 0, 0);
    layout->addWidget(ShifterSelector, 0, 1);
    ShifterType = ui::MakeCombo(this, "ShifterType", QStringLiteral("Type"),
                                {QStringLiteral("H-Pattern"), QStringLiteral("Sequential")});
    comboInversionMode = ui::MakeCombo(this, "comboInversionMode", QStringLiteral("Inversion"),
                                       {QStringLiteral("None"), QStringLiteral("X Only"), QStringLiteral("Y Only"),
                                        QStringLiteral("Both")});
    comboDebugStat = ui::MakeCombo(this, "comboDebugStat", QStringLiteral("Statistics report"),
                                   {QStringLiteral("Select Report")});
    btnShifterCalibrate = ui::MakeButton(this, "btnShifterCalibrate", QStringLiteral("Calibrate"),
                                         QStringLiteral("Calibrate shifter"));
    btnShifterSave = ui::MakeButton(this, "btnShifterSave", QStringLiteral("Save"), QStringLiteral("Save shifter settings"));
    btnFactoryReset = ui::MakeButton(this, "btnFactoryReset", QStringLiteral("Factory Reset"),
                                     QStringLiteral("Factory reset shifter"));
    btnDiagnose = ui::MakeButton(this, "btnDiagnose", QStringLiteral("Diagnose"), QStringLiteral("Diagnose shifter"));
    layout->addWidget(ui::MakeBuddyLabel(this, QStringLiteral("Type"), ShifterType), 1, 0);
    layout->addWidget(ShifterType, 1, 1);
    layout->addWidget(ui::MakeBuddyLabel(this, QStringLiteral("Inversion"), comboInversionMode), 2, 0);
    layout->addWidget(comboInversionMode, 2, 1);
    layout->addWidget(ui::MakeBuddyLabel(this, QStringLiteral("Statistics"), comboDebugStat), 3, 0);
    layout->addWidget(comboDebugStat, 3, 1);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{btnShifterCalibrate, btnFactoryReset, btnDiagnose, btnShifterSave})
        buttons->addWidget(w);
    layout->addLayout(buttons, 5, 0, 1, 3);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(2, 1);
    SetShifterPresent(false, false);
    // Only a choice the user makes is reported; rows set by the program are not.
    connect(ShifterSelector, &QComboBox::activated, this, &TShifterPage::ShifterChosen);
}

void TShifterPage::SetSelectorModel(QAbstractItemModel* model) {
    const QSignalBlocker block(ShifterSelector);
    ShifterSelector->setModel(model);
    ShifterSelector->setCurrentIndex(0);
}

void TShifterPage::ResetSelection() {
    const QSignalBlocker block(ShifterSelector);
    ShifterSelector->setCurrentIndex(0);
}

void TShifterPage::SetShifterPresent(bool present, bool calibrating) {
    for (QWidget* w : std::initializer_list<QWidget*>{btnShifterCalibrate, btnShifterSave, comboDebugStat,
                                                      comboInversionMode})
        w->setEnabled(present);
    ShifterType->setEnabled(false);
    btnFactoryReset->setEnabled(present && !calibrating);
    btnDiagnose->setEnabled(present && !calibrating);
}

}  // namespace dravo
