/*
 * Shows the shifter's gate as a fixed-size widget. It has draggable gate lines, gear number labels
 * that light from button reports, a lever cursor, a trail image and a panel of three ring badges.
 * TShifterGrid owns one TGridLineControl child per GridLine; mouse and keys on a control become
 * MoveLine calls. MoveLine clamps the wanted position through ClampLine, places the control,
 * informs assistive technology and emits LineMoved only when the position really changes. Tick
 * applies a GridTick to choose which lines, gears and cursor show. paintEvent draws only the
 * background, the trails and a frame, and the child widgets are drawn over it.
 */
#include "shifter/ui/shifter_grid.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "log/ui/click_trace.h"
#include "shifter/ui/cursor_images.h"

namespace dravo {

namespace {

// Gear labels are never narrower than kGearWidth and always kGearHeight tall; FitGearWidth widens
// a label to fit its text.
constexpr int kGearWidth = 15;
constexpr int kGearHeight = 39;
constexpr int kGearFontPx = 27;
constexpr int kRingFontPx = 15;
constexpr int kRingPanelWidth = 302;
constexpr int kRingPanelHeight = 47;
constexpr int kRingGap = 24;

// Assistive technology sees a gate line as a slider: its value is the position, its range the
// limits the other lines leave it, and setting the value moves it as the user would.
class TGridLineAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // The Slider role makes the value interface below the way a screen reader reads and sets the
    // line.
    explicit TGridLineAccessible(TGridLineControl* control) : QAccessibleWidget(control, QAccessible::Slider) {}

    // Handing back this object for ValueInterface routes value queries to the overrides below;
    // every other interface type comes from the widget base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(Pos());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Pos(); }
    // Goes through MoveLine, the same path a drag takes, so an assistive change lands where a drag
    // to that value would and emits the same LineMoved.
    void setCurrentValue(const QVariant& value) override {
        Control()->Grid()->MoveLine(Control()->Line(), value.toInt());
    }
    QVariant maximumValue() const override { return Limits().max; }
    QVariant minimumValue() const override { return Limits().min; }
    // A step of 1 matches one arrow key press without Shift.
    QVariant minimumStepSize() const override { return 1; }

private:
    // widget() is the control given to the constructor, so the static_cast holds.
    TGridLineControl* Control() const { return static_cast<TGridLineControl*>(widget()); }
    int Pos() const { return Control()->Grid()->LinePos(Control()->Line()); }
    LineLimits Limits() const { return Control()->Grid()->Limits(Control()->Line()); }
};

// Qt asks the factory with each object's class name; returning nullptr for any other class leaves
// those objects to Qt's default interfaces.
QAccessibleInterface* GridLineAccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String(TGridLineControl::staticMetaObject.className())) {
        if (auto* control = qobject_cast<TGridLineControl*>(object)) return new TGridLineAccessible(control);
    }
    return nullptr;
}

// The static local runs its initializer once, so building several grids installs the factory only
// once.
void InstallAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(GridLineAccessibleFactory);
        return true;
    }();
    (void)installed;
}

QFont GearFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("Arial"));
    // A pixel size keeps the numbers the same height in pixels whatever the screen's point
    // scaling.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace

// --- TGridLineControl -----------------------------------------------------------------------

TGridLineControl::TGridLineControl(TShifterGrid* grid, GridLine line) : QWidget(grid), m_grid(grid), m_line(line) {
    // One name serves as the lower-cased object name, the tooltip and the accessible name.
    const QString name = LineName(line);
    setObjectName(name.toLower());
    setToolTip(name);
    setAccessibleName(name);
    setProperty(ClickTrace::kLineControlProperty, true);  // the click trace records where it stands
    setFocusPolicy(Qt::StrongFocus);
    // A vertical line moves sideways, so it gets the horizontal split cursor, and a horizontal
    // line gets the vertical one.
    setCursor(IsVertical(line) ? Qt::SplitHCursor : Qt::SplitVCursor);
    // The box is not filled before painting, so the grid shows through around the painted strip.
    setAttribute(Qt::WA_NoSystemBackground);
}

