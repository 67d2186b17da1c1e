/*
 * Merges a profile's conditions, medicines, vaccinations, surgeries and visits into one dated list
 * and draws it with a filter. loadMedicalTimelineEvents() turns each stored record into one event
 * and sorts them newest first. The view keeps that full list beside an optional category, and
 * rebuilds chips and rows from the two whenever either is set. The painted parts look up their
 * colours while painting, so a repaint follows the theme. A tapped card is only reported through a
 * callback; the view opens and changes no record itself.
 */
#include "features/profile/medical_timeline.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "text_util.h"
#include "theme/lumenary_colors.h"
#include "theme/lumenary_marks.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/flow_layout.h"
#include "widgets/rounded_box.h"
#include "widgets/text_label.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;

// The most lines a row gives its event's title and its details.
constexpr int kTitleLines = 2;
constexpr int kSubtitleLines = 3;

// One category's colours: accent fills the dot on the rail, tint the pill and tagText the word on
// it.
struct CategoryColors
{
    QColor accent;
    QColor tint;
    QColor tagText;
};

// Asks for the colours on each call instead of storing them, because the theme may change between
// two paints.
CategoryColors colorsOf(TimelineCategory category)
{
    const auto token = [](Token t) { return LumenaryColors::color(t); };
    switch (category) {
    case TimelineCategory::Conditions:
        return { token(Token::Teal), token(Token::TealTint), token(Token::TealDark) };
    case TimelineCategory::Medicines:
        using Mark = LumenaryMarks::Mark;
        return { LumenaryMarks::color(Mark::Purple), LumenaryMarks::color(Mark::PurpleTint),
                 LumenaryMarks::color(Mark::PurpleText) };
    case TimelineCategory::Vaccinations:
        return { token(Token::Blue), token(Token::BlueTint), token(Token::BlueText) };
    case TimelineCategory::Surgeries:
        return { token(Token::InkMuted), token(Token::Chip), token(Token::InkMuted) };
    case TimelineCategory::Visits:
        return { token(Token::Orange), token(Token::OrangeTint), token(Token::OrangeText) };
    }
    // For a value outside the enumerators; the colours are then default, invalid QColors.
    return {};
}

// A column's text, whatever kind a peer stored it as; none for null.
std::optional<QString> textOf(const DbRow &row, const QString &column)
{
    const QVariant value = row.value(column);
    if (DbRow::kindOf(value) == DbRow::Kind::Null)
        return std::nullopt;
    return value.toString();
}

// Null, empty and all-blank text count alike as missing, which is what decides between a real
// value and a fallback line below.
bool present(const std::optional<QString> &text)
{
    return text && !trim(*text).isEmpty();
}

QString trimmedOr(const std::optional<QString> &text, const QString &fallback)
{
    return text ? trim(*text) : fallback;
}

// Skips missing texts, so no separator is left dangling: "500 mg", none and " with food " give
// "500 mg" and "with food" with one kDot between them. If all are missing the result is empty, and
// callers test for that to pick their fallback.
QString joinPresent(const QList<std::optional<QString>> &texts)
{
    QStringList parts;
    for (const auto &text : texts) {
        if (present(text))
            parts.append(trim(*text));
    }
    return parts.join(kDot);
}

// A stamp column in epoch milliseconds; the epoch start when it holds no integer.
QDateTime fromStamp(const DbRow &row, const QString &column)
{
    const QVariant value = row.value(column);
    // A stamp of another kind is not converted. It counts as 0, the start of 1970, which puts the
    // event near the bottom of a newest-first list.
    return fromEpochMs(DbRow::kindOf(value) == DbRow::Kind::Integer ? value.toLongLong() : 0);
}

// Prefers the day the user gave and falls back to the row's stamp when that text is null, blank or
// not a date. An onset of "2020-05-01" is used as it is, while "last spring" leads to the stamp,
// so every event has a date to sort by.
QDateTime dateOr(const DbRow &row, const QString &column, const QString &stampColumn)
{
    return parseTimelineDate(textOf(row, column)).value_or(fromStamp(row, stampColumn));
}

