#pragma once
// The main window's status bar: ten fixed panels; panels 3, 5 and 7 show a connection icon
// chosen by their text: "Connected" green, "Restarting" (the wheel base) and "Present" (a
// shifter is plugged in but none is chosen) amber, anything else red. Resting the pointer on a
// panel shows what it shows, in words.
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

namespace dravo {

class TStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanels = 10;
    // The panels by what they show.
    enum Panel : int {
        kMessagePanel = 0,    // the last status message
        kSelectionPanel = 1,  // "Sel"
        kInfoPanel = 2,       // the wheel angle under the pointer, the shifter's counts
        kWheelBaseIcon = 3,   // connection icons ("Connected", "Restarting", "Present", else not connected)
        kWheelBaseLabel = 4,
        kShifterIcon = 5,
        kShifterLabel = 6,
        kPedalIcon = 7,
        kPedalLabel = 8,
        kFirmwarePanel = 9,  // the firmware version of the device the page shows
    };
    explicit TStatusBar(QWidget* parent = nullptr);

    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString& text);
    int PanelWidth(int panel) const;
    void SetPanelWidth(int panel, int width);
    // Drawing of the icon panels is skipped while this answers true (closing, sleeping).
    void SetSuppressDrawing(std::function<bool()> suppress) { suppress_ = std::move(suppress); }
    // Icon offset inside a panel, scaled by the screen's pixels per inch.
    static QPoint IconOffset(int panelWidth, int barHeight, double ppi);

    // The connection state and firmware version in words ("Wheel base: connected, Shifter: not
    // connected, ..."); also the bar's accessible description.
    QString ConnectionText() const;

    QSize sizeHint() const override;

    // The panel's place in the bar (the last one takes what is left); the panel at x (-1: none).
    QRect PanelRect(int panel) const;
    int PanelAt(int x) const;
    // What the panel shows, in words, with its state now.
    QString PanelToolTip(int panel) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // An icon panel's state in words.
    QString StateWords(int icon) const;
    void UpdateAccessibleText();
    void StatusBarDrawPanel(class QPainter& painter, int panel, const QRect& rect);
    std::array<QString, kPanels> texts_;
    std::array<int, kPanels> widths_;
    std::function<bool()> suppress_;
};

}  // namespace dravo
