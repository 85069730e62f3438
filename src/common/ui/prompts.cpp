#include "common/ui/prompts.h"

#include <QMessageBox>

namespace dravo {

void MessageBoxPrompts::Information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

}  // namespace dravo