void TGridLineControl::PlaceAt(int pos) {
    // The box starts kLead (or kLeadH) before the grid's edge; paintEvent skips the same amount,
    // so the visible line covers just the grid span.
    if (IsVertical(m_line))
        setGeometry(pos, -kLead, kThickness, kLength);
    else
        setGeometry(-kLeadH, pos, kLength, kThickness);
}

void TGridLineControl::SetColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

void TGridLineControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool vertical = IsVertical(m_line);
    // The part of the box that lies over the grid, along the line.
    const int from = vertical ? kLead : kLeadH;
    const int span = vertical ? kGridHeight : kGridWidth;
    const bool focused = hasFocus();
    // A focused line is drawn twice as thick.
    const int width = focused ? 2 * kLineWidth : kLineWidth;
    const QRect line = vertical ? QRect(0, from, width, span) : QRect(from, 0, span, width);
    p.fillRect(line, m_color);
    if (focused) {
        // A dotted companion line beside the gate says which line the keys move.
        QPen dots(palette().color(QPalette::Highlight), 1, Qt::DotLine);
        p.setPen(dots);
        // The dotted line sits 2 px beyond the drawn line; the last point is from + span - 1, so
        // it ends on the grid's last pixel.
        const int off = width + 2;
        if (vertical)
            p.drawLine(off, from, off, from + span - 1);
        else
            p.drawLine(from, off, from + span - 1, off);
    }
}

int TGridLineControl::AxisOf(QPointF global) const {
    // Global coordinates are used because the control itself moves during a drag, which would
    // shift any position taken relative to it.
    return IsVertical(m_line) ? qRound(global.x()) : qRound(global.y());
}

void TGridLineControl::mousePressEvent(QMouseEvent* event) {
    m_dragging = true;
    m_pressAxis = AxisOf(event->globalPosition());
    m_dragStart = m_grid->LinePos(m_line);
    // Taking focus makes the arrow keys move this line and shows the focus marks while dragging.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void TGridLineControl::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return QWidget::mouseMoveEvent(event);
    // The pointer's travel is added to the line's position at the press, so the grabbed point
    // stays under the pointer. For example, a press at x 300 on a line at 120, then a move to x
    // 310, asks for 130.
    m_grid->MoveLine(m_line, AxisOf(event->globalPosition()) + m_dragStart - m_pressAxis);
    event->accept();
}

void TGridLineControl::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    event->accept();
}

void TGridLineControl::keyPressEvent(QKeyEvent* event) {
    const bool vertical = IsVertical(m_line);
    // Shift makes the arrow step 10 px instead of 1; Page Up and Page Down always step 10.
    const int stride = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    const int pos = m_grid->LinePos(m_line);
    const LineLimits limits = m_grid->Limits(m_line);
    int wanted = pos;
    switch (event->key()) {
        // Only arrows along the line's direction of travel move it; the others go to
        // QWidget::keyPressEvent, which leaves them to the parent.
        case Qt::Key_Left: if (!vertical) return QWidget::keyPressEvent(event); wanted = pos - stride; break;
        case Qt::Key_Right: if (!vertical) return QWidget::keyPressEvent(event); wanted = pos + stride; break;
        case Qt::Key_Up: if (vertical) return QWidget::keyPressEvent(event); wanted = pos - stride; break;
        case Qt::Key_Down: if (vertical) return QWidget::keyPressEvent(event); wanted = pos + stride; break;
        case Qt::Key_PageUp: wanted = pos - 10; break;
        case Qt::Key_PageDown: wanted = pos + 10; break;
        // Home and End jump to the limits the other lines leave this one.
        case Qt::Key_Home: wanted = limits.min; break;
        case Qt::Key_End: wanted = limits.max; break;
        default: return QWidget::keyPressEvent(event);
    }
    m_grid->MoveLine(m_line, wanted);
    event->accept();
}

void TGridLineControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TGridLineControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Clearing the drag flag here means a drag cut short by a focus change does not resume on
    // later mouse moves without a new press.
    m_dragging = false;
    update();
}

// --- TShifterGrid ---------------------------------------------------------------------------

