#pragma once

#include "widgets/lumenary_dialog.h"

#include <QTime>

#include <optional>

namespace corvane {

// The time picker: a dialog with the given title around a time box that
// reads as the app writes times ("9:05 AM"). None when cancelled.
std::optional<QTime> pickLumenaryTime(QWidget *context, const QString &title, const QTime &initial,
                                      int maxWidth = 320);

// A select field for a time of day that is kept as text ("08:00"): it shows
// the time as the app writes times and opens the time picker. Text that is
// no time shows as it is, and the picker then opens on the fallback.
class TimeField : public SelectFieldBase
{
    Q_OBJECT

public:
    TimeField(const QString &label, const QString &pickerTitle, const QString &hm,
              const QTime &fallback = QTime(8, 0), QWidget *parent = nullptr);

    // As kept: what it was given, or "HH:mm" once picked.
    QString hm() const { return _hm; }
    void setHm(const QString &hm);
    // Opens the picker, as a click does.
    void pick() { _choose(); }

Q_SIGNALS:
    // A time was picked.
    void picked(const QString &hm);

protected:
    void _choose() override;

private:
    QString _pickerTitle;
    QString _hm;
    QTime _fallback;
};

} // namespace corvane
