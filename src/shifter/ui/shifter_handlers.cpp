// Shifter requests of the main window (the Shifter page itself grows in the shifter work).
#include <QComboBox>

#include "app/main_form.h"

namespace dravo {

void TMainForm::LoadShifterConfig(bool Silent) {
    // Firmware version first, then the configuration and the position; the firmware answer is
    // usually handled before the next request goes out, without pausing the event loop.
    Recv(CurrentShifter, 0, 0, 0, 241, QStringLiteral("LoadShifterFWVersion"), Silent);
    QMetaObject::invokeMethod(this, [this, Silent] {
        if (Closing) return;
        Recv(CurrentShifter, 0, 1, 0, 241, QStringLiteral("LoadShifterConfig"), Silent);
        Recv(CurrentShifter, 0, 2, 0, 241, QStringLiteral("LoadShifterPos"), false);
    }, Qt::QueuedConnection);
    const QSignalBlocker block(comboDebugStat);
    comboDebugStat->setCurrentIndex(0);
}

}  // namespace dravo
