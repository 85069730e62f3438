/*
 * A QProxyStyle over Qt's Fusion style that redraws group boxes, push buttons, top tab bars and
 * tool buttons named "MenuTab" as thin flat outlines: frame_ colours the lines, accent_ colours
 * hovered buttons and the selected tab's stripe. subControlRect sets the group box title across
 * the frame's top line, and drawComplexControl clips the frame around that title so the line stops
 * on either side of it. sizeFromContents pads buttons, tabs and group boxes to fit these outlines,
 * and pixelMetric keeps the tabs level. polish turns on hover tracking so the hover states painted
 * here are set at all; every other element is left to Fusion.
 */
#include "settings/ui/skin_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace dravo {

namespace {

// The frame geometry, in pixels.
constexpr int kGroupFrameTop = 10;     // the frame's top line, below the title's top
constexpr int kGroupPaddingTop = 6;    // between the frame's top line and the contents
constexpr int kGroupTitleLeft = 8;     // from the box's left edge to the title
constexpr int kGroupTitlePadding = 4;  // either side of the title, where the frame line stops
constexpr int kGroupRadius = 4;
// Button padding is added in sizeFromContents; the radius rounds the outline in drawPrimitive.
constexpr int kButtonPaddingX = 14, kButtonPaddingY = 4, kButtonRadius = 3;
// kTabGap is left blank at each tab's right so neighbours stand apart; kTabAccent is the height in
// pixels of the selected tab's top stripe.
constexpr int kTabPaddingX = 18, kTabPaddingY = 6, kTabGap = 2, kTabAccent = 2;
constexpr int kMenuTabPaddingX = 12, kMenuTabPaddingY = 6;

// Tool buttons opt into the tab look only through this exact object name; a null widget never
// matches.
bool IsMenuTab(const QWidget* widget) { return widget && widget->objectName() == QLatin1String("MenuTab"); }

// A one-pixel line along the inside of a rectangle's edge.
void FrameEdges(QPainter* p, const QRect& r, const QColor& color, bool bottom) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(color);
    p->drawLine(r.topLeft(), r.bottomLeft());
    p->drawLine(r.topLeft(), r.topRight());
    p->drawLine(r.topRight(), r.bottomRight());
    if (bottom) p->drawLine(r.bottomLeft(), r.bottomRight());
    p->restore();
}

}  // namespace

// QProxyStyle takes ownership of the Fusion style it is given.
SkinStyle::SkinStyle(const QColor& accent, const QColor& frame)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), accent_(accent), frame_(frame) {}

void SkinStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // The frame of a button takes the accent colour under the mouse.
    if (widget->inherits("QAbstractButton") || widget->inherits("QTabBar")) widget->setAttribute(Qt::WA_Hover);
}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    switch (element) {
        case PE_FrameGroupBox: {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(frame_);
            painter->setBrush(Qt::NoBrush);
            // The half-pixel inset centres the one-pixel antialiased line on the outermost pixels
            // inside the rectangle.
            painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), kGroupRadius, kGroupRadius);
            painter->restore();
            return;
        }
        case PE_FrameTabWidget:
            FrameEdges(painter, option->rect.adjusted(0, 0, -1, -1), frame_, true);
            return;
        case PE_FrameTabBarBase:
            return;  // the pane's top line is the base of the tabs
        case PE_PanelButtonCommand: {
            // Hover counts only on enabled buttons; State_On keeps checked buttons filled like
            // pressed ones.
            const bool hover = (option->state & State_MouseOver) && (option->state & State_Enabled);
            const bool down = option->state & (State_Sunken | State_On);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(hover ? accent_ : frame_);
            painter->setBrush(down ? option->palette.button() : QBrush(Qt::NoBrush));
            painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), kButtonRadius, kButtonRadius);
            painter->restore();
            return;
        }
        // Drawing nothing here gives the default button the same outline as the others.
        case PE_FrameDefaultButton:
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void SkinStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    if (element == CE_TabBarTabShape) {
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        // Only tabs along the top are reshaped; other shapes fall through to Fusion below.
        if (tab && (tab->shape == QTabBar::RoundedNorth || tab->shape == QTabBar::TriangularNorth)) {
            // For a tab 100 pixels wide (x 0 to 99) the outline spans x 0 to 96, leaving the rest
            // of the width as the gap before the next tab.
            const QRect r = option->rect.adjusted(0, 0, -kTabGap - 1, 0);
            const bool selected = option->state & State_Selected;
            const bool hover = (option->state & State_MouseOver) && (option->state & State_Enabled);
            if (hover && !selected) painter->fillRect(r, option->palette.button());
            FrameEdges(painter, r, frame_, false);
            // The selected tab gets a kTabAccent-pixel stripe across its top in place of a hover
            // fill.
            if (selected) painter->fillRect(QRect(r.left(), r.top(), r.width() + 1, kTabAccent), accent_);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void SkinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget) const {
    if (control == CC_GroupBox) {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        // Without group-box options there is no title to place, so Fusion draws the whole control.
        if (!box) return QProxyStyle::drawComplexControl(control, option, painter, widget);
        const QRect label = subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget);
        const QRect check = subControlRect(CC_GroupBox, option, SC_GroupBoxCheckBox, widget);
        if (box->subControls & SC_GroupBoxFrame) {
            QStyleOptionFrame frame;
            // Copies the shared option fields (state, palette, direction and so on) before the
            // frame-specific ones.
            frame.QStyleOption::operator=(*box);
            frame.features = box->features;
            frame.lineWidth = box->lineWidth;
            frame.midLineWidth = box->midLineWidth;
            frame.rect = subControlRect(CC_GroupBox, option, SC_GroupBoxFrame, widget);
            painter->save();
            // The clip is the whole box minus the title widened by kGroupTitlePadding on each
            // side: a label at x 13 to 62 leaves a hole from x 9 to 66, so the frame line stops 4
            // pixels from the text.
            QRegion region(box->rect);
            if (!box->text.isEmpty() || (box->subControls & SC_GroupBoxCheckBox)) {
                QRect title = label;
                if (box->subControls & SC_GroupBoxCheckBox) title = title.united(check);
                region -= title.adjusted(-kGroupTitlePadding, 0, kGroupTitlePadding, 0);
            }
            painter->setClipRegion(region);
            drawPrimitive(PE_FrameGroupBox, &frame, painter, widget);
            painter->restore();
        }
        if ((box->subControls & SC_GroupBoxLabel) && !box->text.isEmpty()) {
            int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
            // Mnemonic underlines are hidden whenever the style hint says shortcuts are not
            // underlined.
            if (!styleHint(SH_UnderlineShortcut, option, widget)) flags |= Qt::TextHideMnemonic;
            drawItemText(painter, label, flags, box->palette, box->state & State_Enabled, box->text,
                         QPalette::WindowText);
        }
        if (box->subControls & SC_GroupBoxCheckBox) {
            QStyleOptionButton indicator;
            indicator.QStyleOption::operator=(*box);
            indicator.rect = check;
            drawPrimitive(PE_IndicatorCheckBox, &indicator, painter, widget);
        }
        // Returning here keeps Fusion from drawing its own group box frame and title.
        return;
    }
    if (control == CC_ToolButton && IsMenuTab(widget)) {
        // The outline is drawn first, and Fusion then draws the tool button over it.
        FrameEdges(painter, option->rect, frame_, false);
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect SkinStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = box->rect;
    // The frame starts kGroupFrameTop below the box's top: a box at (0, 0) of 200 by 100 gets a
    // frame from y 10, 90 high, with the title sitting across its top line.
    const QRect frame(r.left(), r.top() + kGroupFrameTop, r.width(), r.height() - kGroupFrameTop);
    const bool checkable = box->subControls & SC_GroupBoxCheckBox;
    const int indicatorW = checkable ? pixelMetric(PM_IndicatorWidth, option, widget) : 0;
    const int indicatorH = checkable ? pixelMetric(PM_IndicatorHeight, option, widget) : 0;
    const int spacing = checkable && !box->text.isEmpty() ? pixelMetric(PM_CheckBoxLabelSpacing, option, widget) : 0;
    const int textW = box->text.isEmpty() ? 0 : box->fontMetrics.horizontalAdvance(box->text);
    const int titleH = std::max(box->fontMetrics.height(), indicatorH);
    const int titleW = indicatorW + spacing + textW;
    // Left-aligned titles start 8 + 4 + 1 = 13 pixels in. For a 200-wide box and a 50-wide title,
    // centring gives 75, and right alignment gives 199 + 1 − 8 − 4 − 50 = 138.
    int left = r.left() + kGroupTitleLeft + kGroupTitlePadding + 1;
    const Qt::Alignment align = box->textAlignment & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        left = r.left() + (r.width() - titleW) / 2;
    else if (align & Qt::AlignRight)
        left = r.right() + 1 - kGroupTitleLeft - kGroupTitlePadding - titleW;
    switch (sub) {
        case SC_GroupBoxFrame:
            return frame;
        case SC_GroupBoxContents:
            // One pixel in from each frame line, plus kGroupPaddingTop: a frame from y 10 gives
            // contents from y 17.
            return frame.adjusted(1, 1 + kGroupPaddingTop, -1, -1);
        case SC_GroupBoxCheckBox:
            // The indicator is centred vertically within the title's height, which is the taller
            // of the text and the indicator.
            return checkable ? QRect(left, r.top() + (titleH - indicatorH) / 2, indicatorW, indicatorH) : QRect();
        case SC_GroupBoxLabel:
            return QRect(left + indicatorW + spacing, r.top(), textW, titleH);
        default:
            return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

QSize SkinStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                  const QWidget* widget) const {
    switch (type) {
        case CT_PushButton:
            // Contents of 60 by 20 give a button of 90 by 30.
            return contents + QSize(2 * kButtonPaddingX + 2, 2 * kButtonPaddingY + 2);
        case CT_TabBarTab:
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
                if (tab->shape == QTabBar::RoundedNorth || tab->shape == QTabBar::TriangularNorth) {
                    QSize size(tab->fontMetrics.horizontalAdvance(tab->text), tab->fontMetrics.height());
                    if (!tab->icon.isNull()) size.rwidth() += tab->iconSize.width() + 4;
                    // A 40 by 16 text with no icon gives a tab of 40 + 36 + 2 + 2 = 80 by 16 + 12
                    // + 1 = 29; kTabGap is included, so the blank gap drawn in drawControl is part
                    // of the tab's width.
                    return size + QSize(2 * kTabPaddingX + 2 + kTabGap, 2 * kTabPaddingY + 1);
                }
            }
            break;
        case CT_ToolButton:
            if (IsMenuTab(widget)) return contents + QSize(2 * kMenuTabPaddingX + 2, 2 * kMenuTabPaddingY + 1);
            break;
        case CT_GroupBox:
            // The width adds 2 × (8 + 4) = 24 for the title's inset; the height is the band above
            // the contents, 10 + 1 + 6 + 1 = 18.
            return QSize(contents.width() + 2 * (kGroupTitleLeft + kGroupTitlePadding),
                         kGroupFrameTop + 1 + kGroupPaddingTop + 1);
        default:
            break;
    }
    return QProxyStyle::sizeFromContents(type, option, contents, widget);
}

int SkinStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        // A selected tab is not shifted, so all tabs keep one baseline and their outlines line up.
        case PM_TabBarTabShiftVertical:
        case PM_TabBarTabShiftHorizontal:
            return 0;
        case PM_TabBarBaseOverlap:
            // The tab bar overlaps the pane by one pixel, so the pane's top line runs along the
            // tabs' bottom edge.
            return 1;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

}  // namespace dravo
