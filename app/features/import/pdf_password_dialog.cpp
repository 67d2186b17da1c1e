/*
 * Asks for a PDF's password in a modal dialog and passes the outcome to a callback. Unlock and the
 * Enter key finish the dialog with the typed text, Cancel dismisses it. The prompt keeps at most
 * one dialog at a time and cuts its link to the callback before taking it down, so a withdrawn
 * question is never answered.
 */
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
    // The layout makes content the parent of the message and the field, which then live as long as
    // it does.
    column->addWidget(field);
    return content;
}

} // namespace

// The field is created before the delegated constructor runs because the content, the Unlock
// button and _field all need the same one.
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

DialogPdfPasswordPrompt::DialogPdfPasswordPrompt(QWidget *context)
    : _context(context)
{ }

// Takes an open dialog down too, so its callback cannot run once the prompt is gone.
DialogPdfPasswordPrompt::~DialogPdfPasswordPrompt()
{
    withdraw();
}

bool DialogPdfPasswordPrompt::stillShown() const
{
    return _context && _context->isVisible();
}

void DialogPdfPasswordPrompt::ask(bool wrong, Answer answer)
{
    withdraw();
    if (!_context) {
        // With no widget to open over, the answer comes at once, before ask returns.
        answer(std::nullopt);
        return;
    }
    auto *dialog = new PdfPasswordDialog(wrong);
    _dialog = dialog;
    _answered = QObject::connect(dialog, &Route::finished, dialog, [answer](const QVariant &typed) {
        // An invalid QVariant means no password was given; a valid but empty one still counts as
        // an answer, the empty string.
        answer(typed.isValid() ? std::optional(typed.toString()) : std::nullopt);
    });
    dialog->open(_context);
}

void DialogPdfPasswordPrompt::withdraw()
{
    // Must come before dismiss, or closing the old dialog could reach its callback as if the user
    // had cancelled.
    QObject::disconnect(_answered);
    if (_dialog)
        _dialog->dismiss();
    _dialog.clear();
}

} // namespace corvane
