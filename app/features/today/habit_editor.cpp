/*
 * Runs the dialog that adds or edits a habit and writes the result to the store. showHabitEditor
 * prepares a starting state and the chart labels, the form changes its own copy as the user works,
 * and the Save button hands a finished copy back. The habit is written only after the dialog has
 * returned and that copy has yielded a HabitInput; then the reminders are armed again from the
 * full habit list. An exception from the write leaves showHabitEditor, and editHabitOrLog logs it
 * and returns false.
 */
#include "features/today/habit_editor.h"

#include "data/local_store.h"
#include "error_report.h"
#include "features/today/habit_amount_dialogs.h"
#include "features/today/habit_logic.h"
#include "notifications/reminder_notifications.h"
#include "platform/clock.h"
#include "widgets/buttons.h"
#include "widgets/chart_link_picker.h"
#include "widgets/fit_scroll_area.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/switch_row.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"
#include "widgets/time_field.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;
using habit_page::EditorState;

// The label is returned without a parent; the layout it is added to gives it one. Some callers
// change its weight or size afterwards.
TextLabel *caption(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::BodyMedium);
    label->setPixelSize(12);
    label->setWeight(QFont::DemiBold);
    label->setTone(Token::InkSubtle);
    return label;
}

// One weekday toggle: a lettered circle, filled while the day is on.
class DayCircle : public QAbstractButton
{
public:
    DayCircle(const QString &letter, const QString &name)
    {
        setText(letter);
        // The letters T and S each stand for two days, so the full name is what tells the circles
        // apart for assistive tools.
        setAccessibleName(name);
        setCheckable(true);
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(hasFocus() ? QPen(LumenaryColors::color(Token::Ink), 1.5) : Qt::NoPen);
        painter.setBrush(LumenaryColors::color(isChecked() ? Token::Teal : Token::Chip));
        // The circle is inset by 1 pixel a side, so it is 34 wide in the 36 pixel button. Half of
        // the 1.5 focus pen, 0.75, falls outside the circle's edge and still fits in that margin.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        QFont font = this->font();
        font.setPixelSize(13);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(isChecked() ? LumenaryColors::color(Token::OnInk)
                                   : LumenaryColors::color(Token::InkSubtle));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The editor's form; it keeps the working state as the user changes it.
class HabitEditorForm : public QWidget
{
public:
    // Builds the rows from the state given. Initial values are set before the signals are
    // connected or passed to the constructors, so no handler runs for them; the closing _sync()
    // then sets what is visible.
    HabitEditorForm(LocalStore &store, const std::optional<DbRow> &existing, EditorState state,
                    habit_page::ChartLabels labels)
        : _state(std::move(state))
        , _labels(std::move(labels))
    {
        setObjectName(QStringLiteral("habitEditor"));
        setFixedWidth(440);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);

        // Must be filled before the select field is made, because _templateLabel() searches this
        // list for the current title.
        _templates = habitTemplatesFor();
        // The entry with an empty key means no template; _chooseTemplate clears the stored key
        // when it gets it.
        QList<LumenarySelectOption<QString>> templateOptions { { QString(), QStringLiteral("Custom") } };
        for (const HabitTemplate &t : _templates)
            templateOptions.append({ t.key, t.title });
        _template = new LumenarySelectField<QString>(QStringLiteral("Template"), _templateLabel(),
                                                     _state.templateKey.value_or(QString()), templateOptions,
                                                     [this](const QString &key) { _chooseTemplate(key); });
        _template->setPlaceholder(QStringLiteral("Custom or pick a starter"));
        column->addWidget(_template);

        // With a single profile there is no choice to offer, and the state's profileId stays as it
        // was given.
        if (store.profiles().size() >= 2) {
            QList<LumenarySelectOption<QString>> people;
            QString current;
            for (const ProfileRecord &profile : store.profiles()) {
                people.append({ profile.id, profile.name });
                if (profile.id == _state.profileId)
                    current = profile.name;
            }
            // The callback needs the field it belongs to, which does not exist yet while the
            // callback is being written. The shared pointer is captured empty and filled once the
            // field is built.
            auto holder = std::make_shared<LumenarySelectField<QString> *>(nullptr);
            auto *who
                = new LumenarySelectField<QString>(QStringLiteral("Who it is for"), current, _state.profileId,
                                                   people, [this, holder, people](const QString &id) {
                                                       _state.profileId = id;
                                                       for (const auto &option : people) {
                                                           if (option.value == id && *holder)
                                                               (*holder)->setValue(id, option.label);
                                                       }
                                                   });
            *holder = who;
            // An existing habit stays with its profile: the save path for an update passes only
            // the habit's id and the input, not a profile.
            who->setEnabled(!existing);
            column->addWidget(who);
        }

        _title = new TextField(QStringLiteral("Habit"));
        _title->setText(_state.title);
        column->addWidget(_title);

        column->addWidget(caption(QStringLiteral("Type")));
        auto *kinds = new QHBoxLayout;
        kinds->setSpacing(6);
        // A QButtonGroup is exclusive by default, so one kind is checked at a time and clicking
        // the checked chip does not clear it.
        auto *group = new QButtonGroup(this);
        const std::pair<const char *, const char *> segments[]
            = { { "Yes/No", "yes_no" }, { "Count", "count" }, { "Duration", "duration" } };
        for (const auto &[label, kind] : segments) {
            auto *chip = new Chip(QString::fromUtf8(label));
            chip->setCheckable(true);
            const QString value = QString::fromUtf8(kind);
            chip->setChecked(_state.kind == value);
            group->addButton(chip);
            _kindChips.append({ value, chip });
            // Uses clicked, which setChecked does not emit, so _chooseTemplate can move the check
            // mark without running this handler.
            connect(chip, &QPushButton::clicked, this, [this, value] {
                _state.kind = value;
                _sync();
            });
            kinds->addWidget(chip);
        }
        kinds->addStretch(1);
        column->addLayout(kinds);

        _goalRow = new QWidget;
        auto *goalRow = new QHBoxLayout(_goalRow);
        goalRow->setContentsMargins(0, 0, 0, 0);
        goalRow->setSpacing(10);
        _goal = new TextField(QStringLiteral("Goal"));
        restrictToAmount(_goal->lineEdit());
        _goal->setText(_state.goal);
        _unit = new TextField(QStringLiteral("Unit (optional)"), QStringLiteral("glasses, min…"));
        _unit->setText(_state.unit);
        goalRow->addWidget(_goal, 1);
        goalRow->addWidget(_unit, 1);
        column->addWidget(_goalRow);

        column->addWidget(caption(QStringLiteral("Which days")));
        auto *days = new QHBoxLayout;
        const char *letters[] = { "M", "T", "W", "T", "F", "S", "S" };
        const char *names[]
            = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };
        for (int i = 0; i < 7; ++i) {
            auto *circle = new DayCircle(QString::fromLatin1(letters[i]), QString::fromLatin1(names[i]));
            // Position i in the days string is the weekday counted from Monday, so the string must
            // hold at least seven characters. With "1111100", i = 4 checks Friday and i = 5 leaves
            // Saturday off.
            circle->setChecked(_state.days.at(i) == QLatin1Char('1'));
            connect(circle, &QAbstractButton::toggled, this,
                    [this, i](bool on) { _state.days[i] = on ? QLatin1Char('1') : QLatin1Char('0'); });
            days->addWidget(circle);
            if (i < 6)
                days->addStretch(1);
        }
        column->addLayout(days);

        _reminder
            = new SwitchRow(QStringLiteral("Reminder"), QStringLiteral("Off by default"), _state.reminderOn);
        connect(_reminder, &SwitchRow::toggled, this, [this](bool on) {
            _state.reminderOn = on;
            _sync();
        });
        column->addWidget(_reminder);
        _time = new TimeField(QStringLiteral("Time"), QStringLiteral("Reminder time"), _state.reminderTime);
        column->addWidget(_time);

        column->addWidget(caption(QStringLiteral("Show on charts")));
        _allCharts = new SwitchRow(
            QStringLiteral("All charts"),
            QStringLiteral("Pins this habit on every trend — for context, not cause and effect."),
            _state.allCharts);
        // Turning this on or off drops the individually chosen charts, in the state and in the
        // picker alike, so the two cannot disagree. The picker is created further down, which is
        // fine because the handler waits for a later toggle.
        connect(_allCharts, &SwitchRow::toggled, this, [this](bool on) {
            _state.allCharts = on;
            _state.chosenCharts.clear();
            _picker->setSelected({});
            _sync();
        });
        column->addWidget(_allCharts);
        _chartsLine = caption(QString());
        _chartsLine->setWeight(QFont::Normal);
        column->addWidget(_chartsLine);
        _picker = new ChartLinkPicker(
            _labels.pickable(), _state.chosenCharts,
            [this](const QStringList &chosen) {
                _state.chosenCharts = chosen;
                _picker->setSelected(chosen);
                _sync();
            },
            [this](const QString &code) { return _labels.labelFor(code); },
            QStringLiteral("Search tests to add…"));
        column->addWidget(_picker);
        _chartsHint = caption(QStringLiteral("Shown beside trends — not cause and effect."));
        _chartsHint->setPixelSize(11);
        _chartsHint->setWeight(QFont::Normal);
        column->addWidget(_chartsHint);
        // Comes last because _sync() touches the goal row, the time field, the charts line, the
        // picker and the hint, all of which must exist by then.
        _sync();
    }