// The table name is put into the SQL text because a placeholder can stand only for a value, so it
// must stay one of the fixed names used in this file. The profile id is bound as a value.
// Soft-deleted rows are left out.
QList<DbRow> liveRows(LocalStore &store, const QString &table, const QString &profileId)
{
    return store.db().queryRows(
        QStringLiteral("SELECT * FROM %1 WHERE profile_id = ? AND deleted = 0").arg(table), { profileId });
}

const QString kCreatedAt = QStringLiteral("created_at");

// The dot and the line to the next row, in the colours of the theme shown.
class TimelineRail : public QWidget
{
public:
    TimelineRail(TimelineCategory category, bool isLast)
        : _category(category)
        , _isLast(isLast)
    {
        // The width is fixed so that the dots of all rows line up.
        setFixedWidth(24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // At a width of 24 the centre is 12: the dot spans x 6 to 18 and y 16 to 28, and the line
        // spans x 11 to 13 from y 32 to the bottom. In a row 80 high the line is 48 long.
        const qreal cx = width() / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorsOf(_category).accent);
        painter.drawEllipse(QRectF(cx - 6, 16, 12, 12));
        // The last row has no next event to lead to, so its line is left out.
        if (!_isLast)
            painter.fillRect(QRectF(cx - 1, 32, 2, height() - 32), LumenaryColors::color(Token::Border));
    }

private:
    TimelineCategory _category;
    bool _isLast;
};

// The category's pill in its own colours, as the theme shown gives them.
class CategoryTag : public QWidget
{
public:
    explicit CategoryTag(TimelineCategory category)
        : _text(timelineCategoryLabel(category))
        , _category(category)
    {
        // Set on the widget itself, so that sizeHint() measures with the same font that
        // paintEvent() draws with.
        QFont f = font();
        f.setPixelSize(11);
        f.setBold(true);
        setFont(f);
        setAccessibleName(_text);
    }

    QSize sizeHint() const override
    {
        // Leaves 10 pixels at each side and 4 above and below the centred text: a word 60 wide and
        // 14 high gives a tag of 80 by 22.
        const QFontMetrics metrics(font());
        return { metrics.horizontalAdvance(_text) + 20, metrics.height() + 8 };
    }
    // The tag keeps its whole word: the title beside it wraps instead.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const CategoryColors colors = colorsOf(_category);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.tint);
        // Half the height as the radius makes both ends full half circles.
        const qreal r = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), r, r);
        // The pen was switched off to fill the pill without an outline. It must be set again, as
        // text is drawn with the pen.
        painter.setPen(colors.tagText);
        painter.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
    TimelineCategory _category;
};

} // namespace

// The one source of category names, shared by the filter chips and the tags on the cards.
QString timelineCategoryLabel(TimelineCategory category)
{
    switch (category) {
    case TimelineCategory::Conditions:
        return QStringLiteral("Conditions");
    case TimelineCategory::Medicines:
        return QStringLiteral("Medicines");
    case TimelineCategory::Vaccinations:
        return QStringLiteral("Vaccinations");
    case TimelineCategory::Surgeries:
        return QStringLiteral("Surgeries");
    case TimelineCategory::Visits:
        return QStringLiteral("Visits");
    }
    return {};
}

// Gives none for null, blank and unreadable text alike, so that dateOr() has a single case to
// handle.
std::optional<QDateTime> parseTimelineDate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = trim(*text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return parseIso8601(trimmed);
}

