#pragma once

#include <QString>

#include <stdexcept>

namespace corvane {

// A failure meant for the user: its message is a short sentence that a page
// may show as it stands ("Profile not found").
class StateError : public std::runtime_error
{
public:
    explicit StateError(const QString &message)
        : std::runtime_error(message.toStdString())
        , _message(message)
    {
    }

    QString message() const { return _message; }

private:
    QString _message;
};

} // namespace corvane
