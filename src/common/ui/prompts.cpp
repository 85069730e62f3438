#include "common/ui/prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace dravo {

void MessageBoxPrompts::Information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

void MessageBoxPrompts::Error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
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

bool MessageBoxPrompts::Question(QWidget* parent, const QString& title, const QString& text) {
    // No is the default: a stray Enter never starts something that cannot be undone.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

Prompts::Answer MessageBoxPrompts::ApplyDiscardCancel(QWidget* parent, const QString& title, const QString& text) {
    // Cancel is the default: a stray Enter neither sends nor throws away anything.
    switch (QMessageBox::question(parent, title, text, QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel,
                                  QMessageBox::Cancel)) {
        case QMessageBox::Apply:
            return Answer::Yes;
        case QMessageBox::Discard:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

std::optional<QString> MessageBoxPrompts::InputText(QWidget* parent, const QString& title, const QString& prompt,
                                                     const QString& initial) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> MessageBoxPrompts::SaveFileName(QWidget* parent, const QString& title, const QString& suggested,
                                                        const QString& filter) {
    const QString path = QFileDialog::getSaveFileName(parent, title, suggested, filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> MessageBoxPrompts::OpenFileName(QWidget* parent, const QString& title, const QString& filter) {
    const QString path = QFileDialog::getOpenFileName(parent, title, QString(), filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace dravo
