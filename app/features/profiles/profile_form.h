#pragma once

#include <QDate>
#include <QWidget>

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
};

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
    // "Other" is not enough: the dialog waits for a description.
    bool relationComplete() const;
    // The trimmed description for "other", else the selection.
    QString storedRelation() const;

    TextField *nameField() const { return _name; }
    // Null when adding.
    TextField *heightField() const { return _height; }

private:
    void _setRelation(const QString &relation);
    void _pickDob();
    void _showDob();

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

} // namespace corvane
