/*
 * Maps stored relation and sex values to labels and lists the choices a form may offer. Two fixed
 * relation lists feed isKnownProfileRelation and profileRelationChoices, while the labels come
 * from a table of their own, so a new relation has to be entered in a list and in the table.
 * Matching is exact and case-sensitive throughout.
 */
#include "features/profiles/profile_vocabulary.h"

#include "text_util.h"

#include <utility>

namespace corvane {

namespace {

// The order here is the order in which the choices are offered. "self" belongs in the list so that
// it counts as known, though profileRelationChoices takes it out.
const QStringList &mainRelations()
{
    static const QStringList values {
        QStringLiteral("self"),    QStringLiteral("mother"), QStringLiteral("father"),
        QStringLiteral("partner"), QStringLiteral("son"),    QStringLiteral("daughter"),
        QStringLiteral("brother"), QStringLiteral("sister"), QStringLiteral("other"),
    };
    return values;
}

// What the onboarding screen and older profiles store.
const QStringList &secondRelations()
{
    static const QStringList values {
        QStringLiteral("parent"),
        QStringLiteral("spouse"),
        QStringLiteral("child"),
        QStringLiteral("sibling"),
    };
    return values;
}

} // namespace

// "spouse" and "partner" share the label "Partner", so a label cannot be turned back into a stored
// value. Text that matches no entry passes through: " Aunt " becomes "Aunt".
QString profileRelationLabel(const QString &relation)
{
    static const QList<std::pair<QString, QString>> labels {
        { QStringLiteral("self"), QStringLiteral("You") },
        { QStringLiteral("mother"), QStringLiteral("Mother") },
        { QStringLiteral("father"), QStringLiteral("Father") },
        { QStringLiteral("partner"), QStringLiteral("Partner") },
        { QStringLiteral("spouse"), QStringLiteral("Partner") },
        { QStringLiteral("son"), QStringLiteral("Son") },
        { QStringLiteral("daughter"), QStringLiteral("Daughter") },
        { QStringLiteral("brother"), QStringLiteral("Brother") },
        { QStringLiteral("sister"), QStringLiteral("Sister") },
        { QStringLiteral("parent"), QStringLiteral("Parent") },
        { QStringLiteral("child"), QStringLiteral("Child") },
        { QStringLiteral("sibling"), QStringLiteral("Sibling") },
        { QStringLiteral("other"), QStringLiteral("Other") },
    };
    for (const auto &[value, label] : labels) {
        if (value == relation)
            return label;
    }
    const QString typed = trim(relation);
    return typed.isEmpty() ? QStringLiteral("Other") : typed;
}

bool isKnownProfileRelation(const QString &value)
{
    return mainRelations().contains(value) || secondRelations().contains(value);
}

// "parent" is not in the main list and so comes first, before "mother"; "mother" is there already
// and is not doubled; "aunt" is unknown and is not added.
QStringList profileRelationChoices(const std::optional<QString> &include)
{
    // This is a copy, so the removal leaves the shared list whole.
    QStringList choices = mainRelations();
    choices.removeOne(QStringLiteral("self"));
    if (include && !include->isEmpty() && *include != QStringLiteral("self")
        && isKnownProfileRelation(*include) && !choices.contains(*include))
        choices.prepend(*include);
    return choices;
}

// The entry without a value must stay first, because profileSexLabel falls back on the first
// label.
const QList<SexOption> &profileSexChoices()
{
    static const QList<SexOption> choices {
        { std::nullopt, QStringLiteral("Prefer not to say") },
        { QStringLiteral("M"), QStringLiteral("Male") },
        { QStringLiteral("F"), QStringLiteral("Female") },
        { QStringLiteral("other"), QStringLiteral("Other") },
    };
    return choices;
}

QString profileSexLabel(const std::optional<QString> &sex)
{
    for (const SexOption &choice : profileSexChoices()) {
        if (choice.value == sex)
            return choice.label;
    }
    // Reached by a stored value outside the table, which then reads like no answer at all.
    return profileSexChoices().constFirst().label;
}

} // namespace corvane
