/*
 * Lets the user pick a day between two dates from a month grid, with a list of years as the second
 * view. _selected is the chosen day, _month the first day of the month on view and _mode the view
 * shown. Paging through months or choosing a year leaves _selected alone. The handlers change this
 * state and then call _rebuild(), which refreshes the header and makes the body anew. A click on a
 * day only selects it: the OK button passes it to finish(), and pickLumenaryDate() returns it.
 */
#include "widgets/month_year_date_picker.h"

#include "dart_date.h"
#include "theme/scroll_behavior.h"
#include "widgets/page_scroll_area.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/layout_swap.h"
#include "widgets/text_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int kWidth = 360;
constexpr int kBodyHeight = 300;

QDate firstOfMonth(const QDate &date)
{
    return QDate(date.year(), date.month(), 1);
}

} // namespace

// Expects first not to be later than last.
QDate DatePickerDialog::clampDate(const QDate &date, const QDate &first, const QDate &last)
{
    if (date < first)
        return first;
    if (date > last)
        return last;
    return date;
}

// The initial date is clamped, so the dialog opens on a day that can be chosen. _month is computed
// from _selected, and members are initialised in the order of their declaration, so _selected has
// to be declared first.
DatePickerDialog::DatePickerDialog(const QDate &first, const QDate &initial, const QDate &last,
                                   const std::optional<QString> &helpText)
    : Route(Kind::Dialog)
    , _first(first)
    , _last(last)
    , _selected(clampDate(initial, first, last))
    , _month(firstOfMonth(_selected))
{
    auto *column = new QVBoxLayout(panel());
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(0);
    auto *help = new TextLabel(helpText.value_or(QStringLiteral("Select date")), TextRole::LabelMedium);
    help->setTone(LumenaryColors::Token::InkSubtle);
    column->addWidget(help);
    column->addSpacing(10);
    _headline = new TextLabel(QString(), TextRole::HeadlineMedium);
    column->addWidget(_headline);
    column->addSpacing(12);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(4);
    _modeToggle = new LumenaryButton(ButtonKind::Text, QString(), Glyph::ArrowDropDown);
    _modeToggle->setLayoutDirection(Qt::RightToLeft); // the arrow after the month
    connect(_modeToggle, &QPushButton::clicked, this, [this] {
        if (_mode == Mode::Years)
            showMonth(_month);
        else
            showYears();
    });
    bar->addWidget(_modeToggle);
    bar->addStretch(1);
    _monthNav = new QWidget;
    auto *nav = new QHBoxLayout(_monthNav);
    nav->setContentsMargins(0, 0, 0, 0);
    auto *previous = new IconButton(Glyph::ChevronLeft, QStringLiteral("Previous month"), 22,
                                    LumenaryColors::Token::InkMuted);
    auto *next = new IconButton(Glyph::ChevronRight, QStringLiteral("Next month"), 22,
                                LumenaryColors::Token::InkMuted);
    connect(previous, &QToolButton::clicked, this, [this] { showMonth(_month.addMonths(-1)); });
    connect(next, &QToolButton::clicked, this, [this] { showMonth(_month.addMonths(1)); });
    nav->addWidget(previous);
    nav->addWidget(next);
    bar->addWidget(_monthNav);
    column->addLayout(bar);
    column->addSpacing(8);

    _body = new QWidget;
    // The fixed height keeps the panel from changing size between months of four, five or six
    // weeks and the year list.
    _body->setFixedHeight(kBodyHeight);
    new QVBoxLayout(_body);
    _body->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_body);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
    auto *ok = new LumenaryButton(ButtonKind::Text, QStringLiteral("OK"));
    connect(cancel, &QPushButton::clicked, this, [this] { dismiss(); });
    connect(ok, &QPushButton::clicked, this, [this] { finish(_selected); });
    actions->addWidget(cancel);
    actions->addWidget(ok);
    column->addLayout(actions);
    setAccessibleName(help->text());
    // Comes last because it writes to the headline, the toggle, the month arrows and the body,
    // which must all exist.
    _rebuild();
}

QRect DatePickerDialog::panelGeometry() const
{
    const int height = panel()->sizeHint().height();
    // A short window caps the height, leaving 28 px above and below.
    QRect box(0, 0, kWidth, qMin(height, qMax(0, this->height() - 56)));
    box.moveCenter(rect().center());
    return box;
}

void DatePickerDialog::showYears()
{
    _mode = Mode::Years;
    _rebuild();
}

void DatePickerDialog::chooseYear(int year)
{
    QDate month(year, _month.month(), 1);
    // Keeps the month number where the range allows it. If the last date is 10 May 2024 and August
    // is on view, choosing 2024 gives 1 August, which is clamped to 10 May and so shows May.
    month = firstOfMonth(clampDate(month, firstOfMonth(_first), _last));
    _month = month;
    _mode = Mode::Days;
    _rebuild();
}

void DatePickerDialog::chooseDay(const QDate &day)
{
    // Buttons outside the range are disabled, but a direct call gets here too.
    if (day < _first || day > _last)
        return;
    _selected = day;
    _rebuild();
}

