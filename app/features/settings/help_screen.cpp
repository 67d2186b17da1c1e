/*
 * Builds a contact form and carries one message at a time to the help desk client. A click runs
 * _send, which validates, sets the sending state, redraws and hands the typed texts to the client;
 * the client's answered signal ends that state in _onAnswered. _rebuild derives the button, the
 * fields' enabled state and the status line from _sending, _status and _sent, so those are set
 * before it is called.
 */
#include "features/settings/help_screen.h"

#include "widgets/buttons.h"
#include "widgets/page_scroll_area.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

namespace corvane {

// The settings are moved into the client, so later reads must go through the client and not the
// parameter. The client is a child of the page and is deleted with it; the other widgets get their
// parent when the layout takes them in.
HelpScreen::HelpScreen(HelpDeskSettings settings, QWidget *parent)
    : QWidget(parent)
    , _client(new HelpDeskClient(std::move(settings), this))
    , _name(new TextField(QStringLiteral("Name (optional)"), QStringLiteral("Your name")))
    , _email(new TextField(QStringLiteral("Email"), QStringLiteral("you@example.com")))
    , _message(new QPlainTextEdit)
    , _messageError(new TextLabel(QString(), TextRole::BodySmall))
    , _counter(new TextLabel(QString(), TextRole::BodySmall))
    , _button(new LumenaryButton(ButtonKind::Filled, QStringLiteral("Send message")))
    , _statusLabel(new TextLabel(QString(), TextRole::BodyMedium))
{
    setAccessibleName(QStringLiteral("Help"));
    const QString supportEmail = _client->settings().supportEmail;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 32);
    column->setSpacing(0);

    auto *intro = new TextLabel(QStringLiteral("Message the KELT desk. This is for product questions and closed "
                                               "testing \u2014 not medical advice."),
                                TextRole::BodyMedium);
    intro->setWordWrap(true);
    column->addWidget(intro);
    // Without an address the form stays visible, but this notice explains why the button is
    // disabled.
    if (!_client->settings().hasAddress()) {
        column->addSpacing(12);
        auto *noAddress = new TextLabel(kNoHelpDeskAddress, TextRole::BodyMedium);
        noAddress->setTone(LumenaryColors::Token::Danger);
        noAddress->setWeight(QFont::DemiBold);
        noAddress->setWordWrap(true);
        column->addWidget(noAddress);
    }
    column->addSpacing(20);

