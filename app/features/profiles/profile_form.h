#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace corvane {

class Clock;
class TextField;
class TextLabel;
template<typename T> class LumenarySelectField;

// What the member dialogs edit, as the user left it (texts untrimmed).
struct ProfileFormValues
{
    QString name {};
    QString relation {}; // the selection: "self", "mother", …, "other"
    QString description {}; // the relation typed for "other"
    std::optional<QDate> dob {};
    std::optional<QString> sex {};
    QString heightText {};

    // The trimmed description for "other", else the selection.
    QString storedRelation() const;
};

// A height the member dialog accepts, in centimetres: 50 to 280.
std::optional<double> parseProfileHeight(const QString &text);

// The fields of the dialogs that add and edit a family member: name,
// relation (with a description for "other") and date of birth; editing
// adds the sex and the height.
class ProfileForm : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Add, Edit };

    ProfileForm(Kind kind, const ProfileFormValues &initial, const Clock &clock, QWidget *parent = nullptr);
    ~ProfileForm() override;

    ProfileFormValues values() const;
    // Whether the dialog may close with these values: "other" waits for a
    // description; a blank name when editing and a wrong height are marked
    // on their fields.
    bool validate();

    TextField *nameField() const { return _name; }
    // Null when adding.
    TextField *heightField() const { return _height; }

private:
    void _setRelation(const QString &relation);
    void _pickDob();
    void _showDob();

    const Kind _kind;
    const Clock &_clock;
    QString _relation;
    std::optional<QDate> _dob;
    std::optional<QString> _sex;
    TextField *_name;
    LumenarySelectField<QString> *_relationField;
    TextField *_description;
    TextLabel *_dobLabel;
    QPushButton *_dobButton;
    LumenarySelectField<std::optional<QString>> *_sexField = nullptr;
    TextField *_height = nullptr;
};

// Opens the form in a dialog with "Cancel" and the confirming action, which
// closes it only once the form validates and the commit (when given) accepts
// the values; a commit that fails says why and leaves the dialog open with
// what was typed. The values when confirmed; none when cancelled or dismissed.
std::optional<ProfileFormValues> execProfileForm(
    QWidget *context, const QString &title, const QString &confirmLabel, ProfileForm *form,
    const std::function<bool(const ProfileFormValues &)> &commit = {});

} // namespace corvane
