#pragma once

#include <QString>

#include <optional>

namespace corvane {

// Asks the user for a PDF's password.
class PdfPasswordPrompt
{
public:
    virtual ~PdfPasswordPrompt() = default;
    // Whether the screen that asks is still shown.
    virtual bool stillShown() const = 0;
    // The typed text (possibly empty), or none when the user cancels.
    // `wrong`: the last password did not unlock the report.
    virtual std::optional<QString> ask(bool wrong) = 0;
};

} // namespace corvane
