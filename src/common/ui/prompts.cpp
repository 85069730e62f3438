#include "common/ui/prompts.h"

#include <QMessageBox>

namespace dravo {

void MessageBoxPrompts::Information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

Prompts::Answer MessageBoxPrompts::Warning(QWidget* parent, const QString& title, const QString& text) {
    // No is the default: a stray Enter never starts something that moves the wheel.
    switch (QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 QMessageBox::No)) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return Answer::Cancel;
    }
}

}  // namespace dravo
