#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QTextEdit;

namespace corvane {

// What the window shows when start-up failed, in place of the whole app: one
// block of selectable text with the error, where to get help, and the stack
// when there is one, and below it the buttons of what the user may do about
// it, if anything. The user leaves by closing the window.
class CorvaneBootErrorApp : public QWidget
{
    Q_OBJECT

public:
    static inline const QString kSupportAddress = QStringLiteral("support@corvane.example");

    // A button's text and what it does; it runs once the click is over, so
    // it may replace this screen.
    struct Action
    {
        QString text;
        std::function<void()> run;
    };

    CorvaneBootErrorApp(const QString &error, const std::optional<QString> &stack, QWidget *parent = nullptr);
    CorvaneBootErrorApp(const QString &error, const QList<Action> &actions, QWidget *parent = nullptr);

    // The block as shown, each line ended by a line break.
    static QString text(const QString &error, const std::optional<QString> &stack);

    QTextEdit *textView() const { return _view; }

private:
    QTextEdit *_view;
};

} // namespace corvane
