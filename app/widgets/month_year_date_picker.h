#pragma once

#include "widgets/navigator.h"

#include <QDate>

#include <optional>

class QGridLayout;
class QPushButton;

namespace corvane {

class TextLabel;

// A date picker that opens on the list of years: pick a year, then a day of
// a month. Days outside [first, last] cannot be picked. Its result is the
// picked QDate (invalid when cancelled or dismissed).
class DatePickerDialog : public Route
{
    Q_OBJECT

public:
    enum class Mode { Years, Days };

    DatePickerDialog(const QDate &first, const QDate &initial, const QDate &last,
                     const std::optional<QString> &helpText = std::nullopt);

    static QDate clampDate(const QDate &date, const QDate &first, const QDate &last);

    Mode mode() const { return _mode; }
    QDate selected() const { return _selected; }
    // The month the day grid shows (its first day).
    QDate shownMonth() const { return _month; }

    void showYears();
    void chooseYear(int year);
    void chooseDay(const QDate &day);
    void showMonth(const QDate &anyDayOfMonth);

    QList<QPushButton *> yearButtons() const;
    QList<QPushButton *> dayButtons() const;

protected:
    QRect panelGeometry() const override;

private:
    void _rebuild();
    void _buildYears();
    void _buildDays();

    QDate _first;
    QDate _last;
    QDate _selected;
    QDate _month;
    Mode _mode = Mode::Years;
    TextLabel *_headline;
    QPushButton *_modeToggle;
    QWidget *_monthNav;
    QWidget *_body;
};

std::optional<QDate> pickLumenaryDate(QWidget *context, const QDate &first, const QDate &initial,
                                      const QDate &last,
                                      const std::optional<QString> &helpText = std::nullopt);

} // namespace corvane
