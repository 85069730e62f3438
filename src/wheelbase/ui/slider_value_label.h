#pragma once
// A slider's value beside it, shown at all times in the unit the user thinks in. The label is as
// wide as the widest text the slider's range can give (in its own font), so the row does not move
// when the number of digits changes while the slider moves; a range made smaller later (the filter
// limit a wheel base reports) keeps the width, so the page does not move then either.
#include <QLabel>
#include <functional>

class QSlider;

namespace dravo::ui {

class TSliderValueLabel : public QLabel {
public:
    // The text of a position.
    using TextOf = std::function<QString(int position)>;

    // A label named `name`, read out as `accessibleName`, following `slider`'s value and range.
    TSliderValueLabel(QSlider* slider, TextOf textOf, const char* name, const QString& accessibleName,
                      QWidget* parent);

    QSlider* Slider() const { return slider_; }
    // The width the label keeps: its widest text with every digit the font's widest, never less
    // than it was before in this font.
    int FixedTextWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ShowValue();

    QSlider* slider_;
    TextOf textOf_;
    mutable int widest_ = 0;  // the widest width given so far in this font
};

}  // namespace dravo::ui
