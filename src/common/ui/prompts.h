#pragma once
// Modal boxes go through this interface, so tests can answer them without a modal loop.
#include <QString>

class QWidget;

namespace dravo {

class Prompts {
public:
    virtual ~Prompts() = default;
    // A message with an OK button.
    virtual void Information(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The real boxes.
class MessageBoxPrompts final : public Prompts {
public:
    void Information(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace dravo
