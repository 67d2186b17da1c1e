/*
 * Shows a page's title, subtitle and mode-dependent buttons, and turns clicks into signals for the
 * shell. The shell drives it through setState: the texts are replaced at each call, while
 * _buildActions empties and refills _actionRow only when the mode changes or nothing was built
 * before. The notes search field is borrowed from the caller and moves in and out of that row, so
 * it has to leave before the row is cleared. Buttons whose page class still derives from
 * PlaceholderPage are not created.
 */
#include "features/shell/desktop_top_bar.h"

#include "features/doctor/doctors_screen.h"
#include "features/medicines/dose_wait_views.h"
#include "features/medicines/medicines_screen.h"
#include "features/notes/notes_screen.h"
#include "features/settings/settings_screen.h"
#include "features/shell/placeholder_page.h"
#include "features/today/habits_screen.h"
#include "features/today/today_screen.h"
#include "features/visits/care_screen.h"
#include "features/visits/reminders_screen.h"
#include "features/visits/visit_editor.h"
#include "widgets/action_row.h"
#include "widgets/buttons.h"
#include "widgets/layout_swap.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvane {

DesktopTopBar::DesktopTopBar(QLineEdit *notesSearch, QWidget *parent)
    : QWidget(parent)
    , _title(new TextLabel(QString(), TextRole::HeadlineMedium, this))
    , _subtitle(new TextLabel(QString(), TextRole::BodySmall, this))
    , _actionRow(new QHBoxLayout)
    , _notesSearch(notesSearch)
{
    auto *row = new ActionRow(this);
    row->setContentsMargins(32, 28, 32, 8);
    row->setSpacing(12);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(4);
    _title->setPixelSize(30);
    _subtitle->setPixelSize(14);
    _subtitle->setWordWrap(true);
    heading->addWidget(_title);
    heading->addWidget(_subtitle);
    row->setText(heading);

    // The chip goes into the outer row and not into _actionRow, so a mode change that clears the
    // actions leaves it in place.
    row->addAction(new DoseWaitHeaderChip([this] { Q_EMIT openDoseWait(); }, false, this));

    _actionRow->setSpacing(10);
    row->addAction(_actionRow);

    // Reparenting makes the bar the field's Qt owner, which deletes the field along with itself.
    // It stays hidden until notes mode puts it in the action row.
    _notesSearch->setParent(this);
    _notesSearch->setFixedWidth(220);
    _notesSearch->hide();
}

QString DesktopTopBar::title() const
{
    return _title->text();
}

QString DesktopTopBar::subtitle() const
{
    return _subtitle->text();
}

QList<QWidget *> DesktopTopBar::actions() const
{
    QList<QWidget *> widgets;
    for (int i = 0; i < _actionRow->count(); ++i) {
        // Layout items without a widget are skipped. In notes mode the search field sits in this
        // row too, so it comes first in the list, before the New note button.
        if (QWidget *w = _actionRow->itemAt(i)->widget())
            widgets.append(w);
    }
    return widgets;
}

void DesktopTopBar::setState(const QString &title, const QString &subtitle, TopMode mode)
{
    _title->setText(title);
    _subtitle->setText(subtitle);
    // _mode starts as addReport, so comparing modes alone would make a first setState with
    // addReport return early with no buttons; _built forces that first build.
    if (_built && mode == _mode)
        return;
    _mode = mode;
    _buildActions();
}

void DesktopTopBar::_buildActions()
{
    _built = true;
    // The search field is the shell's and outlives the row.
    _actionRow->removeWidget(_notesSearch);
    // removeWidget only takes the field out of the layout; without hide it would stay painted at
    // its last position.
    _notesSearch->hide();
    clearLayout(_actionRow);
    // An action whose page is not built yet is left out rather than doing nothing.
    const auto add = [this](ButtonKind kind, const QString &text, Glyph glyph, void (DesktopTopBar::*signal)(),
                            bool built = true) {
        if (!built)
            return;
        auto *button = new LumenaryButton(kind, text, glyph, this);
        connect(button, &QPushButton::clicked, this, signal);
        _actionRow->addWidget(button);
    };
    // The order of the add calls is the order from left to right. There is no default case: a mode
    // without its own case leaves the row empty.
    switch (_mode) {
    case TopMode::addReport:
        add(ButtonKind::Ink, QStringLiteral("Add report"), Glyph::Add, &DesktopTopBar::addReport);
        break;
    case TopMode::records:
        add(ButtonKind::Outline, QStringLiteral("Add visit"), Glyph::EventNote,
            &DesktopTopBar::addRecordVisit);
        add(ButtonKind::Ink, QStringLiteral("Add report"), Glyph::Add, &DesktopTopBar::addReport);
        break;
    case TopMode::health:
        add(ButtonKind::Outline, QStringLiteral("Settings"), Glyph::Settings, &DesktopTopBar::openSettings,
            isPageBuilt<SettingsScreen>);
        break;
    case TopMode::family:
        add(ButtonKind::Ink, QStringLiteral("Add family member"), Glyph::Add,
            &DesktopTopBar::addFamilyMember);
        break;
    case TopMode::careMedicine:
        add(ButtonKind::Ink, QStringLiteral("Add medicine"), Glyph::Add, &DesktopTopBar::addMedicine,
            isPageBuilt<MedicinesScreen>);
        break;
    case TopMode::careReminder:
        add(ButtonKind::Ink, QStringLiteral("Add reminder"), Glyph::Add, &DesktopTopBar::addReminder,
            isPageBuilt<RemindersScreen>);
        break;
    case TopMode::careVisit:
        add(ButtonKind::Ink, QStringLiteral("Add visit"), Glyph::Add, &DesktopTopBar::addVisit,
            isPageBuilt<CareScreen>);
        break;
    case TopMode::careDoctor:
        add(ButtonKind::Ink, QStringLiteral("Add doctor"), Glyph::Add, &DesktopTopBar::addDoctor,
            isPageBuilt<DoctorsScreen>);
        break;
    case TopMode::today:
        // Today and habits emit the same newHabit, but each tests its own page class, so the
        // button can be present in one mode and absent in the other.
        add(ButtonKind::Filled, QStringLiteral("New habit"), Glyph::Add, &DesktopTopBar::newHabit,
            isPageBuilt<TodayScreen>);
        break;
    case TopMode::habits:
        add(ButtonKind::Filled, QStringLiteral("New habit"), Glyph::Add, &DesktopTopBar::newHabit,
            isPageBuilt<HabitsScreen>);
        break;
    case TopMode::notes:
        if (isPageBuilt<NotesScreen>) {
            _actionRow->addWidget(_notesSearch);
            _notesSearch->show();
        }
        add(ButtonKind::FilledInk, QStringLiteral("New note"), Glyph::Add, &DesktopTopBar::newNote,
            isPageBuilt<NotesScreen>);
        break;
    }
}

} // namespace corvane
