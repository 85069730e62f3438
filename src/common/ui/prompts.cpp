#include "common/ui/prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <utility>

namespace dravo {

namespace {

// The owner a PromptOwner names, if one lives (boxes are opened on the GUI thread only).
QWidget* gOwner = nullptr;

// The parent of one box: the named owner, else the window. The owner is set aside while the box
// is open, so a box asked for meanwhile by something else gets its window.
class BoxParent {
public:
    explicit BoxParent(QWidget* window) : owner_(std::exchange(gOwner, nullptr)), parent_(owner_ ? owner_ : window) {}
    ~BoxParent() { gOwner = owner_; }
    BoxParent(const BoxParent&) = delete;
    BoxParent& operator=(const BoxParent&) = delete;
    QWidget* get() const { return parent_; }

private:
    QWidget* owner_;
    QWidget* parent_;
};

}  // namespace

PromptOwner::PromptOwner(QWidget* owner) : previous_(std::exchange(gOwner, owner)) {}

PromptOwner::~PromptOwner() { gOwner = previous_; }

void MessageBoxPrompts::Information(const QString& title, const QString& text) {
    const BoxParent parent(window_);
    QMessageBox::information(parent.get(), title, text);
}

void MessageBoxPrompts::Error(const QString& title, const QString& text) {
    const BoxParent parent(window_);
    QMessageBox::critical(parent.get(), title, text);
}

Prompts::Answer MessageBoxPrompts::Warning(const QString& title, const QString& text) {
    const BoxParent parent(window_);
    // No is the default: a stray Enter never starts something that moves the wheel.
    switch (QMessageBox::warning(parent.get(), title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 QMessageBox::No)) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return Answer::Cancel;
    }
}

bool MessageBoxPrompts::Question(const QString& title, const QString& text) {
    const BoxParent parent(window_);
    // No is the default: a stray Enter never starts something that cannot be undone.
    return QMessageBox::question(parent.get(), title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

Prompts::Answer MessageBoxPrompts::ApplyDiscardCancel(const QString& title, const QString& text) {
    const BoxParent parent(window_);
    // Cancel is the default: a stray Enter neither sends nor throws away anything.
    switch (QMessageBox::question(parent.get(), title, text,
                                  QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel,
                                  QMessageBox::Cancel)) {
        case QMessageBox::Apply:
            return Answer::Yes;
        case QMessageBox::Discard:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

std::optional<QString> MessageBoxPrompts::InputText(const QString& title, const QString& prompt,
                                                    const QString& initial) {
    const BoxParent parent(window_);
    bool ok = false;
    const QString text = QInputDialog::getText(parent.get(), title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> MessageBoxPrompts::SaveFileName(const QString& title, const QString& suggested,
                                                       const QString& filter) {
    const BoxParent parent(window_);
    const QString path = QFileDialog::getSaveFileName(parent.get(), title, suggested, filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> MessageBoxPrompts::OpenFileName(const QString& title, const QString& filter) {
    const BoxParent parent(window_);
    const QString path = QFileDialog::getOpenFileName(parent.get(), title, QString(), filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace dravo
