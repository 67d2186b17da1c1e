/*
 * Builds the fields for one household member and runs them in a dialog until the input is accepted
 * or given up. The constructor copies the initial values in; relation, date and sex then live in
 * members that the pickers update, while name, description and height are read from their text
 * fields when asked for. On the confirming click execProfileForm calls validate, then values, then
 * the optional commit, and the dialog closes only when neither check refuses. Texts stay as typed
 * until storedRelation or parseProfileHeight trims them.
 */
#include "features/profiles/profile_form.h"

#include "dart_date.h"
#include "features/profiles/profile_vocabulary.h"
#include "number_text.h"
#include "platform/clock.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/fit_scroll_area.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Both ends are accepted. The error text in validate repeats these numbers as plain words, so the
// two must change together.
constexpr double kLowestHeightCm = 50;
constexpr double kHighestHeightCm = 280;

const QString kSelf = QStringLiteral("self");
const QString kOther = QStringLiteral("other");

// "You" is on offer only to the profile that is already "self"; a known
// relation outside the main list stays on offer while it is chosen.
QList<LumenarySelectOption<QString>> relationOptions(const QString &selection)
{
    // "self" yields "You" followed by the eight other main relations; "parent" yields "Parent" in
    // front of the same eight; an unknown text such as "aunt" yields just the eight.
    QList<LumenarySelectOption<QString>> options;
    const bool self = selection == kSelf;
    if (self)
        options.append({ kSelf, profileRelationLabel(kSelf) });
    const QStringList values = profileRelationChoices(self ? std::nullopt : std::optional(selection));
    for (const QString &value : values)
        options.append({ value, profileRelationLabel(value) });
    return options;
}

} // namespace

ProfileForm::ProfileForm(Kind kind, const ProfileFormValues &initial, const Clock &clock, QWidget *parent)
    : QWidget(parent)
    , _kind(kind)
    , _clock(clock)
    , _relation(initial.relation)
    , _dob(initial.dob)
    , _sex(initial.sex)
    , _name(new TextField(QStringLiteral("Name")))
    , _description(new TextField(QStringLiteral("Describe the relation"),
                                 QStringLiteral("e.g. Aunt, Cousin, Caregiver")))
    , _dobLabel(new TextLabel(QString(), TextRole::TitleSmall))
    , _dobButton(new LumenaryButton(ButtonKind::Text, QString()))
{
    _name->setText(initial.name);
    // textEdited fires for typing but not for setText, so a mark set by validate goes away with
    // the user's first correction.
    connect(_name->lineEdit(), &QLineEdit::textEdited, _name, [this] { _name->setError({}); });
    _description->setText(initial.description);
    _relationField = new LumenarySelectField<QString>(
        QStringLiteral("Relation to you"), profileRelationLabel(_relation), _relation,
        relationOptions(_relation), [this](const QString &relation) { _setRelation(relation); });

    auto *dobRow = new QWidget;
    auto *dobLayout = new QHBoxLayout(dobRow);
    dobLayout->setContentsMargins(4, 0, 0, 0);
    dobLayout->addWidget(_dobLabel, 1);
    dobLayout->addWidget(_dobButton);
    _dobButton->setAccessibleDescription(QStringLiteral("Date of birth"));
    connect(_dobButton, &QPushButton::clicked, this, &ProfileForm::_pickDob);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(_name);
    column->addWidget(_relationField);
    column->addWidget(_description);
    column->addWidget(dobRow);
    // When adding, _sexField and _height stay null, so code that uses them has to test for that,
    // as values and validate do.
    if (kind == Kind::Edit) {
        _sexField = new LumenarySelectField<std::optional<QString>>(
            QStringLiteral("Sex"), profileSexLabel(_sex), _sex, profileSexChoices(),
            [this](const std::optional<QString> &sex) {
                _sex = sex;
                _sexField->setValue(sex, profileSexLabel(sex));
            });
        _height = new TextField(QStringLiteral("Height (cm, optional)"), QStringLiteral("e.g. 172"));
        _height->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        _height->setText(initial.heightText);
        connect(_height->lineEdit(), &QLineEdit::textEdited, _height, [this] { _height->setError({}); });
        column->addWidget(_sexField);
        column->addWidget(_height);
    }
    // This has to follow column->addWidget: showing a widget that has no parent yet would open it
    // as a window of its own.
    _description->setVisible(_relation == kOther);
    _showDob();
}

ProfileForm::~ProfileForm() = default;

