#pragma once
// Questions to the user (messages, warnings, names, file names) go through this interface, so
// the program's behaviour can ask without opening a window itself and tests can answer without a
// modal loop. Nothing here names a window: the real boxes (common/ui/prompts.h) are given the
// window they belong to when they are made.
#include <QString>
#include <optional>

namespace dravo {

class Prompts {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Prompts() = default;
    // A message with an OK button.
    virtual void Information(const QString& title, const QString& text) = 0;
    // An error message with an OK button; without a box of its own it is shown as information.
    virtual void Error(const QString& title, const QString& text) { Information(title, text); }
    // A warning with Yes, No and Cancel (No is the default button); closing the box is Cancel.
    virtual Answer Warning(const QString& title, const QString& text) = 0;
    // A question with Yes and No (No is the default button); true only for Yes, closing the box
    // is No.
    virtual bool Question(const QString& title, const QString& text) = 0;
    // Changes that were not applied: Apply (Yes), Discard (No) or Cancel (the default; closing
    // the box is Cancel). Without buttons of its own it asks as a warning.
    virtual Answer ApplyDiscardCancel(const QString& title, const QString& text) { return Warning(title, text); }
    // A line of text, starting as `initial`; nothing when the user cancelled.
    virtual std::optional<QString> InputText(const QString& title, const QString& prompt, const QString& initial) = 0;
    // A file to write (starting at `suggested`) or to read; nothing when the user cancelled.
    virtual std::optional<QString> SaveFileName(const QString& title, const QString& suggested,
                                                const QString& filter) = 0;
    virtual std::optional<QString> OpenFileName(const QString& title, const QString& filter) = 0;
};

}  // namespace dravo
