/*
 * Collects the first profile on a single scrolling page and creates it in the store. The relation,
 * sex and date fields write each choice into the screen's own members and then refresh their
 * display from it, while the name stays in its text field until it is needed. Continue reads all
 * four, calls createProfile, and emits done only when that call has not thrown. The date field is
 * a select box with a clear button laid over it, which opens the date picker instead of a list of
 * options.
 */
#include "features/profiles/onboarding_screen.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "features/profiles/profile_vocabulary.h"
#include "platform/clock.h"
#include "text_util.h"
#include "theme/lumenary_brand.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/page_scroll_area.h"
#include "widgets/snack_bar.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QDebug>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <functional>

namespace corvane {

namespace {

const QString kDobLabel = QStringLiteral("Date of birth (optional)");
// Wide enough for the form, narrow enough to read on a desktop window.
constexpr int kColumnWidth = 520;
// Used on all four sides of the form, and the least the side margins shrink to.
constexpr int kMinimumInset = 24;

// What onboarding stores as the relation of the first profile.
const QList<LumenarySelectOption<QString>> &relationChoices()
{
    // The order matters: relationLabel falls back to the first entry, so an unknown relation reads
    // "Me". The screen's starting value, "self", is that same entry.
    static const QList<LumenarySelectOption<QString>> choices {
        { QStringLiteral("self"), QStringLiteral("Me") },
        { QStringLiteral("parent"), QStringLiteral("Parent") },
        { QStringLiteral("spouse"), QStringLiteral("Partner") },
        { QStringLiteral("child"), QStringLiteral("Child") },
        { QStringLiteral("other"), QStringLiteral("Other") },
    };
    return choices;
}

QString relationLabel(const QString &relation)
{
    for (const auto &choice : relationChoices()) {
        if (choice.value == relation)
            return choice.label;
    }
    return relationChoices().constFirst().label;
}

// The date-of-birth box: "Not set" or the date, a "Clear" button while a
// date is chosen, and the picker on a click.
class DobField : public SelectFieldBase
{
public:
    // The clear button is a direct child of the field and belongs to no layout, which is why
    // resizeEvent has to place it. It starts hidden because no date is chosen yet.
    DobField(std::function<void()> onPick, std::function<void()> onClear)
        : SelectFieldBase(kDobLabel, QString())
        , _onPick(std::move(onPick))
        , _clear(new IconButton(Glyph::Close, QStringLiteral("Clear"), 18, LumenaryColors::Token::InkMuted,
                                this))
    {
        setPlaceholder(QStringLiteral("Not set"));
        connect(_clear, &QToolButton::clicked, this, std::move(onClear));
        _clear->hide();
    }

    void setDate(const std::optional<QDate> &date)
    {
        // An empty label stands for no date, which lets the "Not set" placeholder show.
        setValueLabel(date ? dayMonthYearText(*date) : QString());
        _clear->setVisible(date.has_value());
    }

protected:
    void _choose() override { _onPick(); }

