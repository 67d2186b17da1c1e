/*
 * Shows the active profile's health page: a header card with four tiles, a left column of history
 * sections and emergency contacts, and a timeline beside it. The header is read straight from the
 * store whenever it is drawn, while the lists go through reload(), which fills _sections and
 * _events and then has _renderBody() build the columns from them. Edits run in modal dialogs,
 * write to the store and end in _profileChanged(), which tells the owner before redrawing. The
 * screen may be destroyed while a dialog or an owner callback runs, so code that continues
 * afterwards first checks a QPointer to it.
 */
#include "features/profile/profile_screen.h"

#include "data/local_store.h"
#include "features/profile/profile_vitals.h"
#include "features/profiles/edit_profile_dialog.h"
#include "number_text.h"
#include "platform/clock.h"
#include "text_util.h"
#include "theme/lumenary_colors.h"
#include "theme/material_icons.h"
#include "widgets/action_row.h"
#include "widgets/avatar.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/date_text.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/glyph_view.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_scroll_area.h"
#include "widgets/pressable.h"
#include "widgets/rounded_box.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/snack_bar.h"
#include "widgets/stat_tile.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;

constexpr auto kHealing = static_cast<Glyph>(0xe3f3);
constexpr auto kWarningAmber = static_cast<Glyph>(0xf083);
constexpr auto kVaccines = static_cast<Glyph>(0xe138);
constexpr auto kLocalHospital = static_cast<Glyph>(0xe548);
constexpr auto kAccountTree = static_cast<Glyph>(0xe97a);
constexpr int kLeftColumnWidth = 400;
// Between a column's cards and its slim scroll bar.
constexpr int kScrollBarRoom = 8;
// The history column in a window too narrow to leave the timeline room: as
// narrow as its section headings and their add buttons allow, with the
// room for its bar.
constexpr int kNarrowLeftColumnWidth = 360 + kScrollBarRoom;
// Below this page width the left column narrows to the above.
constexpr int kWideBodyWidth = 1000;
// The avatar, the name, the margins and the gaps of the header's one row;
// the four tiles take the rest.
constexpr int kHeaderFixedWidth = 408;
constexpr int kTileWidth = 128;
// Tiles in a window too narrow for the above, still in one row: their
// captions and values fit, a longer detail is cut with "…".
constexpr int kNarrowTileWidth = 104;
// Below these page widths the tiles narrow, then go under the name.
constexpr int kWideHeaderWidth = kHeaderFixedWidth + 4 * kTileWidth;
// With the present sizes the two limits are 408 + 4 * 128 = 920 and 408 + 4 * 104 = 824. A page
// 900 wide thus keeps one row with narrow tiles, and one 800 wide puts the narrow tiles under the
// name.
constexpr int kNarrowHeaderWidth = kHeaderFixedWidth + 4 * kNarrowTileWidth;
// Rows shown for each history section; what is left over is only counted, so six items give four
// rows and "+2 more".
constexpr int kShownItems = 4;
// Contacts beyond these get no "more" line, because the card's heading already gives the full
// count.
constexpr int kShownContacts = 3;
const QString kEmergencyTitle = QStringLiteral("Emergency contacts");
// These spellings are both the chip texts and the values saved in the profile. A stored group
// spelled otherwise matches no chip, so the sheet then opens with none selected.
const QStringList kBloodGroups { QStringLiteral("A+"),  QStringLiteral("A-"),  QStringLiteral("B+"),
                                 QStringLiteral("B-"),  QStringLiteral("AB+"), QStringLiteral("AB-"),
                                 QStringLiteral("O+"),  QStringLiteral("O-") };

// Plain text of the given size, weight and, when named, colour.
TextLabel *styledLabel(TextLabel *l, int size, QFont::Weight weight, std::optional<Token> tone)
{
    // Names and titles are free text from the store; as plain text, a "<b>" typed in one shows as
    // typed instead of being read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setPixelSize(size);
    l->setWeight(weight);
    // Without a tone the label keeps the colour it was made with.
    if (tone)
        l->setTone(*tone);
    return l;
}

TextLabel *label(const QString &text, int size, QFont::Weight weight = QFont::Normal,
                 std::optional<Token> tone = std::nullopt)
{
    return styledLabel(new TextLabel(text, TextRole::BodyMedium), size, weight, tone);
}

// An elided one-line label: long names are cut rather than widening the column.
TextLabel *oneLine(const QString &text, int size, QFont::Weight weight = QFont::Normal,
                   std::optional<Token> tone = std::nullopt)
{
    return styledLabel(new ElidedLabel(text, TextRole::BodyMedium, 1), size, weight, tone);
}

