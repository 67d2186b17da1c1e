#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// Asks the user for a PDF's password.
class PdfPasswordPrompt
{
public:
    // The typed text (possibly empty), or none when the user cancels.
    using Answer = std::function<void(const std::optional<QString> &password)>;

    virtual ~PdfPasswordPrompt() = default;
    // Whether the screen that asks is still shown.
    virtual bool stillShown() const = 0;
    // Asks, and hands the answer on at once or later; never once the prompt
    // is gone: a prompt destroyed while it asks takes its question back.
    // `wrong`: the last password did not unlock the report.
    virtual void ask(bool wrong, Answer answer) = 0;
    // Takes an open question back unanswered. A prompt that answers at once
    // never has one open.
    virtual void withdraw() { }
};

} // namespace corvane