// Builds each event from a single row and does not catch store errors, so they reach the caller.
// The ids carry a prefix for their kind, as in "condition:7" and "med:7", which keeps rows of
// different tables apart even if their ids are equal.
QList<MedicalTimelineEvent> loadMedicalTimelineEvents(LocalStore &store, const QString &profileId)
{
    QList<MedicalTimelineEvent> events;
    const EpochMsRunScope stamps;
    for (const DbRow &row : liveRows(store, QStringLiteral("condition"), profileId)) {
        const QString name = trimmedOr(textOf(row, QStringLiteral("name")), QStringLiteral("Condition"));
        const auto status = textOf(row, QStringLiteral("status"));
        // Compared exactly after trimming: " active " gives "diagnosed", while any other status,
        // or none, gives "noted".
        const bool active = status && trim(*status) == QLatin1String("active");
        events.append({ .id = QStringLiteral("condition:") + textOf(row, QStringLiteral("id")).value_or(QString()),
                        .category = TimelineCategory::Conditions,
                        .date = dateOr(row, QStringLiteral("onset_date"), kCreatedAt),
                        .title = name + (active ? QStringLiteral(" diagnosed") : QStringLiteral(" noted")),
                        .subtitle = present(status) ? QStringLiteral("Status: ") + trim(*status)
                                                    : QStringLiteral("On file") });
    }
    for (const DbRow &row : liveRows(store, QStringLiteral("medication"), profileId)) {
        const QString name = trimmedOr(textOf(row, QStringLiteral("name")), QStringLiteral("Medicine"));
        const auto endDate = textOf(row, QStringLiteral("end_date"));
        // A medicine is shown once, either as started or as ended. An end date of blanks counts as
        // not ended.
        const bool ended = present(endDate);
        QString subtitle = joinPresent({ textOf(row, QStringLiteral("strength")),
                                         textOf(row, QStringLiteral("instructions")) });
        if (subtitle.isEmpty())
            subtitle = ended ? QStringLiteral("Course completed") : QStringLiteral("On file");
        // The end date moves the event: started on 2023-01-10 and ended on 2023-02-01, it stands
        // at the February day. If the end date cannot be read, the time of the last update is
        // used, and for a running course the time of creation.
        events.append({ .id = QStringLiteral("med:") + textOf(row, QStringLiteral("id")).value_or(QString()),
                        .category = TimelineCategory::Medicines,
                        .date = ended ? dateOr(row, QStringLiteral("end_date"), QStringLiteral("updated_at"))
                                      : dateOr(row, QStringLiteral("start_date"), kCreatedAt),
                        .title = name + (ended ? QStringLiteral(" ended") : QStringLiteral(" started")),
                        .subtitle = subtitle });
    }
    for (const DbRow &row : liveRows(store, QStringLiteral("immunization"), profileId)) {
        const auto givenOn = textOf(row, QStringLiteral("given_on"));
        const auto nextDue = textOf(row, QStringLiteral("next_due_on"));
        // Each part is added only when its day is present, with the given day first. The next due
        // day is only mentioned in the text; it does not affect where the event stands.
        QStringList parts;
        if (present(givenOn))
            parts.append(QStringLiteral("Given ") + storedDayText(trim(*givenOn)));
        if (present(nextDue))
            parts.append(QStringLiteral("Next due ") + storedDayText(trim(*nextDue)));
        events.append({ .id = QStringLiteral("vax:") + textOf(row, QStringLiteral("id")).value_or(QString()),
                        .category = TimelineCategory::Vaccinations,
                        .date = dateOr(row, QStringLiteral("given_on"), kCreatedAt),
                        .title = trimmedOr(textOf(row, QStringLiteral("vaccine")), QStringLiteral("Vaccination")),
                        .subtitle = parts.isEmpty() ? QStringLiteral("On file") : parts.join(kDot) });
    }
    for (const DbRow &row : liveRows(store, QStringLiteral("procedure_record"), profileId)) {
        const auto notes = textOf(row, QStringLiteral("notes"));
        const auto performedOn = textOf(row, QStringLiteral("performed_on"));
        // The notes win over the day in the subtitle, since the day is also what places the event.
        // The day is shown only when there are no notes.
        events.append({ .id = QStringLiteral("proc:") + textOf(row, QStringLiteral("id")).value_or(QString()),
                        .category = TimelineCategory::Surgeries,
                        .date = dateOr(row, QStringLiteral("performed_on"), kCreatedAt),
                        .title = trimmedOr(textOf(row, QStringLiteral("name")), QStringLiteral("Procedure")),
                        .subtitle = present(notes)         ? trim(*notes)
                                    : present(performedOn) ? storedDayText(trim(*performedOn))
                                                           : QStringLiteral("On file") });
    }
    // Visits come from the store as finished records with a date of their own, so they need
    // neither the raw row helpers nor a fallback stamp.
    for (const VisitRecord &visit : store.listVisits(profileId)) {
        // The reason is the best title, then the provider's name followed by " visit", and the
        // bare word when both are missing.
        QString title = QStringLiteral("Visit");
        if (present(visit.reason))
            title = trim(*visit.reason);
        else if (present(visit.providerName))
            title = trim(*visit.providerName) + QStringLiteral(" visit");
        const QString subtitle
            = joinPresent({ visit.providerName, visit.providerClinic, visit.notes, visit.diagnosis });
        events.append({ .id = QStringLiteral("visit:") + visit.id,
                        .category = TimelineCategory::Visits,
                        .date = visit.visitedAt,
                        .title = title,
                        .subtitle = subtitle.isEmpty() ? QStringLiteral("Visit on file") : subtitle });
    }
    // The stable sort keeps events of the same moment in the order they were added above: a
    // condition and a visit with equal dates stay in that order on every load.
    std::stable_sort(events.begin(), events.end(), [](const MedicalTimelineEvent &a, const MedicalTimelineEvent &b) {
        return a.date > b.date;
    });
    return events;
}

