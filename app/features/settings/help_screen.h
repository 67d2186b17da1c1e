#pragma once

#include "updates/help_desk.h"

#include <QWidget>

#include <optional>

class QPlainTextEdit;

namespace corvane {

class LumenaryButton;
class TextField;
class TextLabel;

// A short message to the maker's help desk: a name, a reply address and the
// message, sent as typed and nothing else.
class HelpScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxMessageLength = 4000;

    explicit HelpScreen(HelpDeskSettings settings = HelpDeskSettings::maker(), QWidget *parent = nullptr);

    HelpDeskClient &client() { return *_client; }
    bool sending() const { return _sending; }
    std::optional<QString> status() const { return _status; }
    bool sent() const { return _sent; }
    QPlainTextEdit *messageEdit() const { return _message; }
    QString messageError() const;

private:
    bool _validate();
    void _send();
    void _onAnswered(const HelpDeskAnswer &answer);
    void _rebuild();

    HelpDeskClient *_client;
    TextField *_name;
    TextField *_email;
    QPlainTextEdit *_message;
    TextLabel *_messageError;
    TextLabel *_counter;
    LumenaryButton *_button;
    TextLabel *_statusLabel;

    bool _sending = false;
    std::optional<QString> _status;
    bool _sent = false;
};

} // namespace corvane
