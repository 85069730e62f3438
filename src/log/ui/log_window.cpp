#include "log/ui/log_window.h"

#include "log/app_logger.h"

#include <QCloseEvent>
#include <QEasingCurve>
#include <QGroupBox>
#include <QMoveEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace dravo {

TFormLog::TFormLog(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormLog"));
    setWindowTitle(QStringLiteral("System Log"));

    GroupLog = new QGroupBox(QStringLiteral("Log"), this);
    GroupLog->setObjectName(QStringLiteral("GroupLog"));
    GroupLog->setAlignment(Qt::AlignHCenter);

    Syslog = new QTextEdit(GroupLog);
    Syslog->setObjectName(QStringLiteral("Syslog"));
    Syslog->setAccessibleName(QStringLiteral("System log"));
    Syslog->setReadOnly(true);
    Syslog->setUndoRedoEnabled(false);  // the log only grows: keep no undo history
    Syslog->setLineWrapMode(QTextEdit::WidgetWidth);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    Syslog->setFont(font);
    Syslog->document()->setDefaultFont(font);
    QPalette pal = Syslog->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, silver());
    Syslog->setPalette(pal);

    auto* groupLayout = new QVBoxLayout(GroupLog);
    groupLayout->setContentsMargins(4, 4, 4, 4);
    groupLayout->addWidget(Syslog);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(GroupLog);

    cursor_ = QTextCursor(Syslog->document());

    // Keep the view at the end while it is there; leave it alone once the user scrolled up.
    QScrollBar* bar = Syslog->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { followEnd_ = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (followEnd_) bar->setValue(max);
    });

    glide_ = new QPropertyAnimation(this, "pos", this);
    glide_->setDuration(kGlideMs);
    glide_->setEasingCurve(QEasingCurve::InElastic);

    moveSettle_.setSingleShot(true);
    moveSettle_.setInterval(kMoveSettleMs);
    connect(&moveSettle_, &QTimer::timeout, this, [this] {
        if (glide_->state() != QAbstractAnimation::Running) recordOffset_();
    });
}

QColor TFormLog::silver() { return QColor(0xC0, 0xC0, 0xC0); }

QColor TFormLog::colorFromBgr(quint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// --- text -------------------------------------------------------------------------------

namespace {

// Between the main window and the log window.
constexpr int kGap = 5;
// The log window is narrowed to fit beside the main window, down to this.
constexpr int kMinWidth = 200;

// A line no longer than TFormLog::kMaxLineChars: laying out one very long line takes time that
// grows with the square of its length.
QString Bounded(const QString& text) {
    if (text.size() <= TFormLog::kMaxLineChars) return text;
    qsizetype n = TFormLog::kMaxLineChars;
    if (text[n - 1].isHighSurrogate()) --n;
    return text.left(n) + QStringLiteral("\u2026 (%1 more characters)").arg(text.size() - n);
}

// The line without a leading "[time] ".
QStringView WithoutTime(const QString& line) {
    if (!line.startsWith(QLatin1Char('['))) return line;
    const qsizetype close = line.indexOf(QStringLiteral("] "));
    return close > 0 && close <= 12 ? QStringView(line).mid(close + 2) : QStringView(line);
}

}  // namespace

bool TFormLog::lastBlockEmpty_() const {
    return Syslog->document()->lastBlock().length() <= 1;  // the length counts the block's end mark
}

void TFormLog::trim_() {
    QTextDocument* doc = Syslog->document();
    if (doc->blockCount() <= kMaxLines + kTrimLines) return;
    QTextCursor oldest(doc);
    oldest.movePosition(QTextCursor::Start);
    oldest.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, doc->blockCount() - kMaxLines);
    oldest.removeSelectedText();
}

void TFormLog::prepareLine_(bool continuing) {
    cursor_.movePosition(QTextCursor::End);
    if (!continuing && !lastBlockEmpty_()) cursor_.insertBlock();
}

void TFormLog::appendLine(const QString& line) {
    QTextCharFormat format;
    format.setForeground(silver());
    const QString shown = Bounded(VisibleLogText(line));
    const QStringView key = WithoutTime(shown);
    cursor_.beginEditBlock();  // one document change, one layout pass
    if (!lastLineKey_.isNull() && key == lastLineKey_ && !lineOpen_) {
        // The same line again: the last one says how often, with the newest time.
        ++repeats_;
        cursor_.movePosition(QTextCursor::End);
        cursor_.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        cursor_.insertText(shown + QStringLiteral(" (repeated %1 times)").arg(repeats_), format);
    } else {
        prepareLine_(false);
        cursor_.insertText(shown, format);
        // A line of several lines is never folded: only its last line could be replaced.
        lastLineKey_ = shown.contains(QLatin1Char('\n')) ? QString() : key.toString();
        repeats_ = 1;
    }
    cursor_.endEditBlock();
    lineOpen_ = false;
    trim_();
}

