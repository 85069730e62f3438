#pragma once
// The real boxes behind the prompt interface.
#include "common/prompts.h"

class QWidget;

namespace dravo {

// The real boxes. Each belongs to the window the prompts were given (none: a box of its own),
// unless a PromptOwner names another.
class MessageBoxPrompts final : public Prompts {
public:
    explicit MessageBoxPrompts(QWidget* window = nullptr) : window_(window) {}
    void SetWindow(QWidget* window) { window_ = window; }
    QWidget* Window() const { return window_; }

    void Information(const QString& title, const QString& text) override;
    void Error(const QString& title, const QString& text) override;
    Answer Warning(const QString& title, const QString& text) override;
    bool Question(const QString& title, const QString& text) override;
    Answer ApplyDiscardCancel(const QString& title, const QString& text) override;
    std::optional<QString> InputText(const QString& title, const QString& prompt, const QString& initial) override;
    std::optional<QString> SaveFileName(const QString& title, const QString& suggested, const QString& filter) override;
    std::optional<QString> OpenFileName(const QString& title, const QString& filter) override;

private:
    QWidget* window_;
};

// While one lives, the boxes asked for in its scope belong to `owner` rather than to the window of
// the real prompts (a dialog's own boxes centre on the dialog). A box asked for elsewhere while one
// of those is open (a modal box lets events through) still belongs to its window. Prompts that
// show no box are not concerned.
class PromptOwner {
public:
    explicit PromptOwner(QWidget* owner);
    ~PromptOwner();
    PromptOwner(const PromptOwner&) = delete;
    PromptOwner& operator=(const PromptOwner&) = delete;

private:
    QWidget* previous_;
};

}  // namespace dravo
