/*
 * Lays ten panels side by side from their widths, stretches the last one to the bar's right edge,
 * and paints each panel as text or, for the three icon panels, as a coloured lamp. Texts and
 * widths live in two arrays indexed by panel number, and the setters change them and ask for a
 * repaint. PanelRect is the one layout rule that painting, tooltip hit testing and the tooltip's
 * area all use. Icon and firmware texts also feed the accessible description, so a screen reader
 * hears the state the lamps show.
 */
#include "app/status_bar.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolTip>
#include <cmath>

namespace dravo {

namespace {
constexpr bool IsIconPanel(int panel) {
    return panel == TStatusBar::kWheelBaseIcon || panel == TStatusBar::kShifterIcon || panel == TStatusBar::kPedalIcon;
}
}  // namespace

// Each icon panel starts as "Disconnected", so every lamp is red until a device reports; the
// widths add up to the 1027 px that sizeHint returns.
TStatusBar::TStatusBar(QWidget* parent)
    : QWidget(parent),
      texts_{QString(), QStringLiteral("Sel"), QString(), QStringLiteral("Disconnected"), QStringLiteral("Wheel"),
             QStringLiteral("Disconnected"), QStringLiteral("Shifter"), QStringLiteral("Disconnected"),
             QStringLiteral("Pedal"), QStringLiteral("0.0.0.0")},
      widths_{620, 50, 100, 19, 50, 19, 50, 19, 50, 50} {
    setObjectName(QStringLiteral("StatusBar"));
    setAccessibleName(QStringLiteral("Status"));
    setFixedHeight(22);
    // This call is needed here because SetPanelText refreshes the description only when a text
    // changes.
    UpdateAccessibleText();
}

// Any text other than the three known ones reads as not connected, which matches the red lamp
// drawn for it.
QString TStatusBar::StateWords(int icon) const {
    if (texts_[icon] == QLatin1String("Connected")) return QStringLiteral("connected");
    if (texts_[icon] == QLatin1String("Restarting")) return QStringLiteral("restarting");
    if (texts_[icon] == QLatin1String("Present")) return QStringLiteral("present, not chosen");
    return QStringLiteral("not connected");
}

QString TStatusBar::ConnectionText() const {
    // The icon panels' state in words, for those who cannot see the icons.
    const auto state = [this](int panel) { return StateWords(panel); };
    return QStringLiteral("Wheel base: ") + state(kWheelBaseIcon) + QStringLiteral(", Shifter: ") +
           state(kShifterIcon) + QStringLiteral(", Pedal: ") + state(kPedalIcon) + QStringLiteral(", Firmware: ") +
           texts_[kFirmwarePanel];
}

void TStatusBar::UpdateAccessibleText() {
    const QString text = ConnectionText();
    if (accessibleDescription() != text) setAccessibleDescription(text);
}

QString TStatusBar::PanelText(int panel) const {
    return panel >= 0 && panel < kPanels ? texts_[panel] : QString();
}

void TStatusBar::SetPanelText(int panel, const QString& text) {
    // An out-of-range panel or an unchanged text does nothing, not even a repaint.
    if (panel < 0 || panel >= kPanels || texts_[panel] == text) return;
    texts_[panel] = text;
    // Only these panels feed ConnectionText; message, info and label changes leave the description
    // as it is.
    if (IsIconPanel(panel) || panel == kFirmwarePanel) UpdateAccessibleText();
    update();
}

int TStatusBar::PanelWidth(int panel) const { return panel >= 0 && panel < kPanels ? widths_[panel] : 0; }

void TStatusBar::SetPanelWidth(int panel, int width) {
    if (panel < 0 || panel >= kPanels) return;
    widths_[panel] = width;
    update();
}

// The halving is integer division done before scaling: a 19 px panel in a 22 px bar at 96 ppi
// gives (19-24)/2 = -2 and (22-18)/2 = 2, so (-2, 2); at 192 ppi the same panel gives (-4, 4).
QPoint TStatusBar::IconOffset(int panelWidth, int barHeight, double ppi) {
    const double scale = ppi / 96.0;
    return {static_cast<int>(std::lround((panelWidth - 24) / 2 * scale)),
            static_cast<int>(std::lround((barHeight - 18) / 2 * scale))};
}

QSize TStatusBar::sizeHint() const {
    int w = 0;
    for (int width : widths_) w += width;
    return {w, 22};
}

QRect TStatusBar::PanelRect(int panel) const {
    if (panel < 0 || panel >= kPanels) return {};
    int x = 0;
    for (int i = 0; i < panel; ++i) x += widths_[i];
    // The last panel takes what is left of the bar.
    const int w = panel == kPanels - 1 ? std::max(widths_[panel], width() - x) : widths_[panel];
    return {x, 0, w, height()};
}

// Panels touch and right() is left + width - 1, so an x inside the bar matches one panel only; an
// x below 0 or past the last panel gives -1.
int TStatusBar::PanelAt(int x) const {
    for (int i = 0; i < kPanels; ++i)
        if (x >= PanelRect(i).left() && x <= PanelRect(i).right()) return i;
    return -1;
}

// The text is built from the current panel texts on every call, and a label panel answers with its
// icon panel's state.
QString TStatusBar::PanelToolTip(int panel) const {
    const auto state = [this](int icon) { return StateWords(icon); };
    switch (panel) {
        case kMessagePanel:
            return texts_[panel].isEmpty() ? QStringLiteral("The last status message (none yet)")
                                           : QStringLiteral("The last status message: ") + texts_[panel];
        case kSelectionPanel:
            return QStringLiteral("Reserved: this panel shows no state");
        case kInfoPanel:
            return QStringLiteral(
                "The wheel's angle while the pointer rests on the wheel picture, or the shifter "
                "test's gear counters (gear 1/gear 2)");
        case kWheelBaseIcon:
        case kWheelBaseLabel:
            return QStringLiteral("Wheel base: ") + state(kWheelBaseIcon);
        case kShifterIcon:
        case kShifterLabel:
            return QStringLiteral("Shifter: ") + state(kShifterIcon);
        case kPedalIcon:
        case kPedalLabel:
            return QStringLiteral("Pedal: no pedal is supported by this version, so none is ever connected");
        case kFirmwarePanel:
            return QStringLiteral("Firmware version of the device whose page shows: ") + texts_[panel];
        default:
            return {};
    }
}

bool TStatusBar::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int panel = PanelAt(help->pos().x());
    if (panel < 0) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Shown while the pointer stays on the panel.
    QToolTip::showText(help->globalPos(), PanelToolTip(panel), this, PanelRect(panel));
    return true;
}

void TStatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // Every panel gets a separator on its right edge; text panels draw 4 px in, elided to the
    // panel width less 6 px.
    for (int i = 0; i < kPanels; ++i) {
        const QRect r = PanelRect(i);
        p.setPen(palette().mid().color());
        p.drawLine(r.topRight(), r.bottomRight());
        if (IsIconPanel(i)) {
            StatusBarDrawPanel(p, i, r);
        } else {
            p.setPen(palette().windowText().color());
            p.drawText(r.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       p.fontMetrics().elidedText(texts_[i], Qt::ElideRight, r.width() - 6));
        }
    }
}

void TStatusBar::StatusBarDrawPanel(QPainter& p, int panel, const QRect& rect) {
    // Only the lamp is skipped here; the background, separators and text panels still paint.
    if (suppress_ && suppress_()) return;
    const double ppi = screen() ? screen()->logicalDotsPerInch() : 96.0;
    const QPoint off = IconOffset(widths_[panel], height(), ppi);
    const bool connected = texts_[panel] == QLatin1String("Connected");
    // Amber: the wheel base is restarting, or a shifter is there but none is chosen.
    const bool restarting = texts_[panel] == QLatin1String("Restarting") || texts_[panel] == QLatin1String("Present");
    // A round lamp: green when connected, amber between, red when not (the icon spans at most
    // 16 px).
    const int size = std::min({16, rect.width() - 2, rect.height() - 4});
    // With the starting values (19 px panel, 22 px bar, 96 ppi), size is min(16, 17, 18) = 16; x
    // is min(-2, 3) = -2, clamped up to 0, and y is max(2, 3) = 3, so the lamp is a 15 px circle
    // at (left + 0.5, top + 3.5).
    const QRectF lamp(rect.left() + std::max(0, std::min(off.x(), rect.width() - size)) + 0.5,
                      rect.top() + std::max(2, (rect.height() - size) / 2) + 0.5, size - 1, size - 1);
    p.setRenderHint(QPainter::Antialiasing);
    // The bright spot sits a fifth of the lamp up and to the left of centre, and the colour
    // darkens toward the rim.
    QRadialGradient g(lamp.center() - QPointF(size / 5.0, size / 5.0), size);
    const QColor base = connected    ? QColor(0x2e, 0xcc, 0x40)
                        : restarting ? QColor(0xf0, 0xa8, 0x20)
                                     : QColor(0xe0, 0x3c, 0x31);
    g.setColorAt(0, base.lighter(160));
    g.setColorAt(1, base.darker(130));
    p.setBrush(g);
    p.setPen(QPen(base.darker(180), 1));
    p.drawEllipse(lamp);
}

}  // namespace dravo
