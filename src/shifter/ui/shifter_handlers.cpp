// The shifter link wired to the Shifter page and the status bar.
#include "app/main_form.h"
#include "app/status_bar.h"
#include "device/shifter_link.h"
#include "shifter/ui/shifter_page.h"

namespace dravo {

void TMainForm::ConnectShifter() {
    ShifterLink* link = shifters_.get();
    ConnectLogOf(*link);
    TabShifter->SetSelectorModel(link->SelectorModel());
    connect(TabShifter, &TShifterPage::ShifterChosen, link, &ShifterLink::Select);
    connect(link, &ShifterLink::SelectionReset, TabShifter, &TShifterPage::ResetSelection);
    connect(link, &ShifterLink::ConnectionChanged, this, [this](bool connected) {
        statusBar_->SetPanelText(5, connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected"));
    });
    connect(link, &ShifterLink::CalibrationCanceled, this, [this] { shifters_->SetCalibrating(false); });
}

}  // namespace dravo