    void resizeEvent(QResizeEvent *event) override
    {
        SelectFieldBase::resizeEvent(event);
        const QSize size = _clear->sizeHint();
        // Centres the button vertically and keeps its right edge 40 pixels from the field's,
        // leaving that strip free. In a field 400 wide, a button 30 wide starts at 330.
        _clear->move(width() - 40 - size.width(), (height() - size.height()) / 2);
    }

private:
    std::function<void()> _onPick;
    IconButton *_clear;
};

} // namespace

OnboardingScreen::OnboardingScreen(LocalStore &store, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _relation(QStringLiteral("self"))
    , _name(new TextField(QStringLiteral("Your name")))
{
    // A plain QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", QStringLiteral("paper"));
    setAccessibleName(QStringLiteral("Welcome"));

    // The handler looks up _relationField when a choice is made, by which time this assignment is
    // complete. It updates both the member that gets saved and the field's label, and the two must
    // stay in step.
    _relationField
        = new LumenarySelectField<QString>(QStringLiteral("This profile is"), relationLabel(_relation),
                                           _relation, relationChoices(), [this](const QString &relation) {
                                               _relation = relation;
                                               _relationField->setValue(relation, relationLabel(relation));
                                           });
    _sexField = new LumenarySelectField<std::optional<QString>>(
        QStringLiteral("Sex (for default ranges later)"), profileSexLabel(_sex), _sex, profileSexChoices(),
        [this](const std::optional<QString> &sex) {
            _sex = sex;
            _sexField->setValue(sex, profileSexLabel(sex));
        });
    // Picking and clearing both go through _setDob, so the stored date and the displayed one
    // change together.
    _dobField = new DobField([this] { _pickDob(); }, [this] { _setDob(std::nullopt); });

    auto *tagline = new TextLabel(QStringLiteral("Your body, over time."), TextRole::TitleMedium);
    tagline->setTone(LumenaryColors::Token::InkSubtle);
    auto *proceed = new LumenaryButton(ButtonKind::Ink, QStringLiteral("Continue"));
    connect(proceed, &QPushButton::clicked, this, &OnboardingScreen::_continue);
    auto *note
        = new TextLabel(QStringLiteral("Data stays on this device. Nothing is sent to Corvane servers."),
                        TextRole::BodySmall);
    note->setAlignment(Qt::AlignHCenter);
    note->setWordWrap(true);

    auto *content = new QWidget;
    // Kept as a member because resizeEvent recomputes its margins with the window's width.
    _column = new QVBoxLayout(content);
    auto *column = _column;
    column->setSpacing(0);
    column->addWidget(new LumenaryLockup(36, 28), 0, Qt::AlignLeft);
    column->addSpacing(10);
    column->addWidget(tagline);
    column->addSpacing(36);
    column->addWidget(_name);
    column->addSpacing(16);
    column->addWidget(_relationField);
    column->addSpacing(16);
    column->addWidget(_sexField);
    column->addSpacing(16);
    column->addWidget(_dobField);
    // The stretch takes up spare height and pushes the button and the note down; the fixed 24
    // after it keeps a gap when there is none to spare.
    column->addStretch(1);
    column->addSpacing(24);
    column->addWidget(proceed);
    column->addSpacing(12);
    column->addWidget(note);

    // The column fills the visible height, so the button sits at the foot,
    // and scrolls when the window is too short for it.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pageScrollArea(content));
}

OnboardingScreen::~OnboardingScreen() = default;

void OnboardingScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Centres a column of 520: a width of 1000 leaves 240 on each side. At 560 the sum gives only
    // 20, so 24 applies and the column narrows to 512.
    const int side = qMax(kMinimumInset, (width() - kColumnWidth) / 2);
    _column->setContentsMargins(side, kMinimumInset, side, kMinimumInset);
}

void OnboardingScreen::_pickDob()
{
    // The screen can be destroyed while the picker is open, so the guarded pointer is tested
    // before any member is touched again.
    const QPointer<OnboardingScreen> self(this);
    // The picker runs from 1900 to today by the store's clock and opens on the chosen date, or on
    // 1 January 1995 when there is none. No result leaves the earlier date alone.
    const auto picked = pickLumenaryDate(this, QDate(1900, 1, 1), _dob.value_or(QDate(1995, 1, 1)),
                                         _store.clock().now().date(), kDobLabel);
    if (self && picked)
        _setDob(picked);
}

void OnboardingScreen::_setDob(const std::optional<QDate> &dob)
{
    _dob = dob;
    // The cast holds because the constructor puts nothing but a DobField in this member.
    static_cast<DobField *>(_dobField)->setDate(dob);
}

void OnboardingScreen::_continue()
{
    const QString name = trim(_name->text());
    // The name is the only required entry; one made of blanks trims to nothing, and the click ends
    // here without storing anything.
    if (name.isEmpty())
        return;
    try {
        _store.createProfile({
            .name = name,
            .relation = _relation,
            .dob = _dob ? std::optional(dayKey(*_dob)) : std::nullopt,
            .sex = _sex,
        });
    } catch (const std::exception &error) {
        // The screen stays as it is, so the user can try again.
        SnackBar::showFailure(this, QStringLiteral("create the profile"), error);
        return;
    }
    // Reached only after createProfile has returned normally, so a listener can count on the
    // profile having been created.
    Q_EMIT done();
}

} // namespace corvane
