#include "common/ui/decimal_edit.h"

#include <QLineEdit>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "common/ui/controls.h"

namespace dravo::ui {

namespace {

// The shortest decimal form that reads back as `value` (finite), as a number and by its places.
struct Shortest {
    double number;
    int decimals;
};

Shortest ShortestForm(float value) {
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    const std::string_view text(digits, static_cast<size_t>(written.ptr - digits));
    const size_t point = text.find('.');
    double number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return {number, point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1)};
}

// `text` without the trailing zeros of its fraction beyond `keep` places.
QString TrimZeros(QString text, int keep, const QLocale& locale) {
    const QString point = locale.decimalPoint();
    const qsizetype at = text.lastIndexOf(point);
    if (at < 0) return text;
    const QString zero = locale.zeroDigit();
    const qsizetype fraction = at + point.size();
    qsizetype end = text.size();
    while ((end - fraction) / zero.size() > keep && QStringView(text).sliced(end - zero.size(), zero.size()) == zero)
        end -= zero.size();
    if (end == fraction) end = at;
    text.truncate(end);
    return text;
}

}  // namespace

TDecimalEdit::TDecimalEdit(QWidget* parent, const char* name, const QString& caption, int shownDecimals, double step,
                           double min, double max, float value)
    : QDoubleSpinBox(parent), shownDecimals_(shownDecimals) {
    setObjectName(QLatin1String(name));
    setAccessibleName(caption);
    setLocale(NumberLocale(locale()));
    setDecimals(kTypedDecimals);  // before the range and value, which are rounded to it
    setRange(min, max);
    setSingleStep(step);
    SetFloat(value);
    // The user's typing, pasting and deleting; a value set by the program counts as well.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { edited_ = true; });
    connect(this, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!showing_) edited_ = true;
    });
}

void TDecimalEdit::SetFloat(float value) {
    received_ = value;
    edited_ = false;
    showing_ = true;
    // The edit's own value is the nearest it can hold; the text and Float() are the received one.
    const double held = std::isnan(value)   ? 0.0
                        : std::isinf(value) ? (value > 0 ? maximum() : minimum())
                                            : ShortestForm(value).number;
    setValue(held);
    showing_ = false;
    shown_ = this->value();
}

float TDecimalEdit::Float() const { return edited_ ? static_cast<float>(value()) : received_; }

bool TDecimalEdit::HoldsNumber() const {
    if (!edited_) return true;
    QString input = text();
    int pos = 0;
    return validate(input, pos) == QValidator::Acceptable;
}

QValidator::State TDecimalEdit::validate(QString& input, int& pos) const {
    const QString point = locale().decimalPoint();
    if (point != QLatin1String(".")) input.replace(QLatin1Char('.'), point);
    return QDoubleSpinBox::validate(input, pos);
}

QString TDecimalEdit::textFromValue(double value) const {
    const QLocale numbers = NumberLocale(locale());
    if (!edited_ && (showing_ || value == shown_)) {
        // The received value with every digit it carries.
        if (!std::isfinite(received_)) return numbers.toString(static_cast<double>(received_));
        const Shortest shortest = ShortestForm(received_);
        return numbers.toString(shortest.number, 'f', std::max(shortest.decimals, shownDecimals_));
    }
    return TrimZeros(numbers.toString(value, 'f', decimals()), shownDecimals_, numbers);
}

void TDecimalEdit::stepBy(int steps) {
    edited_ = true;
    QDoubleSpinBox::stepBy(steps);
}

}  // namespace dravo::ui
