/*
 * Shows one notice line in a fixed 198 by 48 window, either as plain text or, for an update
 * notice, as a blinking link that calls the update handler when activated. SetMessage and
 * SetUpdate only store the text and the flag, so both must be set before the window is shown.
 * showEvent then picks which label is visible, fills and centres it, and starts the blink timer
 * for an update. Each timer tick rebuilds the link in its other colour through ShowLink, and
 * hideEvent stops the timer.
 */
#include "log/ui/notification_window.h"

#include <QLabel>
#include <QTimer>

namespace dravo {

namespace {

QFont NoticeFont() {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    return f;
}

}  // namespace

TOskelNotificationWindow::TOskelNotificationWindow(QWidget* owner)
    : TNotificationWindow(owner),
      MainLabel_(new QLabel(this)),
      UpdateLabel_(new QLabel(this)),
      blinkTimer_(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Dravo Notification"));
    setAccessibleName(windowTitle());
    // Centre computes positions from width(), so the horizontal centring depends on this fixed
    // width.
    setFixedSize(198, 48);

    MainLabel_->setObjectName(QStringLiteral("MainLabel"));
    MainLabel_->setFont(NoticeFont());
    MainLabel_->setTextFormat(Qt::PlainText);  // no accelerator or markup characters
    MainLabel_->setAlignment(Qt::AlignCenter);
    // This position and the one below are only starting points, because showEvent re-centres the
    // visible label every time the window is shown.
    MainLabel_->move(39, 11);

    UpdateLabel_->setObjectName(QStringLiteral("UpdateLabel"));
    UpdateLabel_->setFont(NoticeFont());
    UpdateLabel_->setTextFormat(Qt::RichText);
    UpdateLabel_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    UpdateLabel_->setCursor(Qt::PointingHandCursor);
    UpdateLabel_->move(39, 10);
    UpdateLabel_->hide();
    // The link's href is ignored, so activating any link in this label runs the handler.
    connect(UpdateLabel_, &QLabel::linkActivated, this, [this] { UpdateLabelClick(); });

    blinkTimer_->setInterval(kBlinkMs);
    // Each tick flips the colour and rebuilds the text, so at 500 ms a full on-and-off cycle takes
    // one second.
    connect(blinkTimer_, &QTimer::timeout, this, [this] {
        blinkOn_ = !blinkOn_;
        ShowLink();
    });
}

// Neither label is touched here: the plain label takes the new text on the next show, and a
// blinking link takes it on its next tick, because ShowLink rereads notifyMsg.
void TOskelNotificationWindow::SetMessage(const QString& msg) {
    notifyMsg = msg;
    setAccessibleDescription(msg);
}

bool TOskelNotificationWindow::Blinking() const { return blinkTimer_->isActive(); }

void TOskelNotificationWindow::showEvent(QShowEvent* event) {
    TNotificationWindow::showEvent(event);
    // The flag is read only at show time, so a call to SetUpdate while the window is visible
    // changes nothing until it is shown again.
    if (isUpdate) {
        // Each show starts in the link colour and builds the text before Centre, so that
        // adjustSize measures the real message.
        blinkOn_ = true;
        ShowLink();
        UpdateLabel_->setAccessibleName(notifyMsg);
        MainLabel_->hide();
        UpdateLabel_->show();
        Centre(UpdateLabel_, 10);
        blinkTimer_->start();
    } else {
        MainLabel_->setText(notifyMsg);
        MainLabel_->setAccessibleName(notifyMsg);
        UpdateLabel_->hide();
        MainLabel_->show();
        Centre(MainLabel_, 11);
    }
}

void TOskelNotificationWindow::hideEvent(QHideEvent* event) {
    // The timer stops before the base handler runs, so Blinking() is already false once the window
    // is hidden.
    blinkTimer_->stop();
    TNotificationWindow::hideEvent(event);
}

void TOskelNotificationWindow::Centre(QLabel* label, int top) {
    label->adjustSize();
    // A label 120 pixels wide lands at (198 - 120) / 2 = 39; a label wider than the window gets a
    // negative x.
    label->move((width() - label->width()) / 2, top);
}

void TOskelNotificationWindow::ShowLink() {
    // The link blinks between its own colour and one faded into the background.
    const QPalette& p = palette();
    const QColor colour = blinkOn_ ? p.color(QPalette::Link) : p.color(QPalette::Mid);
    UpdateLabel_->setText(QStringLiteral("<a href=\"update\" style=\"color:%1;\">%2</a>")
                              .arg(colour.name(), notifyMsg.toHtmlEscaped()));
}

void TOskelNotificationWindow::UpdateLabelClick() {
    // With no handler set, activating the link does nothing.
    if (updateHandler_) updateHandler_();
}

}  // namespace dravo
