#pragma once
// A decimal spin edit for a device's 32-bit float field. A value received from the device is
// shown with every digit the float carries (at least `shownDecimals` places) and given back bit
// for bit until the user changes the edit, whatever its range and whether the digits fit the
// edit's places; a value the user typed or stepped to is taken as it stands. Up to
// kTypedDecimals places can be typed; a point is read as the decimal point in every locale.
#include <QDoubleSpinBox>

namespace dravo::ui {

class TDecimalEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    static constexpr int kTypedDecimals = 9;

    // An edit named `name` for assistive technology as `caption`, stepping by `step` over
    // [min, max], showing `value`.
    TDecimalEdit(QWidget* parent, const char* name, const QString& caption, int shownDecimals, double step, double min,
                 double max, float value);

    // Shows a value received from the device.
    void SetFloat(float value);
    // The value for the device: the one SetFloat showed, bit for bit, until the user changes the
    // edit; then the edit's value (the last number it held while the text is not one).
    float Float() const;
    // False while the text the user left in the edit is not a number (empty, a sign or a decimal
    // point alone).
    bool HoldsNumber() const;
    // The value shown by SetFloat has been changed since (typed, stepped or set).
    bool Edited() const { return edited_; }

    QValidator::State validate(QString& input, int& pos) const override;
    QString textFromValue(double value) const override;
    void stepBy(int steps) override;

private:
    int shownDecimals_;
    float received_ = 0;
    double shown_ = 0;  // the edit's value once SetFloat had set it
    bool edited_ = true;
    bool showing_ = false;
};

}  // namespace dravo::ui
