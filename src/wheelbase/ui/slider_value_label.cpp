/*
 * Keeps a right-aligned label in step with a slider's value, turning each position into text
 * through the caller's function and updating on every value change. Its width comes from the texts
 * of the slider's minimum and maximum with each digit replaced by the font's widest digit. That
 * width only grows while the font stays the same, and a font or style change makes it measure
 * afresh. The size hint therefore stays steady while the slider moves or its range shrinks.
 */
#include "wheelbase/ui/slider_value_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QSlider>
#include <algorithm>

namespace dravo::ui {

namespace {

// `text` with each digit replaced by the digit the font draws widest: no position of the same
// length is wider.
QString WidestDigits(QString text, const QFontMetrics& metrics) {
    // Starting from '0' and replacing only on a strictly wider advance means a tie keeps the lower
    // digit; the choice only affects measuring, never the text shown.
    QChar widest = QLatin1Char('0');
    for (char16_t d = u'0'; d <= u'9'; ++d)
        if (metrics.horizontalAdvance(QChar(d)) > metrics.horizontalAdvance(widest)) widest = QChar(d);
    for (QChar& c : text)
        if (c.isDigit()) c = widest;
    return text;
}

}  // namespace

TSliderValueLabel::TSliderValueLabel(QSlider* slider, TextOf textOf, const char* name, const QString& accessibleName,
                                     QWidget* parent)
    : QLabel(parent), slider_(slider), textOf_(std::move(textOf)) {
    setObjectName(QLatin1String(name));
    setAccessibleName(accessibleName);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The label has its text from construction on, before any valueChanged arrives.
    ShowValue();
    connect(slider_, &QSlider::valueChanged, this, &TSliderValueLabel::ShowValue);
    // A new range can hold longer texts.
    connect(slider_, &QSlider::rangeChanged, this, [this] {
        ShowValue();
        // The width depends on the range, so the layout is told to ask sizeHint again.
        updateGeometry();
    });
}

void TSliderValueLabel::ShowValue() { setText(textOf_(slider_->value())); }

int TSliderValueLabel::FixedTextWidth() const {
    const QFontMetrics metrics = fontMetrics();
    int width = 0;
    for (const int position : {slider_->minimum(), slider_->maximum()})
        width = std::max(width, metrics.horizontalAdvance(WidestDigits(textOf_(position), metrics)));
    // The running maximum is what keeps the width when the range later shrinks; widest_ is mutable
    // because sizeHint is const.
    widest_ = std::max(widest_, width);
    return widest_;
}

void TSliderValueLabel::changeEvent(QEvent* event) {
    // Another font (a skin, the system's font) measures afresh.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Zero lets the next FixedTextWidth start from the new font's own measurements.
        widest_ = 0;
        updateGeometry();
    }
    QLabel::changeEvent(event);
}

QSize TSliderValueLabel::sizeHint() const {
    const QSize text = QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    // For example, a widest text of 40 px, contents margins of 2 and 2 and a margin() of 1 give 40
    // + 2 + 2 + 2 = 46; the height is QLabel's own.
    return {FixedTextWidth() + margins.left() + margins.right() + 2 * margin(), text.height()};
}

// The minimum equals the hint, so a layout never squeezes the label below its text width.
QSize TSliderValueLabel::minimumSizeHint() const { return sizeHint(); }

}  // namespace dravo::ui