// ---- View

MedicalTimelineView::MedicalTimelineView(std::function<void(const MedicalTimelineEvent &)> onTap, QWidget *parent)
    : QWidget(parent)
    , _onTap(std::move(onTap))
    , _rows(new QVBoxLayout)
{
    // Sets up the chips once; only the area under them is rebuilt later. _rows was created without
    // a parent and is owned by this view once it is added to the column.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8);
    // The place in this list matters: _render() takes chip 0 as "All" and chip i as the category
    // whose value is i - 1. The order must follow the enumerators, and a new category needs an
    // entry here.
    const QList<std::optional<TimelineCategory>> choices { std::nullopt,
                                                           TimelineCategory::Conditions,
                                                           TimelineCategory::Medicines,
                                                           TimelineCategory::Vaccinations,
                                                           TimelineCategory::Surgeries,
                                                           TimelineCategory::Visits };
    for (const auto &choice : choices) {
        auto *chip = new Chip(choice ? timelineCategoryLabel(*choice) : QStringLiteral("All"));
        // The choice is captured by value, as the loop variable is gone when the chip is clicked.
        connect(chip, &QPushButton::clicked, this, [this, choice] { select(choice); });
        flow->addWidget(chip);
        _chips.append(chip);
    }
    column->addWidget(chips);
    column->addSpacing(14);
    _rows->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_rows);
    column->addStretch(1);
    // Shows the empty text until setEvents() is called.
    _render();
}

// The chosen category stays in force for the new events. Their order is kept as given, so they
// must arrive sorted.
void MedicalTimelineView::setEvents(const QList<MedicalTimelineEvent> &events)
{
    _events = events;
    _render();
}

// None removes the filter. The events are not read again, only shown anew.
void MedicalTimelineView::select(std::optional<TimelineCategory> category)
{
    _selected = category;
    _render();
}

// Filters on each call and keeps the order of _events, so a filtered list is still newest first.
QList<MedicalTimelineEvent> MedicalTimelineView::shown() const
{
    if (!_selected)
        return _events;
    QList<MedicalTimelineEvent> kept;
    for (const MedicalTimelineEvent &event : _events) {
        if (event.category == *_selected)
            kept.append(event);
    }
    return kept;
}

// Tells an empty timeline from a filter without matches. With three visits and "Surgeries" chosen
// it is the filter text; while rows are shown it is empty.
QString MedicalTimelineView::emptyText() const
{
    if (_events.isEmpty())
        return QStringLiteral("Nothing on the timeline yet. Add conditions, medicines, vaccinations, surgeries, or "
                              "visits to see them here.");
    return shown().isEmpty() ? QStringLiteral("No items in this filter.") : QString();
}