// "+ Add contact" inside a dashed outline.
class DashedButton : public Pressable
{
public:
    // The font is set here, before any layout asks, because sizeHint() and paintEvent() both
    // measure and draw with the widget's own font.
    explicit DashedButton(const QString &text)
    {
        setText(text);
        setAccessibleName(text);
        QFont f = font();
        f.setPixelSize(13);
        f.setBold(true);
        setFont(f);
        setCursor(Qt::PointingHandCursor);
    }

    // Leaves 14 pixels on each side of the text and 10 above and below it, so a text 90 wide asks
    // for a width of 118.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return { metrics.horizontalAdvance(text()) + 28, metrics.height() + 20 };
    }

protected:
    // Draws the whole button itself without calling the base class, so the focus ring has to be
    // painted here as well or keyboard users would not see where they are.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr qreal width = 1.2;
        QPen pen(LumenaryColors::color(Token::InkSubtle), width);
        // QPen counts dashes in pen widths, not pixels. Dividing by the width of 1.2 gives dashes
        // of 4 pixels and gaps of 3, and keeps them so if the width changes.
        pen.setDashPattern({ 4 / width, 3 / width });
        painter.setPen(pen);
        // A stroke lies half on each side of its path, so the box is drawn in by 0.6 on every
        // edge; otherwise the outer half of the line would be clipped by the widget.
        const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter.drawRoundedRect(box, 10, 10);
        painter.setPen(LumenaryColors::color(Token::InkMuted));
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus())
            paintFocusRing(painter, box, 10);
    }
};

// The blood-group choices, the chip of the current one selected, and "Clear".
class BloodGroupSheet : public Route
{
public:
    // The sheet writes nothing itself: it finishes with the chosen group as its answer, and
    // setBloodGroup() does the saving.
    explicit BloodGroupSheet(const QString &current)
        : Route(Kind::Sheet)
    {
        setAccessibleName(QStringLiteral("Blood group"));
        auto *column = new QVBoxLayout(panel());
        column->setContentsMargins(22, 10, 22, 18);
        column->setSpacing(0);
        column->addWidget(new DragHandle(panel()), 0, Qt::AlignHCenter);
        column->addSpacing(14);
        auto *title = new TextLabel(QStringLiteral("Blood group"), TextRole::HeadlineSmall);
        column->addWidget(title);
        column->addSpacing(4);
        auto *line = new TextLabel(QStringLiteral("Saved on this device only."), TextRole::BodySmall);
        line->setTone(Token::InkSubtle);
        column->addWidget(line);
        column->addSpacing(14);
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 8);
        for (const QString &group : kBloodGroups) {
            auto *chip = new Chip(group);
            // A profile without a group passes an empty text, which equals none of the choices and
            // leaves the chips unselected.
            chip->setChecked(group == current);
            // The group is captured by value, since the loop variable is gone by the time a chip
            // is clicked.
            connect(chip, &QPushButton::clicked, this, [this, group] { finish(group); });
            flow->addWidget(chip);
        }
        column->addWidget(chips);
        column->addSpacing(10);
        auto *clear = new LumenaryButton(ButtonKind::Text, QStringLiteral("Clear"));
        // "Clear" answers with an empty but valid value. That sets it apart from closing the sheet
        // without a choice, which setBloodGroup() recognises by an invalid answer.
        connect(clear, &QPushButton::clicked, this, [this] { finish(QString()); });
        column->addWidget(clear, 0, Qt::AlignLeft);
        column->addStretch(1);
    }
};

// The number typed in a vital's dialog; none when cancelled.
std::optional<QString> promptVital(QWidget *context, const QString &title, const QString &subtitle,
                                   const QString &fieldLabel, const QString &hint, const QString &prefill)
{
    auto *field = new TextField(fieldLabel, hint);
    field->setText(prefill);
    field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Queued so that the focus is set once events are processed again, with the dialog open; at
    // this point the field is not yet in any window.
    QMetaObject::invokeMethod(field->lineEdit(), qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    const QPointer<TextField> read(field);
    QString text;
    // Blocks until the dialog is closed. The button handlers can therefore capture the locals of
    // this function by reference, and text is filled in by the time the call returns.
    const QVariant saved = showLumenaryDialog(
        context, title, subtitle, field,
        [&](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
                // The text is copied before the dialog finishes, so nothing after the call has to
                // touch the field.
                text = field->text();
                dialog.finish(true);
            });
            return { cancel, save };
        },
        LumenaryDialog::defaultMaxWidth, false);
    // Only "Save" answers true. Cancelling gives none, while saving an emptied field gives an
    // empty text; callers must keep the two apart, because setHeight() takes the empty text as a
    // request to clear.
    if (!saved.toBool())
        return std::nullopt;
    return trim(text);
}

} // namespace

