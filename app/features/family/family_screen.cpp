/*
 * Shows the profiles of the local store as a grid of cards, two to a row, and carries out what a
 * card asks for: switch, edit or delete. Medicine counts are read into a hash first, and the cards
 * are then built from that hash and the store's profile list. A successful add, edit or delete
 * goes through one path that reads the counts again, runs onChanged and builds the cards anew.
 * Dialogs and onChanged can outlive the page, so a guarded pointer is tested before the page is
 * touched again.
 */
#include "features/family/family_screen.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "error_report.h"
#include "features/family/profile_card.h"
#include "features/family/profile_summary.h"
#include "features/profiles/edit_profile_dialog.h"
#include "features/profiles/profile_form.h"
#include "platform/clock.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/glyph_view.h"
#include "widgets/layout_swap.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_scroll_area.h"
#include "widgets/snack_bar.h"
#include "widgets/text_label.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int kGap = 16;

} // namespace

// The counts are loaded before the first _rebuild, because the cards take them from
// _medicineCounts and do not ask the store for them.
FamilyScreen::FamilyScreen(LocalStore &store, std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent)
    , onChanged(std::move(onChanged))
    , _store(store)
    , _grid(new QGridLayout)
{
    setAccessibleName(QStringLiteral("Family"));
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(kGap);
    _grid->setColumnStretch(0, 1);
    _grid->setColumnStretch(1, 1);
    auto *cards = new QWidget;
    cards->setLayout(_grid);
    QScrollArea *scroll = pageScrollArea(cards);

    auto *note = new QHBoxLayout;
    note->setSpacing(6);
    note->addWidget(new GlyphView(Glyph::Lock, 14, LumenaryColors::Token::Teal));
    auto *noteText = new TextLabel(QStringLiteral("Family profiles stay on this device and in your own cloud "
                                                  "backup. Nobody else can see them."),
                                   TextRole::BodySmall);
    noteText->setWordWrap(true);
    note->addWidget(noteText, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 8, 32, 28);
    column->setSpacing(0);
    column->addWidget(scroll, 1);
    column->addSpacing(8);
    column->addLayout(note);

    _loadMeds();
    _rebuild();
}

FamilyScreen::~FamilyScreen() = default;

void FamilyScreen::_rebuild()
{
    // Later: the card whose button started the change may still be on the stack.
    clearLayout(_grid);
    // These pointers belong to cards that are on their way out, so the list is emptied together
    // with the grid and cards() returns just the new ones.
    _cards.clear();

    // Read once per rebuild, so the ages on all cards are worked out for the same day even if
    // midnight passes during the loop.
    const QDate today = _store.clock().now().date();
    const QList<ProfileRecord> &profiles = _store.profiles();
    const auto active = _store.activeProfileId();
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        const ProfileRecord &profile = profiles.at(i);
        auto *card = new ProfileCard(profile, profile.id == active, ProfileSummary::of(_store, profile.id),
                                     _medicineCounts.value(profile.id, 0), today);
        // The handlers hold copies of the id or the record. The loop's reference points into the
        // store's own list, which a switch, edit or delete may change while a handler is still
        // running.
        connect(card, &QAbstractButton::clicked, this, [this, id = profile.id] { _switchTo(id); });
        connect(card, &ProfileCard::editRequested, this, [this, profile] { _editMember(profile); });
        connect(card, &ProfileCard::deleteRequested, this, [this, profile] { _deleteMember(profile); });
        // Fills row by row: the card at index 3 goes to row 3 / 2 = 1, column 3 % 2 = 1.
        _grid->addWidget(card, static_cast<int>(i / 2), static_cast<int>(i % 2));
        _cards.append(card);
    }
    // Cards keep their shape; the free height stays below them.
    _grid->setRowStretch(static_cast<int>((profiles.size() + 1) / 2), 1);
}

void FamilyScreen::reload()
{
    _loadMeds();
    _rebuild();
}