void TFormLog::insertPiece(const QString& text, const QColor& color, bool continueLine) {
    QTextCharFormat format;
    format.setForeground(color);
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.remove(QLatin1Char('\r'));
    const QStringList parts = normalised.split(QLatin1Char('\n'));
    lastLineKey_ = QString();  // a piece is never folded into a repeat
    cursor_.beginEditBlock();
    prepareLine_(continueLine && lineOpen_);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) cursor_.insertBlock();
        if (!parts[i].isEmpty()) cursor_.insertText(Bounded(VisibleLogText(parts[i])), format);
    }
    cursor_.endEditBlock();
    lineOpen_ = !lastBlockEmpty_();
    trim_();
}

// --- placement and follow ---------------------------------------------------------------

QWidget* TFormLog::owner_() const { return attached_ ? attached_.data() : parentWidget(); }

QPoint TFormLog::TargetPos() const {
    const QWidget* owner = owner_();
    return owner ? owner->pos() + FRelOwnerPos : pos();
}

bool TFormLog::attachTo(QWidget* mainWindow) {
    if (attached_ || !mainWindow) return false;
    attached_ = mainWindow;
    mainWindow->installEventFilter(this);
    return true;
}

void TFormLog::showBeside(QWidget* mainWindow) {
    if (!mainWindow) return;
    glide_->stop();
    const QScreen* screen = mainWindow->screen();
    const QRect avail = screen ? screen->availableGeometry() : QRect();
    if (!placed_) {
        const int height = avail.isValid() ? std::min(mainWindow->height(), avail.height()) : mainWindow->height();
        resize(300, height);
        placed_ = true;
    }
    // Beside the main window, on its right (its left when only that side has room), narrowed
    // to the room there is; only where neither side has room for a narrow log window does it
    // go as far right as it can while fully visible, over the main window's edge.
    const QRect mainFrame = mainWindow->frameGeometry();
    QPoint at(mainFrame.right() + 1 + kGap, mainFrame.top());
    if (avail.isValid()) {
        const int right = avail.right() + 1 - at.x();
        const int left = mainFrame.left() - kGap - avail.left();
        if (right < width() && right >= kMinWidth) {
            resize(right, height());
        } else if (right < width() && left >= kMinWidth) {
            resize(std::min(width(), left), height());
            at.setX(mainFrame.left() - kGap - width());
        }
        at.setX(std::max(avail.left(), std::min(at.x(), avail.right() + 1 - width())));
        at.setY(std::max(avail.top(), std::min(at.y(), avail.bottom() + 1 - height())));
    }
    moveTo_(at);
    attachTo(mainWindow);
    show();
    if (avail.isValid()) {
        // Its frame is known once it shows: a frame taller than the screen gives up the
        // difference, and what still sticks out goes back inside.
        const int excess = frameGeometry().height() - avail.height();
        if (excess > 0) resize(width(), height() - excess);
        // Beside the main window, the frame's own width comes off the log window's, rather than
        // the window moving back over the main window.
        const int overRight = frameGeometry().right() - avail.right();
        if (overRight > 0 && frameGeometry().left() > mainFrame.right() && width() - overRight >= kMinWidth)
            resize(width() - overRight, height());
        const QRect frame = frameGeometry();
        const QPoint back(std::max(0, frame.right() - avail.right()), std::max(0, frame.bottom() - avail.bottom()));
        if (!back.isNull()) moveTo_(pos() - back);
    }
    recordOffset_();
}

void TFormLog::moveTo_(const QPoint& p) {
    movingItself_ = true;
    move(p);
    movingItself_ = false;
}

void TFormLog::recordOffset_() {
    moveSettle_.stop();
    const QWidget* owner = owner_();
    if (!owner) return;
    FRelOwnerPos = pos() - owner->pos();
    emit relOwnerPosChanged(FRelOwnerPos);
}

void TFormLog::followOwner_() {
    const QPoint target = TargetPos();
    if (!isVisible()) {
        glide_->stop();
        moveTo_(target);
        return;
    }
    if (glide_->state() == QAbstractAnimation::Running) {
        if (glide_->endValue().toPoint() == target) return;
        glide_->stop();
    } else if (pos() == target) {
        return;
    }
    moveSettle_.stop();  // a glide overrides a move of the user not yet recorded
    glide_->setStartValue(pos());
    glide_->setEndValue(target);
    glide_->start();
}

bool TFormLog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == attached_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) followOwner_();
    return QWidget::eventFilter(watched, event);
}

void TFormLog::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moves of our own (placement, glide, a late echo of them) are not the user's.
    if (movingItself_ || glide_->state() == QAbstractAnimation::Running || !owner_() || !isVisible()) return;
    if (pos() == TargetPos()) return;
    moveSettle_.start();
}

void TFormLog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    recordOffset_();
}

void TFormLog::closeEvent(QCloseEvent* event) {
    event->accept();  // hides; the window lives as long as its owner
    glide_->stop();
    if (QWidget* owner = owner_()) owner->activateWindow();
    emit hiddenByUser();
}

}  // namespace dravo