// Lays out the fixed frame and then fills it. The header needs only the store, so it is drawn
// before reload() reads the lists, and the timeline view made here is kept for later loads.
ProfileScreen::ProfileScreen(LocalStore &store, std::function<void()> onChanged, bool, std::function<void(int)> onOpenTab,
                             FileServices files, QWidget *parent)
    : QWidget(parent)
    , onOpenTab(std::move(onOpenTab))
    , _store(store)
    , _onChanged(std::move(onChanged))
    , _files(std::move(files))
    , _headerSlot(new QVBoxLayout)
    , _bodyRow(new QHBoxLayout)
    , _timeline(new MedicalTimelineView([this](const MedicalTimelineEvent &event) { onTimelineEventTap(event); }))
{
    setAccessibleName(QStringLiteral("Health profile"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 20, 32, 20);
    column->setSpacing(20);
    _headerSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_headerSlot);
    _bodyRow->setContentsMargins(0, 0, 0, 0);
    _bodyRow->setSpacing(20);
    column->addLayout(_bodyRow, 1);

    _timelineCard = new Card;
    auto *timelineColumn = new QVBoxLayout(_timelineCard);
    // No bottom margin here: the scroll area reaches the card's lower edge, and the 20 pixels of
    // room sit inside the scrolled content, after the last row.
    timelineColumn->setContentsMargins(20, 18, 20, 0);
    timelineColumn->setSpacing(4);
    timelineColumn->addWidget(label(QStringLiteral("Medical timeline"), 16, QFont::Bold));
    TextLabel *timelineLine = label(QStringLiteral("Newest first \u00b7 conditions, medicines, vaccinations, "
                                                   "surgeries and visits"),
                                    12, QFont::Normal, Token::InkSubtle);
    timelineLine->setWordWrap(true);
    timelineColumn->addWidget(timelineLine);
    timelineColumn->addSpacing(12);
    auto *timelineBox = new QWidget;
    auto *timelineInner = new QVBoxLayout(timelineBox);
    // The same room for the bar as the left column keeps.
    timelineInner->setContentsMargins(0, 0, kScrollBarRoom, 20);
    timelineInner->addWidget(_timeline);
    // Both columns run below a short window; their bars say so.
    QScrollArea *timelineScroll = pageScrollArea(timelineBox);
    showSlimScrollBar(timelineScroll);
    timelineColumn->addWidget(timelineScroll, 1);
    // Hidden and outside the row until _renderBody() adds and shows it, so the busy indicator has
    // the row to itself at first.
    _timelineCard->hide();

    _busy = busyIndicator(accessibleName());
    _bodyRow->addWidget(_busy, 1, Qt::AlignCenter);
    _renderHeader();
    reload();
}

// Picks the profile in steps: none without an active id, the one with that id if it is in the
// list, otherwise the first of the list, and none when the list is empty. The result is a copy, so
// callers can keep it while a dialog is open even if the store's list changes.
std::optional<ProfileRecord> ProfileScreen::_profile() const
{
    const auto active = _store.activeProfileId();
    if (!active)
        return std::nullopt;
    const QList<ProfileRecord> &profiles = _store.profiles();
    for (const ProfileRecord &profile : profiles) {
        if (profile.id == *active)
            return profile;
    }
    if (profiles.isEmpty())
        return std::nullopt;
    return profiles.constFirst();
}

// Accepts a missing id so that the header can ask for its vitals without first checking for a
// profile; the answer is then none.
std::optional<ObservationRecord> ProfileScreen::_latestVital(const std::optional<QString> &profileId,
                                                             const QString &code) const
{
    if (!profileId)
        return std::nullopt;
    return _store.lastSavedObservation(code, *profileId);
}

// The last step of a successful edit. With lists false only the header is redrawn, which is enough
// for a value that appears nowhere else on the page, such as the blood group.
void ProfileScreen::_profileChanged(bool lists)
{
    const QPointer<ProfileScreen> self(this);
    if (_onChanged)
        _onChanged();
    // The owner's callback may have destroyed this screen; no member may be touched before this
    // check.
    if (!self)
        return;
    _renderHeader();
    if (lists)
        reload();
}

// Cheap refresh for when the store may have changed: the header is always redrawn, but the lists
// are read again only if the active profile is not the one last applied. A switch whose load
// failed leaves _shownProfileId at the old profile, so the next call tries again.
void ProfileScreen::rebuild()
{
    _renderHeader();
    if (_store.activeProfileId() != _shownProfileId)
        reload();
}

