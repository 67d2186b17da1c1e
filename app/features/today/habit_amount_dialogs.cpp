/*
 * Turns habit amounts into text and back, and asks for them in small dialogs.
 * habitAmountDialogSpec picks the wording and the buttons from the goal and what is logged,
 * showHabitAmountLogDialog builds widgets from that, and a button's action goes through
 * habitAmountAnswer, which parses the text and works out the new total. The action captions double
 * as keys: the strings shown on the buttons are the ones compared in the code, so both sides must
 * change together. Nothing is stored here; the caller gets the answer and has to keep it.
 */
#include "features/today/habit_amount_dialogs.h"

#include "number_text.h"
#include "widgets/buttons.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int kAmountDialogWidth = 320;

} // namespace

// A label wins over the kind, so a duration labelled "hours" gives " hours" and not " min". A
// label of blanks counts as none, because it is trimmed first.
QString habitAmountUnitSuffix(const QString &kind, const std::optional<QString> &unitLabel)
{
    const QString unit = unitLabel.value_or(QString()).trimmed();
    if (!unit.isEmpty())
        return QStringLiteral(" ") + unit;
    if (kind == QLatin1String("duration"))
        return QStringLiteral(" min");
    return {};
}

QString fmtHabitAmount(double amount)
{
    return wholeOrShortestText(amount);
}

// The pattern is matched before parsing, so signs, exponents and inner spaces are refused whatever
// parseDouble would take. "2." and ".5" pass, while ".", "1.2.3" and an empty text give none.
std::optional<double> parseHabitAmount(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    const std::optional<double> value = parseDouble(trimmed);
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

// With 3000 logged, a goal of 8000 and the unit "steps", the subtitle reads "Goal: 8000 steps ·
// Logged so far: 3000 steps" and both "Add" and "Set total" are offered. Without a goal or a
// logged amount the subtitle stays unset rather than empty.
HabitAmountDialogSpec habitAmountDialogSpec(std::optional<double> current, std::optional<double> goal,
                                            const QString &kind, const std::optional<QString> &unitLabel)
{
    HabitAmountDialogSpec spec;
    const QString unit = habitAmountUnitSuffix(kind, unitLabel).trimmed();
    const QString unitPart = unit.isEmpty() ? QString() : QStringLiteral(" ") + unit;
    // A logged 0 is treated like no log at all, as adding to it and replacing it would come to the
    // same.
    const bool loggedSoFar = current && *current > 0;
    QStringList parts;
    if (goal && *goal > 0)
        parts.append(QStringLiteral("Goal: ") + fmtHabitAmount(*goal) + unitPart);
    if (loggedSoFar)
        parts.append(QStringLiteral("Logged so far: ") + fmtHabitAmount(*current) + unitPart);
    if (!parts.isEmpty())
        spec.subtitle = parts.join(QStringLiteral(" · "));
    const bool duration = kind == QLatin1String("duration");
    if (loggedSoFar) {
        spec.label = unit.isEmpty() ? QStringLiteral("Amount")
                                    : QStringLiteral("Amount (") + unit + QLatin1Char(')');
        spec.hint = duration ? QStringLiteral("e.g. 20 more") : QStringLiteral("e.g. 3000 more");
        spec.help = QStringLiteral("Add to today’s total, or set a new total.");
        spec.actions = { QStringLiteral("Cancel"), QStringLiteral("Add"), QStringLiteral("Set total") };
    } else {
        spec.label = unit.isEmpty() ? QStringLiteral("Today's total")
                                    : QStringLiteral("Today's total (") + unit + QLatin1Char(')');
        spec.hint = duration ? QStringLiteral("e.g. 45") : QStringLiteral("e.g. 8000");
        spec.actions = { QStringLiteral("Cancel"), QStringLiteral("Save") };
    }
    return spec;
}

// Only "Add" builds on the earlier amount: with 20 logged, typing 15 gives 35, while "Set total"
// and "Save" give 15. "Cancel" has to be handled before this call, since here it would be taken
// for a new total.
std::optional<double> habitAmountAnswer(const QString &action, std::optional<double> current,
                                        const QString &typed)
{
    const std::optional<double> entered = parseHabitAmount(typed);
    if (!entered)
        return std::nullopt;
    if (action == QLatin1String("Add"))
        return current.value_or(0) + *entered;
    return entered;
}

// The validator filters characters, not form, so "1.2.3" can still be typed and parseHabitAmount
// has the last word. A widget that is no QLineEdit is left as it is.
void restrictToAmount(QWidget *lineEdit)
{
    if (auto *edit = qobject_cast<QLineEdit *>(lineEdit)) {
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edit));
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
}

std::optional<double> showHabitAmountLogDialog(QWidget *context, std::optional<double> current,
                                               std::optional<double> goal, const QString &title,
                                               const QString &kind, const std::optional<QString> &unitLabel)
{
    const HabitAmountDialogSpec spec = habitAmountDialogSpec(current, goal, kind, unitLabel);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *field = new TextField(spec.label, spec.hint);
    restrictToAmount(field->lineEdit());
    column->addWidget(field);
    if (spec.help) {
        auto *help = new TextLabel(*spec.help, TextRole::BodySmall);
        help->setTone(LumenaryColors::Token::InkSubtle);
        help->setWordWrap(true);
        column->addWidget(help);
    }
    // The dialog is not open yet, so the focus is set once its event loop runs. With the line edit
    // as context the call is dropped if the edit is gone by then.
    QTimer::singleShot(0, field->lineEdit(), [edit = field->lineEdit()] { edit->setFocus(); });
    const QVariant answer = showLumenaryDialog(
        context, title, spec.subtitle, content,
        [&spec, field, current](LumenaryDialog &dialog) -> QList<QWidget *> {
            QList<QWidget *> buttons;
            for (const QString &action : spec.actions) {
                const bool cancel = action == QLatin1String("Cancel");
                // The last action is the filled one, "Save" or "Set total"; an "Add" before it is
                // outlined.
                const bool last = action == spec.actions.constLast();
                auto *button = new LumenaryButton(cancel     ? ButtonKind::Text
                                                      : last ? ButtonKind::Filled
                                                             : ButtonKind::Outlined,
                                                  action);
                QObject::connect(button, &QPushButton::clicked, &dialog,
                                 [&dialog, field, action, cancel, current] {
                                     if (cancel) {
                                         dialog.finish();
                                         return;
                                     }
                                     if (const std::optional<double> total
                                         = habitAmountAnswer(action, current, field->text()))
                                         dialog.finish(*total);
                                 });
                buttons.append(button);
            }
            return buttons;
        },
        kAmountDialogWidth, false);
    if (!answer.isValid())
        return std::nullopt;
    return answer.toDouble();
}

bool confirmClearHabitLog(QWidget *context, const QString &title)
{
    auto *text = new TextLabel(
        QStringLiteral("This removes what you logged for today. You can log again afterwards."),
        TextRole::BodyMedium);
    text->setWordWrap(true);
    const QVariant answer = showLumenaryDialog(
        context, QStringLiteral("Clear today’s log?"), title, text,
        [](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *keep = new LumenaryButton(ButtonKind::Text, QStringLiteral("Keep"));
            auto *clear = new LumenaryButton(ButtonKind::Danger, QStringLiteral("Clear"));
            QObject::connect(keep, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(clear, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(true); });
            return { keep, clear };
        },
        kAmountDialogWidth, false);
    // A dialog that ends without an answer counts as "Keep".
    return answer.isValid() && answer.toBool();
}

} // namespace corvane
