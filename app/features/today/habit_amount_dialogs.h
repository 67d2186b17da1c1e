#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace corvane {

// The text after an amount: " glasses" for a unit label, " min" for a
// duration without one, else nothing.
QString habitAmountUnitSuffix(const QString &kind, const std::optional<QString> &unitLabel);
// 8.0 as "8", 2.5 as "2.5".
QString fmtHabitAmount(double amount);
// A typed amount: a decimal number of 0 or more, else none.
std::optional<double> parseHabitAmount(const QString &text);

// What the amount dialog shows for a habit and what is logged so far today.
struct HabitAmountDialogSpec
{
    std::optional<QString> subtitle {};
    QString label {};
    QString hint {};
    std::optional<QString> help {};
    QStringList actions {}; // "Cancel", then "Add" and "Set total", or "Save"
};
HabitAmountDialogSpec habitAmountDialogSpec(std::optional<double> current, std::optional<double> goal,
                                            const QString &kind, const std::optional<QString> &unitLabel);
// The day's new total for an action ("Add", "Set total", "Save"); none when
// the typed text is no amount, and the dialog stays open.
std::optional<double> habitAmountAnswer(const QString &action, std::optional<double> current,
                                        const QString &typed);

// Asks how much of a count or duration habit was done; the day's new total,
// or none when cancelled.
std::optional<double> showHabitAmountLogDialog(QWidget *context, std::optional<double> current,
                                               std::optional<double> goal, const QString &title,
                                               const QString &kind, const std::optional<QString> &unitLabel);
// True only when the user chose "Clear".
bool confirmClearHabitLog(QWidget *context, const QString &title);

// The amount field of the habit dialogs: digits and a point only.
void restrictToAmount(QWidget *lineEdit);

} // namespace corvane
