#pragma once

#include "data/db_row.h"
#include "data/note_record.h"
#include "ref_band.h"

#include <QDateTime>
#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace corvane {

// Where the single-test chart puts readings, values and moments on a canvas.
// The plot is the canvas less fixed insets (left 16, top 44, right 16,
// bottom 18); the notes lane sits above it. The value axis covers the
// readings and the printed limits with 18 % headroom (1 for a flat range);
// readings are spaced by position, notes and habits by time.
class TrendGeometry
{
public:
    static constexpr double insetLeft = 16;
    static constexpr double insetTop = 44;
    static constexpr double insetRight = 16;
    static constexpr double insetBottom = 18;
    static constexpr double pinY = 28; // anchor of the note pins

    TrendGeometry(const QSizeF &size, const QList<double> &values, std::optional<double> refLow,
                  std::optional<double> refHigh, const QList<QDateTime> &dates);

    double width() const { return _size.width(); }
    double height() const { return _size.height(); }
    double plotWidth() const { return _size.width() - insetLeft - insetRight; }
    double plotHeight() const { return _size.height() - insetTop - insetBottom; }
    double plotBottom() const { return insetTop + plotHeight(); }
    // The padded value range: lo at the plot's bottom, hi at its top.
    double lo() const { return _lo; }
    double hi() const { return _hi; }

    double xForIndex(qsizetype index) const;
    double yForValue(double value) const;
    // Moments before the first reading or after the last sit at the plot's
    // edges; with all readings on one instant, at its centre.
    double xForMoment(const QDateTime &moment) const;
    // The first and last reading's time; invalid without readings.
    QDateTime first() const { return _first; }
    QDateTime last() const { return _last; }

private:
    QSizeF _size;
    qsizetype _count;
    double _lo = 0;
    double _hi = 0;
    QDateTime _first;
    QDateTime _last;
};

// Local midnight of a stored "yyyy-MM-dd" day; none for an absent, empty or
// unreadable text.
std::optional<QDateTime> chartDayStart(const std::optional<QString> &ymd);

// Where a linked note shows on the chart. Notes without a date, or of kind
// "none", have no mark but keep their place in the numbering.
struct NoteMark
{
    qsizetype index = 0; // position in the notes list; the pin shows index + 1
    bool period = false;
    double x1 = 0;
    double x2 = 0; // the period's far edge, at least 6 right of x1; x1 for a day
};
QList<NoteMark> noteMarks(const TrendGeometry &geometry, const QList<NoteRecord> &notes);

// A linked habit's bracket, from its creation (or the first reading) to its
// end day (or the last reading).
struct HabitMark
{
    double x1 = 0;
    double x2 = 0;
};
QList<HabitMark> habitMarks(const TrendGeometry &geometry, const QList<DbRow> &habits);

// Draws one test's readings over the printed reference bands, with value
// bubbles and the lane of linked notes and habits. Fixed light colours in
// either theme; holds no state and handles no input.
struct BandTrendPainter
{
    QList<double> values;
    QList<QString> labels; // one per value, the value as reported
    QList<QDateTime> dates; // one per value, ascending
    QList<NoteRecord> notes;
    QList<DbRow> habits;
    std::optional<double> refLow;
    std::optional<double> refHigh;
    std::optional<QList<RefBand>> refBands;
    std::optional<qsizetype> selectedIndex;
    std::optional<qsizetype> hoverIndex;

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const BandTrendPainter &old) const;
    TrendGeometry geometry(const QSizeF &size) const;
};

} // namespace corvane