void DatePickerDialog::showMonth(const QDate &anyDayOfMonth)
{
    const QDate month = firstOfMonth(anyDayOfMonth);
    // Compares whole months. With a first date of 15 March, 1 March is earlier than that date, yet
    // March must still open. Beyond either end nothing changes, so the arrows simply stop there.
    if (month < firstOfMonth(_first) || month > firstOfMonth(_last))
        return;
    _month = month;
    _mode = Mode::Days;
    _rebuild();
}

QList<QPushButton *> DatePickerDialog::yearButtons() const
{
    // The day view also fills the body with push buttons, so the mode decides whether those found
    // are years.
    return _mode == Mode::Years ? _body->findChildren<QPushButton *>() : QList<QPushButton *>();
}

QList<QPushButton *> DatePickerDialog::dayButtons() const
{
    return _mode == Mode::Days ? _body->findChildren<QPushButton *>() : QList<QPushButton *>();
}

void DatePickerDialog::_rebuild()
{
    // The headline follows the selected day and the toggle the month on view, so the two differ
    // after paging.
    _headline->setText(weekdayDayMonthText(_selected));
    _modeToggle->setText(monthYearText(_month));
    // The visible text names the month. The accessible name tells what a click will do instead.
    _modeToggle->setAccessibleName(_mode == Mode::Years ? QStringLiteral("Show days")
                                                        : QStringLiteral("Show years"));
    _monthNav->setVisible(_mode == Mode::Days);
    // The button being clicked may be among them.
    clearLayoutAtOnce(_body->layout());
    if (_mode == Mode::Years)
        _buildYears();
    else
        _buildDays();
}

void DatePickerDialog::_buildYears()
{
    auto *scroll = new ColumnScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    applyLumenaryScrollBehavior(scroll);
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(8);
    QPushButton *current = nullptr;
    int index = 0;
    for (int year = _first.year(); year <= _last.year(); ++year, ++index) {
        auto *button = new QPushButton(QString::number(year), grid);
        button->setProperty("kind", QStringLiteral("year"));
        button->setCheckable(true);
        button->setChecked(year == _selected.year());
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, year] { chooseYear(year); });
        layout->addWidget(button, index / 3, index % 3);
        if (year == _selected.year())
            current = button;
    }
    // Puts the spare height below the last row of three. Seven years fill rows 0 to 2, and the
    // stretch goes to row 3.
    layout->setRowStretch(index / 3 + 1, 1);
    scroll->setWidget(grid);
    _body->layout()->addWidget(scroll);
    if (current) {
        // Scrolling waits for the event loop, when the new grid has been laid out and the button
        // has its position. The scroll area is the context object, so the call is dropped if the
        // area is destroyed first. The margin of 100 keeps some neighbouring years in view.
        QTimer::singleShot(0, scroll, [scroll, current] { scroll->ensureWidgetVisible(current, 0, 100); });
        current->setFocus(Qt::OtherFocusReason);
    }
}

void DatePickerDialog::_buildDays()
{
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Monday first, as every other calendar of the app has it.
    static const char *const heads[] = { "M", "T", "W", "T", "F", "S", "S" };
    for (int col = 0; col < 7; ++col) {
        auto *head = new TextLabel(QString::fromLatin1(heads[col]), TextRole::BodySmall, grid);
        head->setAlignment(Qt::AlignCenter);
        layout->addWidget(head, 0, col);
    }
    // Qt counts Monday as 1, so this is the number of empty cells before day 1. For a month
    // starting on a Thursday it is 3: day 1 lands in row 1, column 3, and day 5 is cell 7, which
    // opens row 2. Row 0 holds the weekday letters.
    const int lead = _month.dayOfWeek() - 1;
    QPushButton *focusTarget = nullptr;
    for (int day = 1; day <= _month.daysInMonth(); ++day) {
        const QDate date(_month.year(), _month.month(), day);
        auto *button = new QPushButton(QString::number(day), grid);
        button->setProperty("kind", QStringLiteral("day"));
        button->setCheckable(true);
        button->setChecked(date == _selected);
        button->setEnabled(date >= _first && date <= _last);
        button->setAutoDefault(false);
        // The button shows a bare number, so a screen reader gets the full date.
        button->setAccessibleName(longDateText(date));
        connect(button, &QPushButton::clicked, this, [this, date] { chooseDay(date); });
        const int cell = lead + day - 1;
        layout->addWidget(button, 1 + cell / 7, cell % 7, Qt::AlignCenter);
        // The selected day wins even after an earlier day was taken. In a month without it, the
        // first enabled day gets the focus.
        if (date == _selected || (!focusTarget && button->isEnabled()))
            focusTarget = button;
    }
    // At most 6 empty cells and 31 days reach row 6, so row 8 is below every week and takes the
    // spare height.
    layout->setRowStretch(8, 1);
    _body->layout()->addWidget(grid);
    if (focusTarget)
        focusTarget->setFocus(Qt::OtherFocusReason);
}

std::optional<QDate> pickLumenaryDate(QWidget *context, const QDate &first, const QDate &initial,
                                      const QDate &last, const std::optional<QString> &helpText)
{
    const QVariant picked = (new DatePickerDialog(first, initial, last, helpText))->exec(context);
    // A dismissed dialog gives an invalid result, which is kept apart from a date.
    if (!picked.isValid())
        return std::nullopt;
    return picked.toDate();
}

} // namespace corvane