void ProfileScreen::reload()
{
    // Numbered before any reading. If load 6 starts while load 5 is still in this method, load 5
    // later finds 6 in _loadGeneration and drops its result.
    const int generation = ++_loadGeneration;
    const auto profileId = _store.activeProfileId();
    // Collected in locals first, so an exception halfway through the sections leaves the fields of
    // the last good load untouched. Without an active profile both stay empty and the page shows
    // its empty texts.
    QMap<HistorySection, QList<MedicalItem>> sections;
    QList<MedicalTimelineEvent> events;
    if (profileId) {
        try {
            for (const HistorySection section :
                 { HistorySection::Conditions, HistorySection::Allergies, HistorySection::Vaccinations,
                   HistorySection::Surgeries, HistorySection::FamilyHistory, HistorySection::Emergency })
                sections.insert(section, listHistory(_store, section, *profileId));
            events = loadMedicalTimelineEvents(_store, *profileId);
        } catch (const std::exception &error) {
            // The page keeps what it showed; a first load still leaves the progress indicator.
            SnackBar::showFailure(this, QStringLiteral("load the medical history"), error);
            if (!_loading)
                return;
            sections.clear();
            events.clear();
        }
    }
    // Only the newest load is applied, so a quick profile switch never
    // shows the previous profile's history.
    if (generation != _loadGeneration)
        return;
    // The fields change together and only after the last early return, so _shownProfileId names
    // the profile whose lists are on the page. rebuild() depends on that.
    _sections = sections;
    _events = events;
    _shownProfileId = profileId;
    _loading = false;
    _renderBody();
}

// Finds a tile by the caption that _tile() stored as its object name. The pointer is good only
// until the next _renderHeader(), which replaces the tiles.
StatTile *ProfileScreen::tile(const QString &caption) const
{
    for (StatTile *t : _tiles) {
        if (t && t->objectName() == caption)
            return t;
    }
    return nullptr;
}

// Puts the StatTile directly inside a box and returns the box, while _tiles remembers the tile.
// _fitColumns() reaches the box again as the tile's parent widget, so no other widget may be put
// between them.
QWidget *ProfileScreen::_tile(const QString &caption, const QString &value, const QString &sub,
                              std::function<void()> onTap)
{
    auto *stat = new StatTile(caption, value);
    stat->setObjectName(caption);
    stat->setLargeValue(true);
    stat->setDetail(sub);
    // The tiles are narrow: a longer note ("needs height + weight") takes a
    // second line rather than being cut.
    stat->detailLabel()->setMaxLines(2);
    _tiles.append(stat);
    // Only a tile with something to set is a control.
    QWidget *box = nullptr;
    if (onTap) {
        auto *button = new PressableBox(12, tokenColor(Token::Chip));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
        box = button;
    } else {
        box = new RoundedBox(12, tokenColor(Token::Chip));
    }
    box->setFixedWidth(width() < kWideHeaderWidth ? kNarrowTileWidth : kTileWidth);
    // Every tile as high as the tallest.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    box->setAccessibleName(caption);
    // At least 72 high, and as high as the tile's lines need: a fixed minimum
    // on the tile itself would override what its lines ask for.
    auto *inside = new QHBoxLayout(box);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addStrut(72);
    inside->addWidget(stat);
    return box;
}

