// The main window's log interface: status line, log window and application log file.
#include <QTime>

#include "app/main_form.h"
#include "app/status_bar.h"
#include "log/app_logger.h"
#include "log/ui/log_window.h"
#include "log/ui/notification_stack.h"

namespace dravo {

namespace {
QString LogLine(const QString& msg) {
    return QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ") + msg;
}

// The window shows "\r\n" as one line break.
QString ForWindow(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
}  // namespace

// Lines before the log window exists wait for it (at most a few thousand, the newest kept).
constexpr size_t kMaxPendingWindowLines = 5000;

void TMainForm::WindowLine(const QString& text) {
    if (logWindow_) logWindow_->appendLine(text);
    else if (pendingWindowLines_.size() < kMaxPendingWindowLines) pendingWindowLines_.push_back({text, {}, false});
}

void TMainForm::WindowPiece(const QString& text, const QColor& color, bool continueLine) {
    if (logWindow_) logWindow_->insertPiece(text, color, continueLine);
    else if (pendingWindowLines_.size() < kMaxPendingWindowLines)
        pendingWindowLines_.push_back({text, color, true, continueLine});
}

void TMainForm::SetAppStatus(int level, const QString& msg) {
    if (Closing) return;
    statusBar_->SetPanelText(TStatusBar::kMessagePanel, LogLine(msg));
    WindowLine(ForWindow(LogLine(msg)));
    AppLogWrite(level, msg);
}

void TMainForm::SetSysLog(int level, const QString& msg, bool ui) {
    if (Closing) return;
    if (ui) WindowLine(ForWindow(LogLine(msg)));
    AppLogWrite(level, msg);
}

void TMainForm::SetSysLogSingleLine(int level, const QString& msg, QColor color, bool cont, bool ui) {
    if (Closing) return;
    if (ui) WindowPiece(ForWindow(cont ? msg : LogLine(msg)), color, cont);
    AppLogWrite(level, msg);
}

void TMainForm::AppLogWrite(int level, const QString& msg) {
    if (level < 0 || level > 3 || !logger_) return;
    // The logger writes each entry as one line: line breaks and control characters are folded there.
    logger_->app(level, "[main]" + msg.toStdString());
}

void TMainForm::Notify(const QString& msg, int timeout, bool isUpdate) {
    if (Closing || !FStack) return;
    FStack->Notify(msg, timeout, isUpdate);
}

}  // namespace dravo
