#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace corvane {

class LocalStore;
class Chip;

// In the order of the filter chips.
enum class TimelineCategory { Conditions, Medicines, Vaccinations, Surgeries, Visits };

// "Conditions", "Medicines", "Vaccinations", "Surgeries", "Visits".
QString timelineCategoryLabel(TimelineCategory category);

// One dated thing of a profile's history.
struct MedicalTimelineEvent
{
    QString id {}; // "condition:", "med:", "vax:", "proc:" or "visit:" and the row's id
    TimelineCategory category = TimelineCategory::Conditions;
    QDateTime date {}; // local
    QString title {};
    QString subtitle {};

    friend bool operator==(const MedicalTimelineEvent &, const MedicalTimelineEvent &) = default;
};

// A stored day or time: "2024-03-05", "20240305", or either with a time
// after a space or "T"; local without a zone. None for anything else.
std::optional<QDateTime> parseTimelineDate(const std::optional<QString> &text);

// Every live condition, medicine, vaccination, procedure and visit of the
// profile as one event, newest first (events of one date keep query order).
QList<MedicalTimelineEvent> loadMedicalTimelineEvents(LocalStore &store, const QString &profileId);

// The events as a vertical timeline under a row of filter chips; a card's
// tap hands its event to onTap. The chosen filter survives new events.
class MedicalTimelineView : public QWidget
{
    Q_OBJECT

public:
    explicit MedicalTimelineView(std::function<void(const MedicalTimelineEvent &)> onTap,
                                 QWidget *parent = nullptr);

    void setEvents(const QList<MedicalTimelineEvent> &events);
    // None shows every event.
    void select(std::optional<TimelineCategory> category);

    std::optional<TimelineCategory> selected() const { return _selected; }
    QList<MedicalTimelineEvent> shown() const;
    // The text shown in place of rows; empty while rows show.
    QString emptyText() const;

private:
    void _render();
    QWidget *_row(const MedicalTimelineEvent &event, bool isLast);

    std::function<void(const MedicalTimelineEvent &)> _onTap;
    QList<MedicalTimelineEvent> _events;
    std::optional<TimelineCategory> _selected;
    QList<Chip *> _chips;
    QVBoxLayout *_rows;
    QWidget *_content = nullptr;
};

} // namespace corvane