// Builds a new header card from the store's present state instead of updating the old one. It uses
// nothing that reload() collects and can run before the first load.
void ProfileScreen::_renderHeader()
{
    // A tap on a tile can lead here through setWeight() and _profileChanged() while the tile's own
    // click is still being handled. Deleting the old card at once would destroy the sender in the
    // middle of its signal, so it is hidden now and deleted later.
    if (_header) {
        _header->hide();
        _header->deleteLater();
    }
    // The old tiles go away with the old card; keeping their pointers would let a later resize or
    // tile() reach deleted widgets.
    _tiles.clear();
    const auto profile = _profile();
    const QDate today = _store.clock().now().date();
    auto *card = new Card;
    // A plain QBoxLayout rather than a QHBoxLayout, because _fitColumns() turns it into a vertical
    // one on a narrow page.
    _headerLayout = new QBoxLayout(QBoxLayout::LeftToRight, card);
    _headerLayout->setContentsMargins(20, 18, 20, 18);
    _headerLayout->setSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    _headerLayout->addLayout(row, 1);
    // The first letter in upper case, so "anna" gives "A"; no profile or an empty name gives "?".
    const QString initial = profile && !profile->name.isEmpty() ? profile->name.left(1).toUpper() : QStringLiteral("?");
    auto *avatar = new Avatar(initial, 0, 32);
    QFont initialFont = avatar->font();
    initialFont.setPixelSize(26);
    initialFont.setBold(true);
    avatar->setFont(initialFont);
    avatar->setFixedSize(64, 64);
    row->addWidget(avatar, 0, Qt::AlignVCenter);

    auto *identity = new QWidget;
    // A fixed width keeps a long name from pushing the tiles aside. kHeaderFixedWidth includes
    // this width and the avatar's 64, so a change here needs one there.
    identity->setFixedWidth(168);
    auto *names = new QVBoxLayout(identity);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(2);
    names->addWidget(oneLine(profile ? profile->name : QStringLiteral("Profile"), 24, QFont::DemiBold));
    names->addWidget(oneLine(profileMetaLine(profile, today), 13, QFont::Normal, Token::InkSubtle));
    auto *edit = new LumenaryButton(ButtonKind::Text, QStringLiteral("Edit details"));
    edit->setEnabled(profile.has_value());
    connect(edit, &QPushButton::clicked, this, [this] { editDetails(); });
    names->addWidget(edit, 0, Qt::AlignLeft);
    row->addWidget(identity);
    row->addStretch(1);

    // The vitals are read for the profile the header names, so the tiles and the name belong to
    // the same person.
    const std::optional<QString> profileId = profile ? std::optional(profile->id) : std::nullopt;
    const auto weight = _latestVital(profileId, QStringLiteral("weight"));
    const auto heightReading = _latestVital(profileId, QStringLiteral("height"));
    // Worked out once and handed to both the height tile and the BMI tile, so the two cannot
    // disagree about the height.
    const auto height = effectiveHeightCm(profile, heightReading);
    const bool hasBloodGroup = profile && profile->bloodGroup && !profile->bloodGroup->isEmpty();
    // Without a profile this gives an empty function, and _tile() then makes a plain box instead
    // of a button. The local profile is captured by reference only for that test; the returned
    // function holds just this and the method pointer, so it stays valid after the header is
    // drawn.
    const auto tap = [this, &profile](void (ProfileScreen::*flow)()) -> std::function<void()> {
        if (!profile)
            return {};
        return [this, flow] { (this->*flow)(); };
    };
    auto *strip = new QHBoxLayout;
    strip->setSpacing(8);
    strip->addWidget(_tile(QStringLiteral("Blood group"),
                           hasBloodGroup ? *profile->bloodGroup : QStringLiteral("\u2014"),
                           hasBloodGroup ? QStringLiteral("set by you") : QStringLiteral("click to set"),
                           tap(&ProfileScreen::setBloodGroup)));
    strip->addWidget(_tile(QStringLiteral("Height"), heightValueText(height), heightSub(heightReading, height, today),
                           tap(&ProfileScreen::setHeight)));
    strip->addWidget(_tile(QStringLiteral("Weight"), weightValueText(weight), vitalWhenSub(weight, today),
                           tap(&ProfileScreen::setWeight)));
    const BmiTile bmi = bmiTile(height, weight);
    // BMI follows from height and weight and has nothing to set, hence no tap.
    strip->addWidget(_tile(QStringLiteral("BMI"), bmi.value, bmi.sub, {}));
    _headerLayout->addLayout(strip);
    _headerLayout->setAlignment(strip, Qt::AlignLeft);
    _header = card;
    _headerSlot->addWidget(card);
    // The new layout starts as a single row and no resize need follow, so the direction for the
    // present width is applied here.
    _fitColumns();
}

void ProfileScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _fitColumns();
}

// Applies the page's width to whatever has been built so far; the checks are needed because the
// header is drawn before there is a left column. At a width of 900 the tiles are 104 wide in one
// row and the left column is 368; from 1000 on they are 128 and 400.
void ProfileScreen::_fitColumns()
{
    if (_headerLayout) {
        _headerLayout->setDirection(width() < kNarrowHeaderWidth ? QBoxLayout::TopToBottom
                                                                 : QBoxLayout::LeftToRight);
        const int tileWidth = width() < kWideHeaderWidth ? kNarrowTileWidth : kTileWidth;
        for (StatTile *tile : std::as_const(_tiles)) {
            if (QWidget *box = tile->parentWidget())
                box->setFixedWidth(tileWidth);
        }
    }
    if (_left)
        _left->setFixedWidth(width() < kWideBodyWidth ? kNarrowLeftColumnWidth : kLeftColumnWidth);
}

