#pragma once
// The prompts of a command line: it never asks. A question is answered as the command says (the
// user asked for the command, so "save over this profile?" is yes), a file or a name to choose is
// the one the command names, and a message is kept for the command's report. Nothing blocks.
#include <QStringList>
#include <optional>

#include "common/prompts.h"

namespace dravo::cli {

class CommandPrompts : public Prompts {
public:
    // The answer to every question and warning while this command runs.
    void SetAnswer(bool yes) { yes_ = yes; }
    // The file every file box chooses, the text every input box gets (none: cancelled).
    void SetFile(std::optional<QString> path) { file_ = std::move(path); }
    void SetText(std::optional<QString> text) { text_ = std::move(text); }

    // The messages shown and the questions asked, "title: text", in order.
    const QStringList& Messages() const { return messages_; }
    const QStringList& Questions() const { return questions_; }
    void Clear() {
        messages_.clear();
        questions_.clear();
    }

    void Information(const QString& title, const QString& text) override;
    Answer Warning(const QString& title, const QString& text) override;
    bool Question(const QString& title, const QString& text) override;
    // Changes in the window that were not applied are never applied or thrown away by a
    // command: always Cancel (the question is kept like the others).
    Answer ApplyDiscardCancel(const QString& title, const QString& text) override {
        questions_ << title + QStringLiteral(": ") + text;
        return Answer::Cancel;
    }
    std::optional<QString> InputText(const QString& title, const QString& prompt, const QString& initial) override;
    std::optional<QString> SaveFileName(const QString& title, const QString& suggested, const QString& filter) override;
    std::optional<QString> OpenFileName(const QString& title, const QString& filter) override;

private:
    bool yes_ = false;
    std::optional<QString> file_;
    std::optional<QString> text_;
    QStringList messages_;
    QStringList questions_;
};

}  // namespace dravo::cli
