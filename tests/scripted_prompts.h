#pragma once
// Prompts that answer from a script and remember what they were asked; no box is ever shown.
#include <QStringList>
#include <deque>
#include <functional>

#include "common/prompts.h"

namespace dravo::test {

struct ScriptedPrompts : Prompts {
    QStringList asked;                 // "title|text" of every box, in order
    std::deque<Answer> answers;        // the next answers; Cancel (a question: No) once they run out
    QStringList texts;  // the next typed texts; a null QString() cancels, as does running out
    QStringList files;  // the next chosen files, the same way
    // Runs while an information box is "open" (a modal box lets events through meanwhile).
    std::function<void()> whileInformationOpen;
    void Information(const QString& title, const QString& text) override {
        asked << title + QLatin1Char('|') + text;
        if (whileInformationOpen) whileInformationOpen();
    }
    // An error box is recorded and answered like an information box.
    void Error(const QString& title, const QString& text) override {
        asked << title + QLatin1Char('|') + text;
        if (whileInformationOpen) whileInformationOpen();
    }
    Answer Warning(const QString& title, const QString& text) override {
        asked << title + QLatin1Char('|') + text;
        if (answers.empty()) return Answer::Cancel;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // A question takes the next answer too: only Yes says yes.
    bool Question(const QString& title, const QString& text) override { return Warning(title, text) == Answer::Yes; }
    std::optional<QString> InputText(const QString& title, const QString& prompt, const QString& initial) override {
        asked << title + QLatin1Char('|') + prompt + QLatin1Char('|') + initial;
        if (texts.isEmpty()) return std::nullopt;
        const QString t = texts.takeFirst();
        if (t.isNull()) return std::nullopt;
        return t;
    }
    std::optional<QString> SaveFileName(const QString& title, const QString& suggested, const QString&) override {
        asked << title + QLatin1Char('|') + suggested;
        return NextFile();
    }
    std::optional<QString> OpenFileName(const QString& title, const QString&) override {
        asked << title;
        return NextFile();
    }
    std::optional<QString> NextFile() {
        if (files.isEmpty()) return std::nullopt;
        const QString f = files.takeFirst();
        if (f.isNull()) return std::nullopt;
        return f;
    }
};

}  // namespace dravo::test