TShifterGrid::TShifterGrid(QWidget* parent) : QWidget(parent) {
    // The factory is installed before any line control exists, so their accessible interfaces come
    // from it.
    InstallAccessibleFactory();
    setObjectName(QStringLiteral("ShifterGrid"));
    setAccessibleName(QStringLiteral("Shifter grid"));
    setFixedSize(kGridWidth, kGridHeight);

    // The trails start fully transparent, so only stamped cursors cover the lattice below them.
    m_trails = QImage(kGridWidth, kGridHeight, QImage::Format_ARGB32_Premultiplied);
    m_trails.fill(Qt::transparent);

    MakeGearLabels();

    // The pixmaps are kept as members because Tick also stamps them into the trails image.
    m_onlinePixmap = MakeOnlineCursor();
    m_offlinePixmap = MakeOfflineCursor();
    const auto makeCursor = [this](const char* name, const QPixmap& pixmap, const QString& accessible) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setAccessibleName(accessible);
        label->setPixmap(pixmap);
        label->setGeometry(0, 0, kCursorImageSize, kCursorImageSize);
        // The cursor labels let mouse events pass through to the widgets beneath them; they stay
        // hidden until Tick shows one.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->hide();
        return label;
    };
    m_online = makeCursor("ShifterOnline", m_onlinePixmap, QStringLiteral("Shifter lever"));
    m_offline = makeCursor("ShifterOffline", m_offlinePixmap, QStringLiteral("No shifter"));

    // The lines come last so they lie over the labels and take the mouse first.
    for (GridLine line : kGridLines) {
        auto* control = new TGridLineControl(this, line);
        control->SetColor(m_lineColor);
        // m_lines is indexed by GridLine and holds each line's pixel position.
        control->PlaceAt(m_lines[line]);
        m_lineControls[static_cast<size_t>(line)] = control;
    }

    // Created last, the ring panel stacks above the lines wherever it overlaps them while shown.
    MakeRingPanel();
}

void TShifterGrid::MakeGearLabels() {
    for (int n = 1; n <= 8; ++n) {
        auto* label = new QLabel(QString::number(n), this);
        label->setObjectName(QStringLiteral("lblGear%1").arg(n));
        label->setAccessibleName(QStringLiteral("Gear %1").arg(n));
        label->setFont(GearFont(kGearFontPx, false));
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->resize(kGearWidth, kGearHeight);
        FitGearWidth(label);
        m_gears[static_cast<size_t>(n - 1)] = label;
    }
    // Labels 1 to 8 start at their H-pattern spots for the current line positions.
    for (int n = 1; n <= 8; ++n) Gear(n)->move(HPatternGearSpot(n, m_lines));
}

void TShifterGrid::MakeRingPanel() {
    m_ringPanel = new QWidget(this);
    m_ringPanel->setObjectName(QStringLiteral("RingPanel"));
    m_ringPanel->setFixedSize(kRingPanelWidth, kRingPanelHeight);
    m_ringPanel->hide();
    const QPixmap badge = MakeRingBadge(kRingBadgeSize);
    for (int i = 0; i < 3; ++i) {
        // Slots 9 to 11 of m_gears hold these labels, so Gear(9) to Gear(11) reach them. Their
        // object names stay lblGear9 to lblGear11 even when Housekeeping gives them other
        // captions.
        const int n = 9 + i;
        auto* bg = new QLabel(m_ringPanel);
        bg->setObjectName(QStringLiteral("bg%1").arg(n));
        bg->setPixmap(badge);
        bg->resize(kRingBadgeSize, kRingBadgeSize);
        m_ringBadges[static_cast<size_t>(i)] = bg;
        auto* label = new QLabel(QString::number(n), m_ringPanel);
        label->setObjectName(QStringLiteral("lblGear%1").arg(n));
        label->setAccessibleName(QStringLiteral("Gear %1").arg(n));
        label->setFont(GearFont(kRingFontPx, true));
        label->setAlignment(Qt::AlignCenter);
        label->resize(kRingBadgeSize, kRingBadgeSize);
        m_gears[static_cast<size_t>(n - 1)] = label;
    }
    // This first Housekeeping sets the badge layout and captions and replaces the line colour set
    // in the constructor with the dark-skin colour.
    Housekeeping(false, 1);
}