// Replaces the left column with one built from _sections and hands _events to the timeline, which
// stays in place.
void ProfileScreen::_renderBody()
{
    if (_busy) {
        _busy->hide();
        _busy->deleteLater();
        // Cleared so that later calls skip this step; the indicator is used only until the first
        // body is drawn.
        _busy = nullptr;
    }
    // A reload can start from a button inside this column, whose click is still being handled
    // while its section dialog runs, so the old column is hidden now and deleted later.
    if (_left) {
        _left->hide();
        _left->deleteLater();
    }
    auto *leftContent = new QWidget;
    auto *leftColumn = new QVBoxLayout(leftContent);
    // Room between the cards and the column's scroll bar, which would
    // otherwise lie on the cards' border.
    leftColumn->setContentsMargins(0, 0, kScrollBarRoom, 0);
    leftColumn->setSpacing(20);
    leftColumn->addWidget(_historyCard());
    leftColumn->addWidget(_emergencyCard());
    leftColumn->addStretch(1);
    QScrollArea *scroll = pageScrollArea(leftContent);
    showSlimScrollBar(scroll);
    _left = scroll;
    _fitColumns();
    // Inserted at the front because the timeline card keeps its place in the row from the second
    // call on; appending would put the column to its right.
    _bodyRow->insertWidget(0, _left);
    // True on the first call only, as the card is never taken out of the row again.
    if (_bodyRow->indexOf(_timelineCard) < 0)
        _bodyRow->addWidget(_timelineCard, 1);
    _timelineCard->show();
    // The same view gets the new events, so the filter the user chose stays in force.
    _timeline->setEvents(_events);
}

QWidget *ProfileScreen::_historyCard()
{
    auto *card = new Card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 10);
    column->setSpacing(4);
    column->addWidget(label(QStringLiteral("Medical history"), 16, QFont::Bold));
    auto *line = label(QStringLiteral("Used in your doctor summary and emergency card."), 12, QFont::Normal,
                       Token::InkSubtle);
    line->setWordWrap(true);
    column->addWidget(line);
    column->addSpacing(8);
    column->addWidget(_historyBlock(HistorySection::Conditions, QStringLiteral("Conditions"),
                                    new GlyphView(kHealing, 18, Token::TealDark), QStringLiteral("+ Add condition")));
    column->addWidget(_historyBlock(HistorySection::Allergies, QStringLiteral("Allergies"),
                                    new GlyphView(kWarningAmber, 18, Token::Orange), QStringLiteral("+ Add allergy")));
    column->addWidget(_historyBlock(HistorySection::Vaccinations, QStringLiteral("Vaccinations"),
                                    new GlyphView(kVaccines, 18, Token::TealDark), QStringLiteral("+ Add vaccination")));
    column->addWidget(_historyBlock(HistorySection::Surgeries, QStringLiteral("Surgeries & procedures"),
                                    new GlyphView(kLocalHospital, 18, Token::TealDark), QStringLiteral("+ Add surgery")));
    column->addWidget(_historyBlock(HistorySection::FamilyHistory, QStringLiteral("Family history"),
                                    new GlyphView(kAccountTree, 18, Token::TealDark), QStringLiteral("+ Add note")));
    return card;
}

// One section of the history card: a heading with its button, the first few items or "None yet",
// and a dividing line. The button opens the section's full list, where entries are added.
QWidget *ProfileScreen::_historyBlock(HistorySection section, const QString &title, QWidget *icon,
                                      const QString &buttonText)
{
    auto *block = new QWidget;
    block->setAccessibleName(title);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);
    auto *head = new ActionRow;
    head->setSpacing(8);
    head->setLead(icon);
    TextLabel *heading = label(title, 14, QFont::Bold);
    // Beside its button the heading takes two lines in a narrow column.
    heading->setWordWrap(true);
    head->setText(heading);
    auto *button = new LumenaryButton(ButtonKind::Text, buttonText);
    // Section and title are captured by value because the click comes long after this call has
    // returned.
    connect(button, &QPushButton::clicked, this, [this, section, title] { openSection(section, title); });
    head->addAction(button);
    column->addLayout(head);
    // A section missing from the map, as after a failed first load, reads as an empty list here.
    const QList<MedicalItem> items = _sections.value(section);
    if (items.isEmpty())
        column->addWidget(label(QStringLiteral("None yet"), 13, QFont::Normal, Token::InkSubtle));
    for (qsizetype i = 0; i < items.size() && i < kShownItems; ++i) {
        const MedicalItem &item = items.at(i);
        auto *line = new QHBoxLayout;
        // Title and subtitle have the same stretch and share the line evenly, each cut within its
        // own half; a title without a subtitle has the whole line.
        line->addWidget(oneLine(item.title, 14, QFont::DemiBold), 1);
        if (item.subtitle && !item.subtitle->isEmpty()) {
            // A stored day reads as on the history list and the timeline.
            TextLabel *sub = oneLine(storedDayText(*item.subtitle), 12, QFont::Normal, Token::InkSubtle);
            sub->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(sub, 1);
        }
        column->addLayout(line);
    }
    if (items.size() > kShownItems)
        column->addWidget(label(QStringLiteral("+%1 more").arg(items.size() - kShownItems), 12, QFont::Normal,
                                Token::InkSubtle));
    column->addSpacing(6);
    column->addWidget(new Divider);
    return block;
}

