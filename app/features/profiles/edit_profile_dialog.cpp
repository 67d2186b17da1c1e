/*
 * Fills the profile form from a stored profile and writes the confirmed values back to the store.
 * valuesOf maps the record to form values, execProfileForm runs the dialog, and the save callback
 * hands the result to saveProfileEdits. That function updates the profile first and then, if the
 * height really changed, adds a height reading. An exception from the store becomes a failure
 * message and a false result from the callback.
 */
#include "features/profiles/edit_profile_dialog.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "features/profiles/profile_form.h"
#include "features/profiles/profile_vocabulary.h"
#include "number_text.h"
#include "text_util.h"
#include "widgets/snack_bar.h"

#include <cmath>

namespace corvane {

namespace {

// A height this close to the stored one is the same height, not a new reading.
constexpr double kSameHeightCm = 0.05;

ProfileFormValues valuesOf(const ProfileRecord &profile)
{
    ProfileFormValues values { .name = profile.name };
    if (isKnownProfileRelation(profile.relation)) {
        values.relation = profile.relation;
    } else {
        // Typed relations ("Aunt") and an empty one edit as "other".
        values.relation = QStringLiteral("other");
        values.description = profile.relation;
    }
    if (profile.heightCm)
        values.heightText = wholeOrShortestText(*profile.heightCm);
    if (profile.dob && !profile.dob->isEmpty()) {
        if (const auto parsed = parseIso8601(*profile.dob))
            values.dob = parsed->date();
    }
    // Stored spellings are folded into the form's own values, so " Male " and "m" both select "M";
    // anything unknown leaves the choice unset.
    const QString sex = profile.sex ? trim(*profile.sex).toLower() : QString();
    if (sex == QStringLiteral("m") || sex == QStringLiteral("male"))
        values.sex = QStringLiteral("M");
    else if (sex == QStringLiteral("f") || sex == QStringLiteral("female"))
        values.sex = QStringLiteral("F");
    else if (sex == QStringLiteral("other"))
        values.sex = QStringLiteral("other");
    return values;
}

bool hasText(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

// Writes what the validated form holds.
void saveProfileEdits(LocalStore &store, const ProfileRecord &profile, const ProfileFormValues &values)
{
    const QString heightText = trim(values.heightText);
    const std::optional<double> height = heightText.isEmpty() ? std::nullopt : parseProfileHeight(heightText);
    ProfileChanges changes {
        .relation = values.storedRelation(),
        .sex = values.sex,
        .dob = values.dob ? std::optional(dayKey(*values.dob)) : std::nullopt,
        .heightCm = height,
    };
    // A clear flag is raised only when the form's field is empty and the profile held a value, so
    // a field that was empty all along asks for no clearing.
    changes.clearSex = !values.sex && hasText(profile.sex);
    changes.clearDob = !values.dob && hasText(profile.dob);
    changes.clearHeightCm = heightText.isEmpty() && profile.heightCm.has_value();
    store.updateProfile(profile.id, trim(values.name), changes);

    // The comparison needs the height from before the edit, so the profile passed in must still
    // hold the old values after updateProfile. With 172 stored, 172.04 adds no reading and 172.1
    // does; with no stored height, whatever height was entered is recorded.
    if (!height || (profile.heightCm && std::abs(*profile.heightCm - *height) < kSameHeightCm))
        return;
    // The reading is passed as text with at most one decimal: 172 becomes "172" and 172.5 stays
    // "172.5".
    const bool whole = std::floor(*height) == *height;
    store.recordVital(QStringLiteral("height"), profile.id, QStringLiteral("Height"), QStringLiteral("cm"),
                      QString::number(*height, 'f', whole ? 0 : 1));
}

} // namespace

bool showEditProfileDialog(QWidget *context, const ProfileRecord &profile, LocalStore &store)
{
    // The store is written while the dialog is open, so a failed save keeps
    // every edit on screen for another try.
    const auto save = [context, &profile, &store](const ProfileFormValues &values) {
        // One handler covers both store calls, so a failure while recording the height is also
        // reported as a failed save.
        try {
            saveProfileEdits(store, profile, values);
        } catch (const std::exception &error) {
            SnackBar::showFailure(context, QStringLiteral("save the profile"), error);
            return false;
        }
        return true;
    };
    return execProfileForm(context, QStringLiteral("Edit profile"), QStringLiteral("Save"),
                           new ProfileForm(ProfileForm::Kind::Edit, valuesOf(profile), store.clock()), save)
        .has_value();
}

} // namespace corvane
