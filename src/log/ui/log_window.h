#pragma once
// The "System Log" window: a companion of the main window that shows the program's messages
// as a growing rich-text log, white-ish on black.
//
// It is a top-level window owned by the main window (kept above it, destroyed with it). Once
// attached, it follows the main window: when the main window moves or resizes, the log window
// glides to the main window's top-left corner plus FRelOwnerPos. When the user moves the log
// window himself, the new offset is kept from then on. Closing it only hides it.
#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>

class QGroupBox;
class QPropertyAnimation;
class QTextEdit;

namespace dravo {

class TFormLog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGlideMs = 350;
    // The window keeps the newest lines only (the log files keep everything): at least
    // kMaxLines; once kTrimLines more have come, the oldest are taken away together (one at a
    // time, every new line would move every line below it).
    static constexpr int kMaxLines = 5000;
    static constexpr int kTrimLines = 500;
    // A longer line is shown cut, with the number of characters left out.
    static constexpr int kMaxLineChars = 2000;
    // A move of the window by the user counts as finished after this long without another.
    static constexpr int kMoveSettleMs = 300;

    explicit TFormLog(QWidget* owner = nullptr);

    QGroupBox* GroupLog;
    QTextEdit* Syslog;

    // The default text colour, silver (0xC0C0C0).
    static QColor silver();
    // A colour given as 0x00BBGGRR (blue in the high byte), as the program's callers pass them.
    static QColor colorFromBgr(quint32 bgr);

    // Text is shown as VisibleLogText() makes it (log/app_logger.h): only LF breaks a line, and
    // nothing in a name can reorder or hide the text around it.
    // Adds `line` as a new paragraph at the end, in silver. A line that repeats the one before
    // it (apart from a leading "[time] ") replaces it, with the count: "... (repeated 3 times)".
    void appendLine(const QString& line);
    // Inserts `text` at the end of the current line in `color`, without a line break; a
    // "\r\n" inside `text` ends the line there. A piece after appendLine() starts a new line, and
    // so does one that does not continue the line (a new entry of its own).
    void insertPiece(const QString& text, const QColor& color, bool continueLine = true);

    // Where the window belongs: the owner's top-left corner plus FRelOwnerPos.
    QPoint TargetPos() const;
    QPoint relOwnerPos() const { return FRelOwnerPos; }

    // Follow `mainWindow` from now on. Only the first call attaches; later calls return false.
    bool attachTo(QWidget* mainWindow);
    // Shows the window beside `mainWindow`: top 0, left = its width + 5 (screen coordinates);
    // the first time also 300 wide and as high as the main window. Records the offset and
    // attaches the follow behaviour.
    void showBeside(QWidget* mainWindow);

    // The glide towards TargetPos() (tests wait for its finished signal).
    QPropertyAnimation* glideAnimation() const { return glide_; }

signals:
    // The window was closed by its close button (or close()) and is now hidden.
    void hiddenByUser();
    // FRelOwnerPos was recorded again (on show, or after the user moved the window).
    void relOwnerPosChanged(QPoint offset);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* owner_() const;
    void followOwner_();
    void recordOffset_();
    void moveTo_(const QPoint& pos);
    void prepareLine_(bool continuing);
    bool lastBlockEmpty_() const;
    void trim_();

    QPoint FRelOwnerPos;
    QPointer<QWidget> attached_;
    bool placed_ = false;
    bool movingItself_ = false;
    bool lineOpen_ = false;   // the last paragraph holds pieces of a line not yet ended
    bool followEnd_ = true;   // the view shows the end of the log
    QPropertyAnimation* glide_;
    QTimer moveSettle_;
    QTextCursor cursor_;
    QString lastLineKey_;  // the last whole line without its time, while it is the last block
    int repeats_ = 0;
};

}  // namespace dravo