    _name->lineEdit()->setInputMethodHints(Qt::ImhNone);
    column->addWidget(_name);
    column->addSpacing(16);
    _email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText
                                            | Qt::ImhNoAutoUppercase);
    column->addWidget(_email);
    column->addSpacing(16);

    column->addWidget(new TextLabel(QStringLiteral("Message"), TextRole::LabelMedium));
    column->addSpacing(6);
    _message->setAccessibleName(QStringLiteral("Message"));
    _message->setPlaceholderText(QStringLiteral("What do you need help with?"));
    // Tab moves on to the next control instead of typing a tab character, which keeps the form
    // usable by keyboard.
    _message->setTabChangesFocus(true);
    // The box is between four and eight text lines high plus 16 pixels: a line spacing of 20 gives
    // 96 to 176.
    const int line = QFontMetrics(_message->font()).lineSpacing();
    _message->setMinimumHeight(line * 4 + 16);
    _message->setMaximumHeight(line * 8 + 16);
    column->addWidget(_message);
    _messageError->setTone(LumenaryColors::Token::Danger);
    _messageError->hide();
    column->addWidget(_messageError);
    _counter->setAlignment(Qt::AlignRight);
    _counter->setTone(LumenaryColors::Token::InkMuted);
    column->addWidget(_counter);
    connect(_message, &QPlainTextEdit::textChanged, this, [this] {
        QString text = _message->toPlainText();
        if (text.size() > kMaxMessageLength) {
            // Typing or pasting past the limit keeps the first part.
            text.truncate(kMaxMessageLength);
            // Replacing the text would emit textChanged and enter this handler again. The counter
            // still comes out right because it uses the shortened copy: 4005 characters end as
            // "4000/4000".
            const QSignalBlocker block(_message);
            _message->setPlainText(text);
            // Setting the text puts the cursor at the start, so it is moved back to where typing
            // goes on.
            _message->moveCursor(QTextCursor::End);
        }
        _counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxMessageLength));
    });
    // The handler has not run yet for the empty box, so the first count is written by hand.
    _counter->setText(QStringLiteral("0/%1").arg(kMaxMessageLength));
    column->addSpacing(8);

    column->addWidget(_button);
    _button->setEnabled(_client->settings().hasAddress());
    connect(_button, &QPushButton::clicked, this, &HelpScreen::_send);
    _statusLabel->setWordWrap(true);
    _statusLabel->setWeight(QFont::DemiBold);
    _statusLabel->setContentsMargins(0, 12, 0, 0);
    _statusLabel->hide();
    column->addWidget(_statusLabel);

    column->addSpacing(24);
    QString footerText
        = QStringLiteral("Your health records stay on this device \u2014 only what you type here "
                         "is sent.");
    if (!supportEmail.isEmpty())
        footerText.prepend(QStringLiteral("Or email ") + supportEmail + QStringLiteral(". "));
    auto *footer = new TextLabel(footerText, TextRole::BodySmall);
    footer->setTone(LumenaryColors::Token::InkMuted);
    footer->setWordWrap(true);
    column->addWidget(footer);
    column->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pageScrollArea(content));

    connect(_client, &HelpDeskClient::answered, this, &HelpScreen::_onAnswered);
}

QString HelpScreen::messageError() const
{
    // Asks whether the label itself was hidden, not whether it is on screen, so the answer holds
    // even before the page is shown.
    return _messageError->isHidden() ? QString() : _messageError->text();
}

bool HelpScreen::_validate()
{
    // Both checks run before either result is used, so one press marks both problems. An empty
    // text means no problem and also clears an earlier error.
    const QString emailProblem = helpEmailProblem(_email->text());
    const QString messageProblem = helpMessageProblem(_message->toPlainText());
    _email->setError(emailProblem);
    _messageError->setText(messageProblem);
    _messageError->setVisible(!messageProblem.isEmpty());
    return emailProblem.isEmpty() && messageProblem.isEmpty();
}

void HelpScreen::_send()
{
    // The sending test comes first, so a repeated press neither validates again nor sends twice.
    if (_sending || !_validate())
        return;
    // The state is complete before the client is called, so even an answer that came at once would
    // find it ready to be ended.
    _sending = true;
    _status.reset();
    _sent = false;
    _rebuild();
    _client->send(_name->text(), _email->text(), _message->toPlainText());
}

void HelpScreen::_onAnswered(const HelpDeskAnswer &answer)
{
    _sent = answer.sent;
    _status = answer.text;
    // Only a sent message is cleared, which also returns the counter to zero; after a failure the
    // text stays for another try.
    if (answer.sent)
        _message->clear();
    _sending = false;
    _rebuild();
}

void HelpScreen::_rebuild()
{
    _button->setText(_sending ? QStringLiteral("Sending\u2026") : QStringLiteral("Send message"));
    // The address is checked again here, or the first redraw after an answer would enable a button
    // that the constructor had disabled.
    _button->setEnabled(!_sending && _client->settings().hasAddress());
    _name->setEnabled(!_sending);
    _email->setEnabled(!_sending);
    _message->setEnabled(!_sending);
    _statusLabel->setText(_status.value_or(QString()));
    _statusLabel->setVisible(_status.has_value());
    _statusLabel->setTone(_sent ? LumenaryColors::Token::TealDark : LumenaryColors::Token::Danger);
}

} // namespace corvane