void MedicalTimelineView::_render()
{
    for (qsizetype i = 0; i < _chips.size(); ++i) {
        // Chip 0 is on without a selection; a category with the value 2 turns on chip 3, since 3 -
        // 1 is 2. Every chip is set on each pass because a click toggles a checkable button by
        // itself, and a second click on the chosen chip would otherwise leave it off.
        const bool on = (i == 0 && !_selected) || (i > 0 && _selected && static_cast<int>(*_selected) == i - 1);
        _chips.at(i)->setChecked(on);
    }
    // Deletion waits for the event loop, because a tap on a card inside this widget may be what
    // led to the rebuild, through _onTap.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    const QList<MedicalTimelineEvent> events = shown();
    if (events.isEmpty()) {
        auto *empty = new TextLabel(emptyText(), TextRole::BodyMedium);
        empty->setTone(Token::InkSubtle);
        empty->setWordWrap(true);
        empty->setContentsMargins(0, 28, 0, 28);
        _content = empty;
    } else {
        _content = new QWidget;
        auto *list = new QVBoxLayout(_content);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(12);
        // The last row is the last one shown, not the last of all events, so the rail also ends
        // properly under a filter.
        for (qsizetype i = 0; i < events.size(); ++i)
            list->addWidget(_row(events.at(i), i == events.size() - 1));
    }
    _rows->addWidget(_content);
}

// Lays a row out as date, rail and card. The date takes 78 pixels, the rail 24 and the gap 10, so
// each card starts at x 112 and takes the rest of the width.
QWidget *MedicalTimelineView::_row(const MedicalTimelineEvent &event, bool isLast)
{
    auto *rowWidget = new QWidget;
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *date = new TextLabel(shortMonthYearText(event.date.date()), TextRole::BodySmall);
    date->setPixelSize(12);
    date->setWeight(QFont::DemiBold);
    date->setTone(Token::InkSubtle);
    date->setAlignment(Qt::AlignRight | Qt::AlignTop);
    date->setContentsMargins(0, 14, 8, 0);
    date->setFixedWidth(78);
    row->addWidget(date);
    row->addWidget(new TimelineRail(event.category, isLast));
    row->addSpacing(10);

    auto *card = new PressableBox(14, tokenColor(Token::Surface), tokenColor(Token::Border));
    // The card's words are in child labels, so the button has no text of its own for a screen
    // reader to announce.
    card->setAccessibleName(event.title);
    // As wide as the column leaves, and as high as its wrapped lines then
    // need: the title and its line wrap rather than pushing the card and its
    // tag past the column's edge.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *inside = new QHBoxLayout(card);
    inside->setContentsMargins(14, 12, 12, 12);
    inside->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // A row sums its event up in a few lines; what they leave out ends in
    // "…" and reads whole in the tooltip, and the tap opens the event.
    auto *title = new TextLabel(event.title, TextRole::BodyMedium);
    // Names and notes are stored text and must show as typed, not be read as markup.
    title->setTextFormat(Qt::PlainText);
    title->setPixelSize(15);
    title->setWeight(QFont::Bold);
    title->setWordWrap(true);
    title->setMaxLines(kTitleLines);
    texts->addWidget(title);
    if (!event.subtitle.isEmpty()) {
        auto *sub = new TextLabel(event.subtitle, TextRole::BodySmall);
        sub->setTextFormat(Qt::PlainText);
        sub->setPixelSize(13);
        sub->setTone(Token::InkSubtle);
        sub->setWordWrap(true);
        sub->setMaxLines(kSubtitleLines);
        texts->addWidget(sub);
    }
    // The stretch gives the spare width to the texts, while the tag keeps its own size at the top
    // right.
    inside->addLayout(texts, 1);
    inside->addWidget(new CategoryTag(event.category), 0, Qt::AlignTop);
    // The event is captured by value, so a tap still reports the right one after _events has been
    // replaced.
    connect(card, &QAbstractButton::clicked, this, [this, event] {
        if (_onTap)
            _onTap(event);
    });
    row->addWidget(card, 1);
    return rowWidget;
}

} // namespace corvane
