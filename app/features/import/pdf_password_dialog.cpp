#include "features/import/pdf_password_dialog.h"

#include "theme/lumenary_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

PdfPasswordDialog::PdfPasswordDialog(bool wrong, QWidget *parent)
    : QDialog(parent)
    , _field(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("PDF password"));
    setModal(true);

    auto *message
        = new QLabel(wrong ? QStringLiteral("That password did not unlock the report. Try again.")
                           : QStringLiteral("This report is password-protected. Enter the password "
                                            "from your lab portal or email — Corvane does not keep it."),
                     this);
    message->setObjectName(QStringLiteral("message"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);

    auto *fieldLabel = new QLabel(QStringLiteral("Password"), this);
    fieldLabel->setBuddy(_field);
    _field->setObjectName(QStringLiteral("password"));
    _field->setAccessibleName(QStringLiteral("Password"));
    _field->setEchoMode(QLineEdit::Password);
    _field->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    auto *unlock = new QPushButton(QStringLiteral("Unlock"), this);
    unlock->setObjectName(QStringLiteral("unlock"));
    unlock->setDefault(true);
    // A dark fill with light text in the light theme, and the reverse.
    QPalette palette = unlock->palette();
    palette.setColor(QPalette::Button, LumenaryColors::ink());
    palette.setColor(QPalette::ButtonText, LumenaryColors::onInk());
    unlock->setPalette(palette);
    unlock->setAutoFillBackground(true);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(unlock, &QPushButton::clicked, this, &QDialog::accept);
    connect(_field, &QLineEdit::returnPressed, this, &QDialog::accept);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(cancel);
    actions->addWidget(unlock);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(fieldLabel);
    layout->addWidget(_field);
    layout->addLayout(actions);

    _field->setFocus();
}

QString PdfPasswordDialog::password() const
{
    return _field->text();
}

std::optional<QString> askPdfPassword(QWidget *context, bool wrong)
{
    // The dialog is a child of the screen and dies with it while it runs.
    QPointer<PdfPasswordDialog> dialog = new PdfPasswordDialog(wrong, context);
    const int code = dialog->exec();
    if (!dialog)
        return std::nullopt;
    std::optional<QString> typed;
    if (code == QDialog::Accepted)
        typed = dialog->password();
    delete dialog;
    return typed;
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
