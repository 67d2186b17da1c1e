#pragma once

#include "data/models.h"

#include <QList>
#include <QWidget>

namespace corvane {

// A report's values as a table: parameter, value in its flag's colour,
// unit and lab range. The wide form, for a full page, adds each value's
// status pill.
class ValueTable : public QWidget
{
    Q_OBJECT

public:
    enum class Form { Narrow, Wide };

    ValueTable(const QList<ObservationRecord> &values, Form form, const QString &emptyText,
               QWidget *parent = nullptr);
};

} // namespace corvane
