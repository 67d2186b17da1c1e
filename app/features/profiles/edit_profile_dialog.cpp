#include "features/profiles/edit_profile_dialog.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "features/profiles/profile_form.h"
#include "features/profiles/profile_vocabulary.h"
#include "number_text.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/fit_scroll_area.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/text_field.h"

#include <QLineEdit>

#include <cmath>

namespace corvane {

namespace {

constexpr double kLowestHeightCm = 50;
constexpr double kHighestHeightCm = 280;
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

} // namespace

std::optional<double> parseProfileHeight(const QString &text)
{
    const std::optional<double> value = parseDouble(trim(text));
    // Written so that NaN fails too.
    if (!value || !(*value >= kLowestHeightCm && *value <= kHighestHeightCm))
        return std::nullopt;
    return value;
}

bool showEditProfileDialog(QWidget *context, const ProfileRecord &profile, LocalStore &store)
{
    auto *form = new ProfileForm(ProfileForm::Kind::Edit, valuesOf(profile), store.clock());
    auto *scroll = new FitScrollArea;
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    TextField *heightField = form->heightField();
    QObject::connect(heightField->lineEdit(), &QLineEdit::textEdited, heightField,
                     [heightField] { heightField->setError({}); });

    ProfileFormValues values;
    QString relation;
    const QVariant result = showLumenaryDialog(
        context, QStringLiteral("Edit profile"), std::nullopt, scroll,
        [&](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(save, &QPushButton::clicked, &dialog, [&, form, heightField] {
                if (!form->relationComplete())
                    return;
                // A wrong height keeps the dialog open, so the other edits are not lost.
                const QString height = trim(heightField->text());
                if (!height.isEmpty() && !parseProfileHeight(height)) {
                    heightField->setError(QStringLiteral("Enter a height between 50 and 280 cm."));
                    heightField->setFocus(Qt::OtherFocusReason);
                    return;
                }
                values = form->values();
                relation = form->storedRelation();
                dialog.finish(true);
            });
            return { cancel, save };
        },
        LumenaryDialog::defaultMaxWidth, false);

    const QString name = trim(values.name);
    if (!result.toBool() || name.isEmpty())
        return false;

    const QString heightText = trim(values.heightText);
    const std::optional<double> height = heightText.isEmpty() ? std::nullopt : parseProfileHeight(heightText);
    if (!heightText.isEmpty() && !height)
        return false;

    ProfileChanges changes {
        .relation = relation,
        .sex = values.sex,
        .dob = values.dob ? std::optional(dayKey(*values.dob)) : std::nullopt,
        .heightCm = height,
    };
    changes.clearSex = !values.sex && hasText(profile.sex);
    changes.clearDob = !values.dob && hasText(profile.dob);
    changes.clearHeightCm = heightText.isEmpty() && profile.heightCm.has_value();
    store.updateProfile(profile.id, name, changes);

    if (height) {
        if (profile.heightCm && std::abs(*profile.heightCm - *height) < kSameHeightCm)
            return true;
        const bool whole = std::floor(*height) == *height;
        store.recordVital(QStringLiteral("height"), profile.id, QStringLiteral("Height"), QStringLiteral("cm"),
                          QString::number(*height, 'f', whole ? 0 : 1));
    }
    return true;
}

} // namespace corvane