void TShifterGrid::FitGearWidth(QLabel* label) {
    const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
    // The width is max(15, text advance), so a wide caption widens the label and a short one keeps
    // the 15 px minimum.
    label->resize(std::max(kGearWidth, needed), kGearHeight);
}

void TShifterGrid::SetLinePos(GridLine line, int px) {
    // An unchanged position sends no accessibility event. This method neither clamps nor emits
    // LineMoved; MoveLine is the path that does both.
    if (m_lines[line] == px) return;
    m_lines[line] = px;
    LineControl(line)->PlaceAt(px);
    ReportValue(line);
}

int TShifterGrid::MoveLine(GridLine line, int wanted) {
    // Returns the position the line ended up at. At a limit nothing changes, so a key press there
    // emits no LineMoved.
    const int pos = ClampLine(line, wanted, m_lines);
    if (pos != m_lines[line]) {
        SetLinePos(line, pos);
        emit LineMoved(line, pos);
    }
    return pos;
}

void TShifterGrid::ReportValue(GridLine line) {
    // The value-change event lets a screen reader announce the line's new position.
    QAccessibleValueChangeEvent event(LineControl(line), m_lines[line]);
    QAccessible::updateAccessibility(&event);
}

bool TShifterGrid::LineVisible(GridLine line) const { return !LineControl(line)->isHidden(); }

QString TShifterGrid::LineText(GridLine line) const {
    // A line hidden by Tick, such as X1 to X3 of a sequential shifter, reads as "-".
    return LineVisible(line) ? QString::number(m_lines[line]) : QStringLiteral("-");
}

void TShifterGrid::SetLineColor(const QColor& color) {
    m_lineColor = color;
    for (TGridLineControl* control : m_lineControls) control->SetColor(color);
}

void TShifterGrid::Housekeeping(bool lightSkin, int shifterVersion) {
    // A light skin gets red lines; any other skin takes the tooltip base colour. All lines are
    // then placed again at their stored positions.
    SetLineColor(lightSkin ? QColor(Qt::red) : QToolTip::palette().color(QPalette::ToolTipBase));
    for (GridLine line : kGridLines) LineControl(line)->PlaceAt(m_lines[line]);

    const std::array<const char*, 3> captions =
        shifterVersion == 1 ? std::array<const char*, 3>{"9", "10", "11"} : std::array<const char*, 3>{"11", "12", "16"};
    // With 36 px badges and 24 px gaps the row is 156 px wide, so left is (302 - 156) / 2 = 73 and
    // top is (47 - 36) / 2 = 5. The badges land at x 73, 133 and 193.
    const int rowWidth = 3 * kRingBadgeSize + 2 * kRingGap;
    const int left = (kRingPanelWidth - rowWidth) / 2;
    const int top = (kRingPanelHeight - kRingBadgeSize) / 2;
    for (int i = 0; i < 3; ++i) {
        const QPoint at(left + i * (kRingBadgeSize + kRingGap), top);
        m_ringBadges[static_cast<size_t>(i)]->move(at);
        QLabel* label = Gear(9 + i);
        label->setText(QLatin1String(captions[static_cast<size_t>(i)]));
        // Each label has the same place and size as its badge, so its centred text sits on the
        // disc.
        label->move(at);
    }
}

// Only stores the position; the cursor widgets are moved only in Tick.
void TShifterGrid::SetCursorFromRaw(uint16_t rawX, uint16_t rawY) { m_cursorGrid = CursorGridPos(rawX, rawY); }

void TShifterGrid::ClearTrails() {
    m_trails.fill(Qt::transparent);
    update();
}

QLabel* TShifterGrid::Gear(int n) const {
    // Gears are numbered from 1; any number outside the labels held gives nullptr.
    if (n < 1 || n > static_cast<int>(m_gears.size())) return nullptr;
    return m_gears[static_cast<size_t>(n - 1)];
}

void TShifterGrid::PaintGear(int n, bool engaged) {
    QLabel* label = Gear(n);
    if (!label) return;
    // Called for every indicator on every button report (up to a thousand a second): only a
    // change of state touches the label, whose palette change would repaint it.
    if (m_lit[static_cast<size_t>(n - 1)] == engaged) return;
    m_lit[static_cast<size_t>(n - 1)] = engaged;
    // A screen reader hears what the colour shows.
    label->setAccessibleDescription(engaged ? QStringLiteral("Engaged") : QString());
    if (engaged) {
        QPalette lit = label->palette();
        lit.setColor(QPalette::WindowText, EngagedColor(palette().color(QPalette::Base)));  // the grid's ground
        label->setPalette(lit);
    } else {
        // An empty palette gives the label back the one it inherits, so a skin change shows.
        label->setPalette(QPalette());
    }
}

