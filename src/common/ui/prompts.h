#pragma once
// The real boxes behind the prompt interface.
#include "common/prompts.h"

namespace dravo {

// The real boxes.
class MessageBoxPrompts final : public Prompts {
public:
    void Information(QWidget* parent, const QString& title, const QString& text) override;
    void Error(QWidget* parent, const QString& title, const QString& text) override;
    Answer Warning(QWidget* parent, const QString& title, const QString& text) override;
    bool Question(QWidget* parent, const QString& title, const QString& text) override;
    Answer ApplyDiscardCancel(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<QString> InputText(QWidget* parent, const QString& title, const QString& prompt,
                                     const QString& initial) override;
    std::optional<QString> SaveFileName(QWidget* parent, const QString& title, const QString& suggested,
                                        const QString& filter) override;
    std::optional<QString> OpenFileName(QWidget* parent, const QString& title, const QString& filter) override;
};

}  // namespace dravo
