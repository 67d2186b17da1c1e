#pragma once

#include <QDate>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace corvane {

class LocalStore;
class SelectFieldBase;
class TextField;
template<typename T> class LumenarySelectField;

// The first-run screen: asks for the first person of the household and
// creates that profile. Nothing is stored before "Continue".
class OnboardingScreen : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingScreen(LocalStore &store, QWidget *parent = nullptr);
    ~OnboardingScreen() override;

Q_SIGNALS:
    // The first profile exists; the application shows the shell next.
    void done();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _pickDob();
    void _setDob(const std::optional<QDate> &dob);
    void _continue();

    LocalStore &_store;
    QString _relation;
    std::optional<QString> _sex;
    std::optional<QDate> _dob;
    TextField *_name;
    LumenarySelectField<QString> *_relationField;
    LumenarySelectField<std::optional<QString>> *_sexField;
    SelectFieldBase *_dobField;
    QVBoxLayout *_column;
};

} // namespace corvane