ProfileFormValues ProfileForm::values() const
{
    // The description is returned even while its field is hidden; storedRelation decides whether
    // it counts. Designated initialisers must keep the order in which the struct declares its
    // members. When adding, sex is passed through from the initial values and the height text is
    // empty.
    return {
        .name = _name->text(),
        .relation = _relation,
        .description = _description->text(),
        .dob = _dob,
        .sex = _sex,
        .heightText = _height ? _height->text() : QString(),
    };
}

bool ProfileForm::validate()
{
    // The checks run in order and stop at the first failure, so one field at most is marked per
    // click. A description of spaces counts as blank.
    if (_relation == kOther && trim(_description->text()).isEmpty())
        return false;
    // Editing cannot empty a name; adding without one closes and adds nobody.
    if (_kind == Kind::Edit && trim(_name->text()).isEmpty()) {
        _name->setError(QStringLiteral("Enter a name."));
        _name->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // A wrong height keeps the dialog open, so the other edits are not lost.
    if (_height && !trim(_height->text()).isEmpty() && !parseProfileHeight(_height->text())) {
        _height->setError(QStringLiteral("Enter a height between 50 and 280 cm."));
        _height->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// "other" with " Aunt " gives "Aunt", while "mother" gives "mother" whatever was typed as a
// description. A blank description for "other" gives an empty string, which validate keeps out of
// the dialog's result.
QString ProfileFormValues::storedRelation() const
{
    return relation == kOther ? trim(description) : relation;
}

// Text that does not parse and numbers outside the range both give none: "50" and "280" pass,
// "49.9" does not. A blank height is allowed in the dialog because validate skips this call for
// it.
std::optional<double> parseProfileHeight(const QString &text)
{
    const std::optional<double> value = parseDouble(trim(text));
    // Written so that NaN fails too.
    if (!value || !(*value >= kLowestHeightCm && *value <= kHighestHeightCm))
        return std::nullopt;
    return value;
}

// The button handlers hold references to the local result and to commit, so this depends on
// showLumenaryDialog returning only after the dialog has ended.
std::optional<ProfileFormValues> execProfileForm(QWidget *context, const QString &title,
                                                 const QString &confirmLabel, ProfileForm *form,
                                                 const std::function<bool(const ProfileFormValues &)> &commit)
{
    auto *scroll = new FitScrollArea;
    // The scroll area becomes the parent of the form and deletes it with itself, so a caller must
    // not use the form pointer after this function returns.
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    std::optional<ProfileFormValues> values;
    showLumenaryDialog(
        context, title, std::nullopt, scroll,
        [&](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *confirm = new LumenaryButton(ButtonKind::Filled, confirmLabel);
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(confirm, &QPushButton::clicked, &dialog, [&dialog, &values, &commit, form] {
                if (!form->validate())
                    return;
                // One snapshot serves both commit and the caller, so what was committed is exactly
                // what is returned.
                const ProfileFormValues confirmed = form->values();
                // An empty commit counts as accepted. A refusal returns before the result is set,
                // so a later cancel still yields none.
                if (commit && !commit(confirmed))
                    return;
                values = confirmed;
                dialog.finish(true);
            });
            return { cancel, confirm };
        },
        LumenaryDialog::defaultMaxWidth, false);
    return values;
}

// The options are rebuilt for the new choice: going from "self" to "mother" takes "You" off the
// list, and going from "parent" to "mother" takes "Parent" off. The description is only hidden, so
// its text is back when "other" is chosen again.
void ProfileForm::_setRelation(const QString &relation)
{
    _relation = relation;
    _relationField->setValue(relation, profileRelationLabel(relation));
    _relationField->setOptions(relationOptions(relation));
    _description->setVisible(relation == kOther);
}

void ProfileForm::_pickDob()
{
    // The form can be destroyed while the picker is open, so the guard is tested before any member
    // is touched again.
    const QPointer<ProfileForm> self(this);
    // The picker gets 1 January 1900, the present date of birth (or 1 January 1990 when there is
    // none) and today according to _clock. Picking nothing keeps the former date.
    const auto picked
        = pickLumenaryDate(this, QDate(1900, 1, 1), _dob.value_or(QDate(1990, 1, 1)), _clock.now().date());
    if (!self || !picked)
        return;
    _dob = picked;
    _showDob();
}

// Derives both texts from _dob, so it must run after each change of that member.
void ProfileForm::_showDob()
{
    _dobLabel->setText(_dob ? QStringLiteral("DOB · ") + dayMonthYearText(*_dob)
                            : QStringLiteral("Date of birth (optional)"));
    _dobButton->setText(_dob ? QStringLiteral("Change") : QStringLiteral("Set"));
}

} // namespace corvane
