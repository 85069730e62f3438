#pragma once
// Why a control cannot be used: a greyed control or group carries a reason, and a tooltip over
// any disabled control inside it shows that reason after what the control does, so the user
// never meets a grey control that does not say why.
#include <QString>

class QApplication;
class QWidget;

namespace dravo::ui {

// The reason `w` and the controls inside it are disabled (empty: none). It is only shown while
// the control is disabled, so it can stay set while the control is enabled.
void SetDisabledReason(QWidget* w, const QString& reason);
// The reason for a disabled `w`: its own, or that of the nearest disabled container around it
// that has one. Empty when `w` is enabled or nothing says why.
QString DisabledReason(const QWidget* w);
// The tooltip a disabled `w` shows: what it does (its own tooltip), then why it is disabled.
QString DisabledToolTip(const QWidget* w);
// Once per application: tooltips over disabled controls say why.
void ExplainDisabledControls(QApplication& app);

}  // namespace dravo::ui
