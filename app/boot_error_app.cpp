/*
 * Builds the window shown when start-up fails: a read-only text block, put together by the static
 * text(), above an optional row of buttons. The constructor that takes actions delegates to the
 * one that takes a stack, passing none, and then adds its row to the layout made there. A click
 * does not run its action directly but posts it to the application's event loop.
 */
#include "boot_error_app.h"

#include "dart_date.h"

#include <QCoreApplication>

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace corvane {

CorvaneBootErrorApp::CorvaneBootErrorApp(const QString &error, const std::optional<QString> &stack,
                                         QWidget *parent)
    : QWidget(parent)
    , _view(new QTextEdit(this))
{
    setWindowTitle(QStringLiteral("Corvane"));
    setLocale(englishUs());

    QFont font = _view->font();
    font.setPixelSize(15);
    _view->setFont(font);
    _view->setReadOnly(true);
    _view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setAcceptRichText(false);
    _view->setPlainText(text(error, stack));
    // Line height belongs to the text blocks, so it is merged over the whole document once the
    // text is in place; 145 means 1.45 times the normal height.
    QTextCursor all(_view->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setLineHeight(145, QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(spacing);
    _view->setAccessibleName(QStringLiteral("Corvane could not start"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->addWidget(_view);
}

CorvaneBootErrorApp::CorvaneBootErrorApp(const QString &error, const QList<Action> &actions, QWidget *parent)
    : CorvaneBootErrorApp(error, std::nullopt, parent)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Each handler keeps its own copy of run, since the list belongs to the caller.
    for (const Action &action : actions) {
        auto *button = new QPushButton(action.text, this);
        // Queued: the action may delete this screen, button and all.
        connect(button, &QPushButton::clicked, this,
                [run = action.run] { QMetaObject::invokeMethod(qApp, run, Qt::QueuedConnection); });
        buttons->addWidget(button);
    }
    // The cast holds because the delegated constructor has already installed a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->addLayout(buttons);
}

QString CorvaneBootErrorApp::text(const QString &error, const std::optional<QString> &stack)
{
    QString text = QStringLiteral("Corvane could not open its local vault on this PC.\n\n") + error
        + QStringLiteral("\n\nIf it keeps failing, write to ") + kSupportAddress + QStringLiteral(".\n");
    // A stack that is present but empty still adds two line breaks.
    if (stack)
        text += QLatin1Char('\n') + *stack + QLatin1Char('\n');
    return text;
}

} // namespace corvane