// Lightness of 128 or more counts as a light ground and gets dark green; a white Base (lightness
// 255), for example, gives 0x008000.
QColor TShifterGrid::EngagedColor(const QColor& background) {
    return background.lightness() >= 128 ? QColor(0x00, 0x80, 0x00) : QColor(0x4c, 0xc3, 0x5a);
}

bool TShifterGrid::GearLit(int n) const {
    return Gear(n) != nullptr && m_lit[static_cast<size_t>(n - 1)];
}

void TShifterGrid::SetGearCaptions(const QString& first, const QString& second) {
    // Gear(1) and Gear(2) are made in the constructor, so neither label here is null.
    for (auto [label, text] : {std::pair{Gear(1), first}, std::pair{Gear(2), second}}) {
        if (label->text() == text) continue;  // the usual case: set on every button report
        label->setText(text);
        FitGearWidth(label);
    }
}

void TShifterGrid::Tick(const GridTick& tick) {
    // Type 1 is sequential and hides the X1 to X3 lines; any other type shows them.
    const bool sequential = tick.shifterType == 1;
    for (GridLine line : {GridLine::X1, GridLine::X2, GridLine::X3}) LineControl(line)->setHidden(sequential);

    const QPoint at = CursorTopLeft();
    // In trails mode the cursor widgets hide and each tick stamps a cursor into m_trails at the
    // current spot. The stamps build up until ClearTrails.
    if (tick.trails) {
        m_online->hide();
        m_offline->hide();
        QPainter p(&m_trails);
        p.drawPixmap(at, tick.shifterSelected ? m_onlinePixmap : m_offlinePixmap);
        p.end();
        update();
    } else if (tick.shifterSelected) {
        // A selected shifter's lever knob shows only while tick.streaming is set.
        m_online->setVisible(tick.streaming);
        if (tick.streaming)
            for (int n = 1; n <= 8; ++n) PaintGear(n, false);
        m_offline->hide();
        m_online->move(at);
    } else {
        m_online->hide();
        m_offline->move(at);
        m_offline->show();
    }

    // Type 0 places all eight labels on the H-pattern. Type 1 shows only gears 1 and 2, whose
    // spots take the label width because their captions can change. Any other type leaves the
    // labels as they are.
    if (tick.shifterType == 0) {
        for (int n = 1; n <= 8; ++n) {
            Gear(n)->move(HPatternGearSpot(n, m_lines));
            Gear(n)->show();
        }
    } else if (sequential) {
        for (int n = 1; n <= 2; ++n) {
            Gear(n)->move(SequentialGearSpot(n, Gear(n)->width(), m_lines));
            Gear(n)->show();
        }
        for (int n = 3; n <= 8; ++n) Gear(n)->hide();
    }
}

void TShifterGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor base = pal.color(QPalette::Base);
    const QColor ink = pal.color(QPalette::Text);
    const auto blend = [&](int alpha) {
        QColor c = ink;
        c.setAlpha(alpha);
        return c;
    };
    p.fillRect(rect(), base);
    // A faint lattice of eighths; the centre cross a little stronger.
    for (int i = 1; i < 8; ++i) {
        // Both directions use kGridWidth / 8 steps; i == 4 is the centre cross, drawn at alpha 48
        // against 22 for the rest.
        const int at = i * kGridWidth / 8;
        p.setPen(blend(i == 4 ? 48 : 22));
        p.drawLine(at, 0, at, kGridHeight - 1);
        p.drawLine(0, at, kGridWidth - 1, at);
    }
    // The trails go over the lattice and under the frame.
    p.drawImage(0, 0, m_trails);
    p.setPen(blend(110));
    p.setBrush(Qt::NoBrush);
    // The -1 adjustment keeps the 1 px frame inside the widget's last row and column.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace dravo