// The card as a whole is a button that opens the contacts list, and the dashed button inside it
// leads to the same place.
QWidget *ProfileScreen::_emergencyCard()
{
    auto *card = new PressableBox(16, tokenColor(Token::Surface), tokenColor(Token::Border));
    card->setAccessibleName(kEmergencyTitle);
    card->setMinimumHeight(180);
    connect(card, &QAbstractButton::clicked, this, [this] { openSection(HistorySection::Emergency, kEmergencyTitle); });
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(6);
    const QList<MedicalItem> contacts = _sections.value(HistorySection::Emergency);
    auto *head = new QHBoxLayout;
    head->addWidget(label(kEmergencyTitle, 16, QFont::Bold), 1);
    // Counts all contacts, not just the rows shown: five contacts read "5 contacts" above three
    // rows. Only 1 takes the singular, so an empty list reads "0 contacts".
    const qsizetype count = contacts.size();
    head->addWidget(label(count == 1 ? QStringLiteral("1 contact") : QStringLiteral("%1 contacts").arg(count), 12,
                          QFont::Normal, Token::InkSubtle));
    column->addLayout(head);
    if (contacts.isEmpty())
        column->addWidget(label(QStringLiteral("None added yet"), 13, QFont::Normal, Token::InkSubtle));
    for (qsizetype i = 0; i < contacts.size() && i < kShownContacts; ++i) {
        const MedicalItem &contact = contacts.at(i);
        auto *line = new QHBoxLayout;
        line->addWidget(oneLine(contact.title, 14, QFont::DemiBold), 1);
        if (contact.subtitle && !contact.subtitle->isEmpty()) {
            TextLabel *sub = oneLine(*contact.subtitle, 13, QFont::Normal, Token::InkSubtle);
            sub->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(sub, 1);
        }
        column->addLayout(line);
        column->addWidget(new Divider);
    }
    // Takes up the spare height, which keeps the add button at the bottom when few contacts leave
    // the card at its minimum height.
    column->addStretch(1);
    auto *add = new DashedButton(QStringLiteral("+ Add contact"));
    connect(add, &QAbstractButton::clicked, this, [this] { openSection(HistorySection::Emergency, kEmergencyTitle); });
    column->addWidget(add, 0, Qt::AlignLeft);
    return card;
}

// Shows a section's full list in a dialog and returns when that is closed. The page is loaded
// again on each change the list reports and once more at the end, so it is also current behind the
// open dialog.
void ProfileScreen::openSection(HistorySection section, const QString &title)
{
    const QPointer<ProfileScreen> self(this);
    // The close button may outlive this call only inside the dialog, which
    // the pointer follows.
    const auto dialog = std::make_shared<QPointer<SectionListDialog>>();
    // The list needs a way to close its dialog before that dialog exists, since the dialog is
    // built around the list. Both share the pointer made above, which is filled in once the dialog
    // has been created.
    auto *list = new SectionListView(
        _store, section, title,
        [self] {
            if (!self)
                return;
            if (self->_onChanged)
                self->_onChanged();
            // Checked a second time because the owner's callback just before may have destroyed
            // the screen.
            if (self)
                self->reload();
        },
        [dialog] {
            if (*dialog)
                (*dialog)->dismiss();
        },
        _files);
    auto *route = new SectionListDialog(list);
    *dialog = route;
    route->exec(this);
    if (self)
        reload();
}

// Leads to the place where the event's kind is kept, not to the single entry. Section titles
// repeat those of _historyCard(), so a list has the same heading whichever way it is opened. With
// no onOpenTab set, a tap on a medicine or visit does nothing.
void ProfileScreen::onTimelineEventTap(const MedicalTimelineEvent &event)
{
    switch (event.category) {
    case TimelineCategory::Conditions:
        openSection(HistorySection::Conditions, QStringLiteral("Conditions"));
        break;
    case TimelineCategory::Medicines:
        if (onOpenTab)
            onOpenTab(6);
        break;
    case TimelineCategory::Vaccinations:
        openSection(HistorySection::Vaccinations, QStringLiteral("Vaccinations"));
        break;
    case TimelineCategory::Surgeries:
        openSection(HistorySection::Surgeries, QStringLiteral("Surgeries & procedures"));
        break;
    case TimelineCategory::Visits:
        // A visit is shown on the visits page.
        if (onOpenTab)
            onOpenTab(9);
        break;
    }
}

