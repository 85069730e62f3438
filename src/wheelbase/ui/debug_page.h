#pragma once
// The Debug page: live telemetry of the wheel base and the "Log to File" switch of the record log.
#include <QWidget>

class QGroupBox;
class QLineEdit;

namespace dravo {

class TDebugPage : public QWidget {
    Q_OBJECT
public:
    explicit TDebugPage(QWidget* parent = nullptr);

    // Shows the switch's state; the user's clicks are reported by LogToFileClicked.
    void SetLogToFile(bool on);
    bool LogToFile() const;

    QGroupBox* enableLogTofile = nullptr;
    QLineEdit* LogfileSelector = nullptr;

signals:
    void LogToFileClicked(bool on);
};

}  // namespace dravo