// Counts into a local hash and assigns it only when every profile was read. An exception halfway
// leaves the earlier counts whole instead of mixing old and new ones.
void FamilyScreen::_loadMeds()
{
    QHash<QString, int> counts;
    try {
        for (const ProfileRecord &profile : _store.profiles())
            counts.insert(profile.id, static_cast<int>(_store.listMedications(profile.id).size()));
    } catch (const std::exception &error) {
        // The cards keep the counts they had.
        logFailure(QStringLiteral("count the current medicines"), error);
        return;
    }
    _medicineCounts = counts;
}

void FamilyScreen::_changed()
{
    // onChanged may delete this page. The pointer then turns null and the rebuild is skipped; no
    // member may be used after the call without this test.
    const QPointer<FamilyScreen> self(this);
    _loadMeds();
    if (onChanged)
        onChanged();
    if (self)
        _rebuild();
}

// A failed switch leaves the cards as they are and does not run onChanged. Unlike _changed, this
// does not read the medicine counts again.
void FamilyScreen::_switchTo(const QString &profileId)
{
    try {
        _store.switchProfile(profileId);
    } catch (const std::exception &error) {
        SnackBar::showFailure(this, QStringLiteral("switch profile"), error);
        return;
    }
    const QPointer<FamilyScreen> self(this);
    if (onChanged)
        onChanged();
    // The shell takes the page down after a switch: its cards would be made for nothing.
    if (self && isVisible())
        _rebuild();
}

// A cancelled dialog changes nothing here. The page may also be gone by the time the dialog
// returns, so both conditions must hold before _changed runs.
void FamilyScreen::_editMember(const ProfileRecord &profile)
{
    const QPointer<FamilyScreen> self(this);
    const bool saved = showEditProfileDialog(this, profile, _store);
    if (saved && self)
        _changed();
}

void FamilyScreen::_deleteMember(const ProfileRecord &profile)
{
    // Tested before the question is asked, so nobody confirms a deletion that is then refused.
    // With two profiles the first deletion passes and the next one stops here.
    if (_store.profiles().size() <= 1) {
        SnackBar::show(this, QStringLiteral("Keep at least one profile on this device."));
        return;
    }
    const QPointer<FamilyScreen> self(this);
    const bool confirmed = confirmLumenaryDialog(
        this, QStringLiteral("Delete family member?"),
        QStringLiteral("Remove ") + profile.name
            + QStringLiteral(
                " from this device? Their records stay in the vault until you clear data; sync will "
                "tombstone this profile."),
        QStringLiteral("Delete"), ButtonKind::Danger);
    // The page may have been destroyed while the dialog was open, so this test comes before _store
    // or any other member is used.
    if (!self || !confirmed)
        return;
    try {
        _store.softDeleteProfile(profile.id);
    } catch (const std::exception &error) {
        SnackBar::show(this, QString::fromUtf8(error.what()));
        return;
    }
    _changed();
}

void FamilyScreen::addMember()
{
    const QPointer<FamilyScreen> self(this);
    // Set by the callback through a reference. It stays false after a cancel, a failure or a blank
    // form, and then no change is announced.
    bool added = false;
    // Created while the dialog is open, so a failure keeps what was typed.
    const auto create = [this, &added](const ProfileFormValues &values) {
        const QString name = trim(values.name);
        const QString relation = values.storedRelation();
        // A name of spaces only is empty after trimming. The callback still answers true but
        // creates nothing, and added stays false.
        if (name.isEmpty() || relation.isEmpty())
            return true;
        try {
            _store.createProfile({
                .name = name,
                .relation = relation,
                .dob = values.dob ? std::optional(dayKey(*values.dob)) : std::nullopt,
            });
        } catch (const std::exception &error) {
            SnackBar::showFailure(this, QStringLiteral("add the member"), error);
            return false;
        }
        added = true;
        return true;
    };
    execProfileForm(this, QStringLiteral("Add member"), QStringLiteral("Add"),
                    new ProfileForm(ProfileForm::Kind::Add, { .relation = QStringLiteral("mother") }, _store.clock()),
                    create);
    // The guard is tested first: added is a local and can be read in any case, but _changed needs
    // a living page.
    if (self && added)
        _changed();
}

} // namespace corvane
