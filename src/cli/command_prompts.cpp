/*
 * Answers every prompt without asking anyone: each call records "title: text" (or the title alone
 * for a file box) and returns the answer, file or text set beforehand with SetAnswer, SetFile and
 * SetText.
 */
#include "cli/command_prompts.h"

namespace dravo::cli {

void CommandPrompts::Information(const QString& title, const QString& text) {
    messages_ << title + QStringLiteral(": ") + text;
}

Prompts::Answer CommandPrompts::Warning(const QString& title, const QString& text) {
    questions_ << title + QStringLiteral(": ") + text;
    return yes_ ? Answer::Yes : Answer::No;
}

// A question shares the warning's record and answer, so SetAnswer(true) makes it return true.
bool CommandPrompts::Question(const QString& title, const QString& text) { return Warning(title, text) == Answer::Yes; }

std::optional<QString> CommandPrompts::InputText(const QString& title, const QString& prompt, const QString&) {
    questions_ << title + QStringLiteral(": ") + prompt;
    return text_;
}

std::optional<QString> CommandPrompts::SaveFileName(const QString& title, const QString&, const QString&) {
    questions_ << title;
    return file_;
}

std::optional<QString> CommandPrompts::OpenFileName(const QString& title, const QString&) {
    questions_ << title;
    return file_;
}

}  // namespace dravo::cli
