#pragma once

#include "features/import/pdf_password_prompt.h"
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

// Asks with the password dialog over a screen, without waiting for it: the
// window goes on answering while the dialog shows.
class DialogPdfPasswordPrompt final : public PdfPasswordPrompt
{
public:
    explicit DialogPdfPasswordPrompt(QWidget *context);
    ~DialogPdfPasswordPrompt() override;

    bool stillShown() const override;
    void ask(bool wrong, Answer answer) override;
    void withdraw() override;

private:

    QPointer<QWidget> _context;
    QPointer<PdfPasswordDialog> _dialog;
    QMetaObject::Connection _answered;
};

} // namespace corvane
