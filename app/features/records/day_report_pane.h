#pragma once

#include "data/models.h"
#include "widgets/card.h"

#include <QList>

namespace corvane {

class LocalStore;

// Every report collected on one day merged into one "Complete report": the
// day, the reports it merges, three tiles and one table of all their
// values. It has no actions.
class DayReportPane : public Card
{
    Q_OBJECT

public:
    // `dayKey` is "yyyy-MM-dd".
    DayReportPane(const LocalStore &store, const QString &dayKey, const QList<ReportRecord> &reports,
                  QWidget *parent = nullptr);

    QString dayKey() const { return _dayKey; }

private:
    QString _dayKey;
};

} // namespace corvane
