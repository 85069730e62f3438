/*
 * Builds Qt controls that carry an object name and an accessible name from the moment they are
 * made. It also provides a number locale without group separators and a bold look for an Apply
 * button with pending changes. Each maker creates the widget under the given parent, which becomes
 * its Qt owner, and returns it without adding it to a layout.
 */
#include "common/ui/controls.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

namespace dravo::ui {

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& caption) {
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QLatin1String(name));
    // With no caption, the group gets no accessible name; that is left to whatever else names it.
    if (!caption.isEmpty()) g->setAccessibleName(caption);
    return g;
}

QLocale NumberLocale(QLocale locale) {
    // OmitGroupSeparator affects the text that is written out, and RejectGroupSeparator makes
    // parsing refuse "1,234". Both are added to whatever options the locale already had.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& accessibleName) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // An empty accessibleName falls back to the caption, so every button made here is named.
    b->setAccessibleName(accessibleName.isEmpty() ? caption : accessibleName);
    return b;
}

void ShowPendingChanges(QPushButton* apply, bool pending) {
    // The button's current font is copied and only its weight is changed, so its family and size
    // stay as they were.
    QFont font = apply->font();
    font.setBold(pending);
    apply->setFont(font);
    apply->setToolTip(pending ? QStringLiteral("Send the changes on this page to the wheel base (not applied yet)")
                              : QStringLiteral("Send the values on this page to the wheel base"));
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& caption) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    c->setAccessibleName(caption);
    return c;
}

QComboBox* MakeCombo(QWidget* parent, const char* name, const QString& caption, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setAccessibleName(caption);
    c->addItems(items);
    return c;
}

QSlider* MakeTrackBar(QWidget* parent, const char* name, int min, int max, int value, const QString& accessibleName) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    s->setSingleStep(1);
    // Example: a range of 0..100 gives a page step of 10. A range of 0..5 would give 0, so the
    // step is raised to 1.
    s->setPageStep(qMax(1, (max - min) / 10));
    s->setValue(value);
    s->setFocusPolicy(Qt::StrongFocus);
    // Leaving the name unset lets MakeBuddyLabel fill it, since that only names a buddy that has
    // no name yet.
    if (!accessibleName.isEmpty()) s->setAccessibleName(accessibleName);
    return s;
}

QLabel* MakeBuddyLabel(QWidget* parent, const QString& caption, QWidget* buddy) {
    auto* l = new QLabel(caption, parent);
    l->setBuddy(buddy);
    // An accessible name that was already set, for example through MakeTrackBar's accessibleName,
    // is kept. A null buddy leaves only the label.
    if (buddy && buddy->accessibleName().isEmpty()) buddy->setAccessibleName(caption);
    return l;
}

QLabel* MakeValueLabel(QWidget* parent, const char* name, const QString& caption, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAccessibleName(caption);
    return l;
}

QSpinBox* MakeSpinBox(QWidget* parent, const char* name, const QString& caption, int min, int max, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setAccessibleName(caption);
    // The range is set before the value so that the value is clamped to the new range rather than
    // to the default one.
    s->setRange(min, max);
    s->setSingleStep(1);
    s->setValue(value);
    return s;
}

QDoubleSpinBox* MakeDoubleSpinBox(QWidget* parent, const char* name, const QString& caption, int decimals,
                                  double step, double min, double max, double value) {
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setAccessibleName(caption);
    s->setDecimals(decimals);  // before the range and value, which are rounded to it
    s->setRange(min, max);
    s->setSingleStep(step);
    s->setValue(value);
    return s;
}

}  // namespace dravo::ui
