/*
 * Turns kept time text into a picked time and back. The field parses its text to open the dialog,
 * which yields a QTime or nothing; a pick then goes through the same setter as outside text, so
 * value and label change together. Only a pick emits the signal.
 */
#include "widgets/time_field.h"

#include "dart_date.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"

#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>

namespace corvane {

std::optional<QTime> pickLumenaryTime(QWidget *context, const QString &title, const QTime &initial, int maxWidth)
{
    auto *edit = new QTimeEdit(initial);
    // The pattern of timeOfDayText, which every page writes times in.
    edit->setDisplayFormat(QStringLiteral("h:mm AP"));
    // The AM/PM text follows the edit's locale, so it is fixed here rather than left to the
    // system's.
    edit->setLocale(englishUs());
    edit->setAccessibleName(title);
    const QVariant chosen = showLumenaryDialog(
        context, title, std::nullopt, edit,
        [edit](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *ok = new LumenaryButton(ButtonKind::Filled, QStringLiteral("OK"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.dismiss(); });
            QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog, edit] { dialog.finish(edit->time()); });
            return { cancel, ok };
        },
        maxWidth, false);
    // Validity, not the time itself, tells a cancel from a pick: midnight is a real choice.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen.toTime();
}

TimeField::TimeField(const QString &label, const QString &pickerTitle, const QString &hm, const QTime &fallback,
                     QWidget *parent)
    : SelectFieldBase(label, storedTimeText(hm), parent)
    , _pickerTitle(pickerTitle)
    , _hm(hm)
    , _fallback(fallback)
{ }

void TimeField::setHm(const QString &hm)
{
    _hm = hm;
    setValueLabel(storedTimeText(hm));
}

void TimeField::_choose()
{
    // The field may be deleted while the dialog is open; the pointer then turns null and no member
    // is touched.
    const QPointer<TimeField> self(this);
    const std::optional<QTime> time
        = pickLumenaryTime(this, _pickerTitle, parseStoredTime(_hm).value_or(_fallback));
    if (!self || !time)
        return;
    setHm(storedTimeKey(*time));
    Q_EMIT picked(_hm);
}

} // namespace corvane
