#pragma once

#include "features/import/pdf_password_prompt.h"
#include "features/import/pdf_text.h"
#include "widgets/lumenary_dialog.h"

#include <QPointer>

#include <optional>

class QLineEdit;

namespace corvane {

class TextField;

// The "PDF password" dialog over the window. Unlock (or Enter) finishes it
// with the typed text, even when empty; Cancel with none. A click beside it
// does not dismiss it.
class PdfPasswordDialog : public LumenaryDialog
{
    Q_OBJECT

public:
    // `wrong`: the last password did not unlock the report.
    explicit PdfPasswordDialog(bool wrong);

    QLineEdit *field() const { return _field; }

private:
    PdfPasswordDialog(bool wrong, TextField *field);

    QLineEdit *_field;
};

// Shows the dialog over the context and waits; the typed text when Unlock
// closes it, even when empty, otherwise none.
std::optional<QString> askPdfPassword(QWidget *context, bool wrong);

// Asks with the password dialog over a screen.
class DialogPdfPasswordPrompt final : public PdfPasswordPrompt
{
public:
    explicit DialogPdfPasswordPrompt(QWidget *context);
    bool stillShown() const override;
    std::optional<QString> ask(bool wrong) override;

private:
    QPointer<QWidget> _context;
};

// Extracts with the password dialog over `context` (extractPdfResultInteractive
// of pdf_text.h with a DialogPdfPasswordPrompt).
std::optional<PdfExtractResult> extractPdfResultInteractive(QWidget *context, const QByteArray &bytes,
                                                            const QString &path);

} // namespace corvane
