#pragma once

#include "features/import/pdf_password_prompt.h"
#include "features/import/pdf_text.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class QLineEdit;

namespace corvane {

// The modal "PDF password" dialog. Accepted means Unlock.
class PdfPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    // `wrong`: the last password did not unlock the report.
    explicit PdfPasswordDialog(bool wrong, QWidget *parent = nullptr);

    QString password() const;

private:
    QLineEdit *_field;
};

// Shows the dialog; the typed text when Unlock closes it, even when empty,
// otherwise none.
std::optional<QString> askPdfPassword(QWidget *context, bool wrong);

// Asks with the modal password dialog over a screen.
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
