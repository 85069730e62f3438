#include "wheelbase/ui/hardware_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/controls.h"

namespace dravo {

THardwarePage::THardwarePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabHardware"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    btnReconnectWheelBase = ui::MakeButton(this, "btnReconnectWheelBase", QStringLiteral("Reconnect"),
                                           QStringLiteral("Reconnect wheel base"));
    btnHardwareSave = ui::MakeButton(this, "btnHardwareSave", QStringLiteral("Save"),
                                     QStringLiteral("Save hardware settings"));
    connect(btnReconnectWheelBase, &QPushButton::clicked, this, &THardwarePage::ReconnectClicked);
    connect(btnHardwareSave, &QPushButton::clicked, this, &THardwarePage::SaveClicked);
    row->addWidget(btnReconnectWheelBase);
    row->addStretch();
    row->addWidget(btnHardwareSave);
    layout->addStretch();
    layout->addLayout(row);
}

void THardwarePage::ShowMotorConfig(const TMotorConfig&) {}
void THardwarePage::ShowJoystickConfig(const TJoystickConfig&) {}

void THardwarePage::SetSaveRunning(bool running) { btnHardwareSave->setEnabled(!running); }

}  // namespace dravo