    // The state with the text fields' current text.
    EditorState state() const
    {
        EditorState state = _state;
        state.title = _title->text();
        state.goal = _goal->text();
        state.unit = _unit->text();
        state.reminderTime = _time->hm();
        return state;
    }

private:
    // Falls back to Custom both when no template is set and when the stored key matches none of
    // the known templates.
    QString _templateLabel() const
    {
        for (const HabitTemplate &t : _templates) {
            if (_state.templateKey && t.key == *_state.templateKey)
                return t.title;
        }
        return QStringLiteral("Custom");
    }

    void _chooseTemplate(const QString &key)
    {
        // Takes in what has been typed first. Without this, writing the title, goal and unit back
        // below would replace typed text that the template leaves alone with older values.
        _state = state();
        const auto found = std::find_if(_templates.cbegin(), _templates.cend(),
                                        [&key](const HabitTemplate &t) { return t.key == key; });
        // Choosing Custom, or a key that is not in the list, drops only the link to the template;
        // everything already entered stays.
        if (key.isEmpty() || found == _templates.cend()) {
            _state.templateKey.reset();
        } else {
            habit_page::applyTemplate(_state, *found);
            _title->setText(_state.title);
            _goal->setText(_state.goal);
            _unit->setText(_state.unit);
            // Checking the matching chip makes the exclusive group uncheck the previous one. The
            // goal row does not follow from this by itself, hence the _sync() at the end.
            for (const auto &[value, chip] : _kindChips)
                chip->setChecked(value == _state.kind);
        }
        _template->setValue(_state.templateKey.value_or(QString()), _templateLabel());
        _sync();
    }

