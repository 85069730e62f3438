/*
 * A header button that rolls out a panel of rows drawn over a host widget, without pushing the
 * host's layout. The header's toggle drives SetExpanded, which places, shows and raises the
 * content and installs an application-wide event filter while it is open. Clicks outside, focus
 * moving away, Escape and the pointer leaving the content all collapse it. Resize and move events
 * of the panel and the host keep the content lined up under the header.
 */
#include "common/ui/rollout_panel.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace dravo::ui {

TRollOutPanel::TRollOutPanel(const char* name, const QString& caption, QWidget* overlayHost, QWidget* parent)
    : QWidget(parent), host_(overlayHost) {
    const QString base = QLatin1String(name);
    setObjectName(base);  // a container: its header and its rows say what they are
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    header_ = new QToolButton(this);
    header_->setObjectName(base + QStringLiteral("Header"));
    header_->setText(caption);
    header_->setAccessibleName(caption);
    header_->setCheckable(true);
    header_->setArrowType(Qt::RightArrow);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setFocusPolicy(Qt::StrongFocus);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // This filter stays on the header even while the panel is closed, so Enter and Return can open
    // it.
    header_->installEventFilter(this);
    layout->addWidget(header_);

    // The rows lie on the host, above its other children, so the host's layout stays put.
    content_ = new QFrame(host_);
    content_->setObjectName(base + QStringLiteral("Content"));
    content_->setAccessibleName(caption);
    content_->setFrameShape(QFrame::StyledPanel);
    content_->setFrameShadow(QFrame::Raised);
    content_->setAutoFillBackground(true);
    content_->hide();

    connect(header_, &QToolButton::toggled, this, &TRollOutPanel::SetExpanded);
    // When focus moves to nothing, the panel stays as it is; only a known widget outside it closes
    // it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (expanded_ && now && !Contains(now)) Collapse();
    });
}

TRollOutPanel::~TRollOutPanel() {
    // The application filter is only installed while the panel is expanded.
    if (expanded_) qApp->removeEventFilter(this);
}

void TRollOutPanel::SetExpanded(bool on) {
    if (on == expanded_) return;
    expanded_ = on;
    {
        // Setting the state from code must not send toggled to the header's other listeners;
        // re-entry into this method is already stopped by the check above.
        const QSignalBlocker block(header_);
        header_->setChecked(on);
    }
    header_->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    if (on) {
        PlaceContent();
        content_->show();
        content_->raise();
        // The application filter shows the panel every click and key in the program, which the
        // outside-click and Escape handling below rely on.
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        // Focus is checked before hiding, because hiding moves focus away from the content. That
        // focus is then given back to the header.
        const bool hadFocus = content_->isAncestorOf(QApplication::focusWidget());
        content_->hide();
        if (hadFocus) header_->setFocus(Qt::OtherFocusReason);
    }
    emit ExpandedChanged(on);
    // ExpandedChanged is sent for both directions; AfterCollapse is sent only once the content is
    // hidden.
    if (!on) emit AfterCollapse();
}

bool TRollOutPanel::Contains(const QObject* object) const {
    // Walks the QObject parent chain, which covers the header and every row placed on the content.
    for (const QObject* o = object; o; o = o->parent())
        if (o == this || o == content_) return true;
    return false;
}

bool TRollOutPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SetExpanded(!expanded_);
            return true;
        }
    }
    if (!expanded_) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The click is not consumed, so the widget outside still gets it after the panel has
        // closed.
        if (watched->isWidgetType() && !Contains(watched)) Collapse();
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && Contains(watched)) {
            Collapse();
            header_->setFocus(Qt::OtherFocusReason);
            return true;
        }
        break;
    case QEvent::Leave:
        // The pointer leaving the content closes the panel.
        if (watched == content_) Collapse();
        break;
    case QEvent::Resize:
        // The host's Resize event reaches this filter because it is application-wide.
        if (watched == host_) PlaceContent();
        break;
    default:
        break;
    }
    return false;
}

void TRollOutPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (expanded_) PlaceContent();
}

void TRollOutPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (expanded_) PlaceContent();
}

void TRollOutPanel::PlaceContent() {
    // As wide as the group the panel lies in, so the groups below are covered edge to edge.
    const QWidget* span = parentWidget() ? parentWidget() : header_;
    // Coordinates are mapped into the host, since the content is the host's child. Example: a
    // parent at x 12 in the host with the header's bottom at y 80 places the content at (12, 80).
    const int left = span->mapTo(host_, QPoint(0, 0)).x();
    const int top = header_->mapTo(host_, QPoint(0, header_->height())).y();
    const QSize hint = content_->sizeHint();
    // The width is at least the content's own size hint, so the rows are never squeezed narrower
    // than they need.
    content_->setGeometry(QRect(QPoint(left, top), QSize(qMax(span->width(), hint.width()), hint.height())));
}

}  // namespace dravo::ui
