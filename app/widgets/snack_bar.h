#pragma once

#include "widgets/text_label.h"

#include <QTimer>

#include <chrono>
#include <exception>

namespace corvane {

// The floating message at the foot of the window. One at a time: a new
// message replaces the one showing. It sits above the routes of the
// navigator and beneath anything that covers the navigator. Its text wraps
// as the kit's labels do, a long word included.
class SnackBar : public TextLabel
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultDuration { 4000 };

    // Shows the text over the navigator that holds the context (or its window).
    static SnackBar *show(QWidget *context, const QString &text,
                          std::chrono::milliseconds duration = defaultDuration);

    // Logs the failure and tells the user "Could not <what>: <error>".
    static SnackBar *showFailure(QWidget *context, const QString &what, const std::exception &error);

    std::chrono::milliseconds duration() const { return std::chrono::milliseconds(_timer.interval()); }
    bool isShowing() const { return _timer.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SnackBar(QWidget *host);
    void _place();

    QTimer _timer;
};

} // namespace corvane
