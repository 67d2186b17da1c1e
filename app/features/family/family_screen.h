#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class QGridLayout;

namespace corvane {

class LocalStore;
class ProfileCard;
struct ProfileRecord;

// The household: one card per profile, with switching (a click on a card),
// adding, editing and deleting members. Every change runs onChanged, after
// which the shell closes the page.
class FamilyScreen : public QWidget
{
    Q_OBJECT

public:
    FamilyScreen(LocalStore &store, std::function<void()> onChanged, QWidget *parent = nullptr);
    ~FamilyScreen() override;

    // Asks for a new member and creates the profile.
    void addMember();
    // Reads the profiles and their medicine counts again.
    void reload();

    QList<ProfileCard *> cards() const { return _cards; }

    // Run after a profile was switched, added, edited or deleted.
    const std::function<void()> onChanged;

private:
    void _rebuild();
    void _loadMeds();
    void _switchTo(const QString &profileId);
    void _editMember(const ProfileRecord &profile);
    void _deleteMember(const ProfileRecord &profile);
    // Reloads the medicine counts, tells the shell, and shows the new state.
    void _changed();

    LocalStore &_store;
    // Current medicines per profile id.
    QHash<QString, int> _medicineCounts;
    QGridLayout *_grid;
    QList<ProfileCard *> _cards;
};

} // namespace corvane