    // Derives visibility and labels from _state alone and changes no state, so it can be called
    // after any change. For example, "duration" shows the goal row labelled in minutes, "count"
    // shows it with the plain label, and "yes_no" hides it.
    void _sync()
    {
        const bool amount = _state.kind != QLatin1String("yes_no");
        _goalRow->setVisible(amount);
        _goal->setLabel(_state.kind == QLatin1String("duration") ? QStringLiteral("Goal (minutes)")
                                                                 : QStringLiteral("Goal"));
        _time->setVisible(_state.reminderOn);
        _chartsLine->setText(habit_page::chosenChartsLine(int(_state.chosenCharts.size())));
        for (QWidget *w : { static_cast<QWidget *>(_chartsLine), static_cast<QWidget *>(_picker),
                            static_cast<QWidget *>(_chartsHint) })
            w->setVisible(!_state.allCharts);
    }

    // The title, goal, unit and reminder time in here may be out of date; state() merges in the
    // fields' current contents.
    EditorState _state;
    habit_page::ChartLabels _labels;
    QList<HabitTemplate> _templates;
    LumenarySelectField<QString> *_template;
    TextField *_title;
    QList<std::pair<QString, Chip *>> _kindChips;
    QWidget *_goalRow;
    TextField *_goal;
    TextField *_unit;
    SwitchRow *_reminder;
    TimeField *_time;
    SwitchRow *_allCharts;
    TextLabel *_chartsLine;
    ChartLinkPicker *_picker = nullptr;
    TextLabel *_chartsHint;
};

} // namespace