// Asks for a weight and records it as a new reading for the profile. Cancelling or saving an empty
// field changes nothing: unlike the height, a weight cannot be cleared here.
void ProfileScreen::setWeight()
{
    const auto profile = _profile();
    if (!profile)
        return;
    const auto reading = _latestVital(profile->id, QStringLiteral("weight"));
    QString prefill;
    if (reading) {
        const auto number = readingNumber(*reading);
        // A reading that does not yield a number is offered as it was reported, so the user can
        // correct it instead of facing an empty field.
        prefill = number ? vitalNumberText(*number) : trim(reading->valueReported);
    }
    const QPointer<ProfileScreen> self(this);
    const auto text = promptVital(this, QStringLiteral("Weight"),
                                  QStringLiteral("Kilograms \u00b7 also saved with your reports on this device."),
                                  QStringLiteral("Weight (kg)"), QStringLiteral("e.g. 72.5"), prefill);
    if (!self || !text || text->isEmpty())
        return;
    // validWeightInput() decides what is accepted; the limits named in the message have to follow
    // it if they change.
    const auto kg = validWeightInput(*text);
    if (!kg) {
        SnackBar::show(this, QStringLiteral("Enter a weight between 15 and 400 kg."));
        return;
    }
    // On failure the user is told and the method stops, so neither the owner nor the page hears of
    // a change that was not saved.
    if (!stepOrShowFailure(this, QStringLiteral("save the weight"), [&] {
            _store.recordVital(QStringLiteral("weight"), profile->id, QStringLiteral("Weight"), QStringLiteral("kg"),
                               vitalNumberText(*kg));
        }))
        return;
    _profileChanged(true);
}

// Keeps the height in two places: in the profile and as a reading among the observations. The
// field starts with the profile's own value, which is the one that saving an empty field clears; a
// height known only from a reading is not offered.
void ProfileScreen::setHeight()
{
    const auto profile = _profile();
    if (!profile)
        return;
    const QString prefill = profile->heightCm ? wholeOrShortestText(*profile->heightCm) : QString();
    const QPointer<ProfileScreen> self(this);
    const auto text = promptVital(this, QStringLiteral("Height"),
                                  QStringLiteral("Centimetres \u00b7 also saved with your reports on this device."),
                                  QStringLiteral("Height (cm)"), QStringLiteral("e.g. 172"), prefill);
    if (!self || !text)
        return;
    // An emptied field removes the height from the profile through its own flag. No reading is
    // recorded or removed on this path.
    if (text->isEmpty()) {
        ProfileChanges changes;
        changes.clearHeightCm = true;
        if (!stepOrShowFailure(this, QStringLiteral("clear the height"),
                               [&] { _store.updateProfile(profile->id, std::nullopt, changes); }))
            return;
    } else {
        const auto cm = validHeightInput(*text);
        if (!cm) {
            SnackBar::show(this, QStringLiteral("Enter a height between 50 and 280 cm."));
            return;
        }
        ProfileChanges changes;
        changes.heightCm = *cm;
        // Both writes form one step: if updating the profile throws, no reading is recorded, and a
        // failure of either ends the method before the page is redrawn.
        if (!stepOrShowFailure(this, QStringLiteral("save the height"), [&] {
                _store.updateProfile(profile->id, std::nullopt, changes);
                _store.recordVital(QStringLiteral("height"), profile->id, QStringLiteral("Height"),
                                   QStringLiteral("cm"), vitalNumberText(*cm));
            }))
            return;
    }
    _profileChanged(true);
}

// Saves the group chosen in the sheet, or clears it, on the profile that was current when the
// sheet opened, even if another has become active since.
void ProfileScreen::setBloodGroup()
{
    const auto profile = _profile();
    if (!profile)
        return;
    const QPointer<ProfileScreen> self(this);
    const QVariant answer = (new BloodGroupSheet(profile->bloodGroup.value_or(QString())))->exec(this);
    // An invalid answer means the sheet was closed without a choice and leaves the group alone; an
    // empty one goes on and clears it.
    if (!self || !answer.isValid())
        return;
    const QString group = answer.toString();
    ProfileChanges changes;
    if (group.isEmpty())
        changes.clearBloodGroup = true;
    else
        changes.bloodGroup = group;
    if (!stepOrShowFailure(this, QStringLiteral("save the blood group"),
                           [&] { _store.updateProfile(profile->id, std::nullopt, changes); }))
        return;
    // The group is shown only in the header, so the lists are not read again.
    _profileChanged(false);
}

void ProfileScreen::editDetails()
{
    const auto profile = _profile();
    if (!profile)
        return;
    const QPointer<ProfileScreen> self(this);
    // The order of the two tests matters: the dialog runs first, and only then can self tell
    // whether the screen outlived it.
    if (!showEditProfileDialog(this, *profile, _store) || !self)
        return;
    _profileChanged(true);
}

} // namespace corvane
