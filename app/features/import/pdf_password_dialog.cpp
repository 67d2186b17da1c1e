#include "features/import/pdf_password_dialog.h"

#include "widgets/buttons.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace corvane {

namespace {

QWidget *passwordContent(bool wrong, TextField *field)
{
    auto *content = new QWidget;
    auto *message
        = new TextLabel(wrong ? QStringLiteral("That password did not unlock the report. Try again.")
                              : QStringLiteral("This report is password-protected. Enter the password "
                                               "from your lab portal or email — Corvane does not keep it."),
                        TextRole::BodyMedium);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(message);
    column->addWidget(field);
    return content;
}

} // namespace

PdfPasswordDialog::PdfPasswordDialog(bool wrong)
    : PdfPasswordDialog(wrong, new TextField(QStringLiteral("Password")))
{ }

PdfPasswordDialog::PdfPasswordDialog(bool wrong, TextField *field)
    : LumenaryDialog(
        QStringLiteral("PDF password"), std::nullopt, passwordContent(wrong, field),
        [field](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            cancel->setObjectName(QStringLiteral("cancel"));
            auto *unlock = new LumenaryButton(ButtonKind::FilledInk, QStringLiteral("Unlock"));
            unlock->setObjectName(QStringLiteral("unlock"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.dismiss(); });
            QObject::connect(unlock, &QPushButton::clicked, &dialog,
                             [&dialog, field] { dialog.finish(field->text()); });
            return { cancel, unlock };
        },
        LumenaryDialog::defaultMaxWidth, false)
    , _field(field->lineEdit())
{
    setBarrierDismissible(false);
    _field->setObjectName(QStringLiteral("password"));
    _field->setEchoMode(QLineEdit::Password);
    connect(_field, &QLineEdit::returnPressed, this, [this] { finish(_field->text()); });
}

std::optional<QString> askPdfPassword(QWidget *context, bool wrong)
{
    auto *dialog = new PdfPasswordDialog(wrong);
    const QVariant typed = dialog->exec(context);
    if (!typed.isValid())
        return std::nullopt;
    return typed.toString();
}

DialogPdfPasswordPrompt::DialogPdfPasswordPrompt(QWidget *context)
    : _context(context)
{ }

bool DialogPdfPasswordPrompt::stillShown() const
{
    return _context && _context->isVisible();
}

std::optional<QString> DialogPdfPasswordPrompt::ask(bool wrong)
{
    return askPdfPassword(_context, wrong);
}

std::optional<PdfExtractResult> extractPdfResultInteractive(QWidget *context, const QByteArray &bytes,
                                                            const QString &path)
{
    DialogPdfPasswordPrompt prompt(context);
    const PdfTextExtractor extractor;
    return extractPdfResultInteractive(prompt, extractor, bytes, path);
}

} // namespace corvane
