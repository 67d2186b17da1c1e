#pragma once

#include <QByteArray>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace corvane {

// Whether the time-zone database knows a zone id.
using TimeZoneKnown = std::function<bool(const QByteArray &zoneId)>;

// The system's database: every zone it has a file for, also those that
// QTimeZone::availableTimeZoneIds() leaves out (Etc/GMT-3, old names).
bool systemKnowsTimeZone(const QByteArray &zoneId);

// The zone that alert times are read in: the platform's zone name when the
// database knows it (also with blanks as "_", and the renamed
// Asia/Calcutta and Asia/Katmandu under their new names), else a zone for
// the current offset from UTC in minutes (a table of common offsets, then
// "Etc/GMT-3" and the like for whole hours), else UTC. zoneName is none when
// the platform could not say. Writes a debug line for every fallback taken.
QTimeZone resolveLocalTimeZone(const std::optional<QByteArray> &zoneName, int offsetMinutes,
                               const TimeZoneKnown &isKnown = &systemKnowsTimeZone);

} // namespace corvane
