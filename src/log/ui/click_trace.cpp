/*
 * Turns each left-button release seen by an application-wide event filter into log lines.
 * eventFilter() skips repeats of one release, widgetAt() finds the widget under the point, and
 * linesFor() climbs to the named control and builds lines prefixed "[window][control][page]".
 * Extra lines give the value of sliders, checkable group boxes, check boxes, edits, spin boxes and
 * line controls as it stood before the release reached them.
 */
#include "log/ui/click_trace.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace dravo {

namespace {

QString trueFalse(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

bool innerPart(const QWidget* w) {
    const QString name = w->objectName();
    // Unnamed widgets and Qt's "qt_" internals are not controls of their own.
    return name.isEmpty() || name.startsWith(QLatin1String("qt_"));
}

// The named control that a widget under the mouse belongs to.
QWidget* controlOf(QWidget* w) {
    while (w && !w->isWindow() && innerPart(w)) w = w->parentWidget();
    // Returns the first named widget or the window, whichever comes first.
    return w;
}

QWidget* childOrSelfAt(QWidget* top, const QPoint& globalPos) {
    const QPoint local = top->mapFromGlobal(globalPos);
    // A point outside this window gives null, so the caller can try other windows.
    if (!top->rect().contains(local)) return nullptr;
    QWidget* child = top->childAt(local);
    // childAt() gives null over the window's own area, so the window itself counts as the hit.
    return child ? child : top;
}

}  // namespace

ClickTrace::ClickTrace(Sink sink, PageCaption activePage, QObject* parent)
    : QObject(parent), sink_(std::move(sink)), activePage_(std::move(activePage)) {}

void ClickTrace::install() {
    // Without an application object nothing is installed.
    if (qApp) qApp->installEventFilter(this);
}

QWidget* ClickTrace::widgetAt(const QPoint& globalPos, QObject* receiver) {
    QWidget* top = nullptr;
    if (receiver && receiver->isWidgetType()) {
        top = static_cast<QWidget*>(receiver)->window();
    } else if (receiver && receiver->isWindowType()) {
        // A QWindow receiver is matched to its top-level widget through windowHandle().
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == receiver) {
                top = w;
                break;
            }
    }
    if (top && top->isVisible())
        if (QWidget* w = childOrSelfAt(top, globalPos)) return w;

    // QWidget::childAt, on which QApplication::widgetAt rests, does not skip disabled widgets.
    if (QWidget* w = QApplication::widgetAt(globalPos)) return w;
    // As a last resort, every visible top-level widget is tried in the order Qt lists them.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            if (QWidget* hit = childOrSelfAt(w, globalPos)) return hit;
    return nullptr;
}

QStringList ClickTrace::linesFor(QWidget* widget) const {
    QWidget* control = controlOf(widget);
    if (!control) return {};
    const QString owner = control->window()->objectName();
    // A control in a window without an object name yields no lines at all.
    if (owner.isEmpty()) return {};

    // Without a page callback the page part is empty, as in "[MainForm][edtName][]".
    const QString page = activePage_ ? activePage_() : QString();
    const QString p = QLatin1Char('[') + owner + QStringLiteral("][") + control->objectName() + QStringLiteral("][") +
                      page + QLatin1Char(']');
    QStringList lines{p + QStringLiteral(" Clicked")};

    if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        lines << p + QStringLiteral(" Trackbar value: ") + QString::number(slider->value());
    if (auto* group = qobject_cast<QGroupBox*>(control); group && group->isCheckable())
        lines << p + QStringLiteral(" Checked: ") + trueFalse(group->isChecked());
    if (auto* box = qobject_cast<QCheckBox*>(control))
        lines << p + QStringLiteral(" Checked: ") + trueFalse(box->isChecked());
    // A line edit is reported as an edit, and a spin box only when the control is not a line edit.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        lines << p + QStringLiteral(" Edit Value: ") + edit->text();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
        lines << p + QStringLiteral(" Edit Value: ") + spin->text();
    // Gives y before x: a control at x 40, y 120 writes "Line Pos: 120/40".
    if (control->property(kLineControlProperty).toBool())
        lines << p + QStringLiteral(" Line Pos: ") + QString::number(control->y()) + QLatin1Char('/') +
                     QString::number(control->x());
    return lines;
}

bool ClickTrace::eventFilter(QObject* watched, QEvent* event) {
    // The filter always returns false, so every event goes on to its receiver unchanged.
    if (event->type() != QEvent::MouseButtonRelease || !enabled_ || !sink_) return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;

    const QPoint global = mouse->globalPosition().toPoint();
    // The same release passes the filter once per receiver. An equal timestamp and point mark a
    // repeat, which is skipped.
    if (haveLast_ && mouse->timestamp() == lastTimestamp_ && global == lastGlobal_) return false;
    haveLast_ = true;
    lastTimestamp_ = mouse->timestamp();
    lastGlobal_ = global;

    // The release has not reached the control yet: values are those from before the click.
    if (QWidget* w = widgetAt(global, watched))
        for (const QString& line : linesFor(w)) sink_(line);
    return false;
}

}  // namespace dravo
