#pragma once

#include "widgets/lumenary_dialog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// The words a profile is described with: its relation to the person who
// keeps the records, and its sex.

// The label of a stored relation; unknown text is shown as typed (trimmed),
// blank text as "Other".
QString profileRelationLabel(const QString &relation);

// Whether the value is one of the relations the app knows (exact match).
bool isKnownProfileRelation(const QString &value);

// The relations a user may pick, without "self". A known relation that the
// list lacks ("parent") is put in front when given, so a profile keeps the
// relation it was stored with on offer.
QStringList profileRelationChoices(const std::optional<QString> &include = std::nullopt);

// The stored sexes and their labels; none means "Prefer not to say".
using SexOption = LumenarySelectOption<std::optional<QString>>;
const QList<SexOption> &profileSexChoices();
QString profileSexLabel(const std::optional<QString> &sex);

} // namespace corvane
