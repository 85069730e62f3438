#pragma once
// Small makers that give every control its object name and accessible name when it is made, so
// the window can be driven through the accessibility interface and found by tests.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QString>

class QDoubleSpinBox;
class QSpinBox;

namespace dravo::ui {

// A group box; its caption, when it has one, is its accessible name.
QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& caption);

// The user's locale without group separators: "1234.5000", never "1,234.5000".
QLocale NumberLocale(QLocale locale = QLocale());

// A push button; an icon-only button says what it does through `accessibleName`.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& accessibleName = QString());
QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& caption);
// A page's Apply button stands out (bold, and its tooltip says so) while the page holds changes
// not applied yet.
void ShowPendingChanges(QPushButton* apply, bool pending);
// A drop-down list; its caption label (if any) is made its buddy and names it.
QComboBox* MakeCombo(QWidget* parent, const char* name, const QString& caption, const QStringList& items = {});
// A horizontal track bar min..max at `value`, line step 1 and a page step of a tenth of its
// range. It shows no tool tip of its own. `accessibleName` names it for assistive technology;
// left empty, the caption label made with MakeBuddyLabel names it.
QSlider* MakeTrackBar(QWidget* parent, const char* name, int min, int max, int value,
                      const QString& accessibleName = QString());
// A caption label that names `buddy` for assistive technology.
QLabel* MakeBuddyLabel(QWidget* parent, const QString& caption, QWidget* buddy);
// A value label: its accessible name is its caption, its text the value.
QLabel* MakeValueLabel(QWidget* parent, const char* name, const QString& caption, const QString& text);

// A whole-number edit stepping by 1 over [min, max].
QSpinBox* MakeSpinBox(QWidget* parent, const char* name, const QString& caption, int min, int max, int value);
// A decimal edit with `decimals` places stepping by `step` over [min, max].
QDoubleSpinBox* MakeDoubleSpinBox(QWidget* parent, const char* name, const QString& caption, int decimals,
                                  double step, double min, double max, double value);

}  // namespace dravo::ui
