#pragma once

#include "data/note_record.h"
#include "theme/material_icons.h"

#include <QWidget>

#include <functional>

namespace corvane {

class SwitchRow;

// What the detail pane asks of the page.
struct NoteDetailActions
{
    std::function<void()> edit {};
    std::function<void()> remove {};
    std::function<void()> linkCharts {};
    std::function<void(bool)> setDoctor {};
    std::function<void(const QString &)> openChart {};
};

// The selected note in full: when, first tag, text, when it was last
// edited, the charts it is shown on and its doctor-summary flag, with the
// note's actions. It holds no state: the page builds it again for each
// note and after each change.
class NoteDetail : public QWidget
{
    Q_OBJECT

public:
    NoteDetail(const NoteRecord &note, const QString &whenLine, Glyph whenIcon,
               const std::function<QString(const QString &)> &chartLabel, const QString &edited,
               NoteDetailActions actions, QWidget *parent = nullptr);

    SwitchRow *doctorSwitch() const { return _doctor; }

private:
    QWidget *_shownOn(const QStringList &links, const std::function<QString(const QString &)> &chartLabel);

    NoteDetailActions _actions;
    SwitchRow *_doctor;
};

} // namespace corvane
