#pragma once
// Records every left click of the user in the application log: which window, which control,
// on which page, and the control's value as it was before the click took effect.
//
//   [MainForm][chkAnimate][Base] Clicked
//   [MainForm][chkAnimate][Base] Checked: False
//
// Installed as an event filter on the application, it looks only at left-button releases and
// never consumes them. The control is the widget under the release point, disabled ones
// included; Qt's own inner parts (unnamed widgets, "qt_..." names such as a spin box's line
// edit) count as the named widget that holds them. A control in a window without an object
// name is not recorded.
#include <QObject>
#include <QPoint>
#include <QStringList>

#include <functional>

class QWidget;

namespace dravo {

class ClickTrace : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QString& line)>;
    using PageCaption = std::function<QString()>;

    // A widget whose dynamic property of this name is true is a line control: its position
    // is recorded ("Line Pos: " + top + "/" + left).
    static constexpr const char* kLineControlProperty = "dravoLineControl";

    // `sink` receives each line; `activePage` tells the caption of the main window's active page.
    explicit ClickTrace(Sink sink, PageCaption activePage = {}, QObject* parent = nullptr);

    // Starts watching the application's events.
    void install();
    // Off once the program starts closing.
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

    // The lines a left click on `control` writes, empty when it is not recorded.
    QStringList linesFor(QWidget* control) const;
    // The widget under a screen point, disabled widgets included. `receiver`, when given, is
    // the object the release was delivered to; its window is looked at first.
    static QWidget* widgetAt(const QPoint& globalPos, QObject* receiver = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Sink sink_;
    PageCaption activePage_;
    bool enabled_ = true;
    // One release reaches the filter several times (window, widget, parents): note the last.
    bool haveLast_ = false;
    quint64 lastTimestamp_ = 0;
    QPoint lastGlobal_;
};

}  // namespace dravo