// Returns true once the habit is stored, even if arming the reminders fails afterwards. False
// means that there was no profile, the dialog was not saved, or the state gave no valid input;
// nothing is written in those cases.
bool showHabitEditor(QWidget *context, LocalStore &store, const std::optional<DbRow> &existing,
                     ReminderNotifications *alerts)
{
    // This check also protects the next statement: the argument of value_or is evaluated even when
    // a profile is active, and constFirst() needs a non-empty list.
    if (store.profiles().isEmpty())
        return false;
    const QString defaultProfile = store.activeProfileId().value_or(store.profiles().constFirst().id);
    // An existing habit's own profile decides whose observations supply the chart labels, even if
    // another profile is active now.
    const QString profileId = existing && !existing->value(QStringLiteral("profile_id")).isNull()
            && existing->value(QStringLiteral("profile_id")).isValid()
        ? existing->value(QStringLiteral("profile_id")).toString()
        : defaultProfile;
    QList<std::pair<QString, QString>> catalogCodes;
    try {
        for (const PanelDef &panel : store.catalogPanels()) {
            for (const ParamDef &param : panel.params)
                catalogCodes.append({ param.code, param.name });
        }
    } catch (const std::exception &) {
        // Without a catalogue the profile's own codes are offered.
    }
    habit_page::ChartLabels labels = habit_page::chartLabels(store.observations(), profileId, catalogCodes);
    const EditorState initial = habit_page::editorStateFor(existing, defaultProfile, labels);

    auto *form = new HabitEditorForm(store, existing, initial, labels);
    // The dialog grows to the whole form where the window has room for it,
    // and scrolls it where not.
    auto *scroll = new FitScrollArea;
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    std::optional<EditorState> saved;
    const QVariant answer = showLumenaryDialog(
        context, existing ? QStringLiteral("Edit habit") : QStringLiteral("New habit"), std::nullopt, scroll,
        [form, &saved](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            // The state is copied out while the form is still alive, and before finish() ends the
            // dialog. Capturing saved by reference relies on the dialog call returning only after
            // an answer, as saved is read right below it.
            QObject::connect(save, &QPushButton::clicked, &dialog, [&dialog, form, &saved] {
                saved = form->state();
                dialog.finish(true);
            });
            return { cancel, save };
        },
        520, false);
    if (!answer.toBool() || !saved)
        return false;
    const std::optional<HabitInput> input = habit_page::habitInputFor(*saved);
    if (!input)
        return false;
    // Outside the try block below, so a failed write reaches the caller as an exception instead of
    // being taken for a reminder problem.
    if (existing)
        store.updateHabit(existing->value(QStringLiteral("id")).toString(), *input);
    else
        store.addHabit(saved->profileId, *input, saved->templateKey);
    try {
        ReminderNotifications &scheduler = alerts ? *alerts : ReminderNotifications::instance();
        // Listed after the write, so the new or changed habit is among those armed.
        const QList<DbRow> all = store.listAllHabits();
        scheduler.ensurePermission();
        scheduler.rescheduleAllHabits(all);
    } catch (const std::exception &error) {
        // The habit is already stored at this point, so a failure here is only logged and the
        // result stays true.
        logFailure(QStringLiteral("re-arm the habit alerts"), error);
    }
    return true;
}

// For callers that cannot handle an exception. False covers both a cancelled dialog and a failed
// save; the log tells them apart.
bool editHabitOrLog(QWidget *context, LocalStore &store, const std::optional<DbRow> &existing)
{
    try {
        return showHabitEditor(context, store, existing);
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("save a habit"), error);
        return false;
    }
}

} // namespace corvane
