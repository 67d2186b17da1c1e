#pragma once

#include "features/notes/notes_logic.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;

namespace corvane {

class ChartLinkPicker;
class FlowLayout;
class LumenaryButton;
class SwitchRow;
class TextField;
class TextLabel;

// The content of the note editor dialog: text, title, when with its days,
// one tag (or a new custom one), the charts the note is pinned on and the
// doctor-summary flag. Everything chosen lives in state(); the texts are
// read into it when asked.
class NoteEditor : public QWidget
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 460;

    struct Context
    {
        QStringList chartChoices {};
        // What a chart choice shows: a test's name for its code too. The
        // choice itself without one.
        std::function<QString(const QString &)> chartLabel {};
        // The tag choices of the moment: they grow as custom tags are added.
        std::function<QStringList()> tagOptions {};
        // Stores a custom tag the user typed.
        std::function<void(const QString &)> persistCustomTag {};
        QDate today {};
    };

    NoteEditor(NoteEditorState state, Context context, bool isNew, QWidget *parent = nullptr);

    // The state with the texts as typed.
    NoteEditorState state() const;

    QPlainTextEdit *bodyEdit() const { return _body; }
    QLineEdit *customTagEdit() const { return _customTag; }
    ChartLinkPicker *picker() const { return _picker; }

private:
    void _chooseKind(const QString &kind);
    void _pickStart();
    void _pickEnd();
    void _addCustomTag();
    void _refreshDates();
    void _refreshTags();
    void _refreshCharts();

    NoteEditorState _state;
    Context _context;
    QPlainTextEdit *_body;
    TextField *_title;
    QButtonGroup *_kinds;
    QWidget *_dateRow;
    LumenaryButton *_startTile;
    LumenaryButton *_endTile;
    TextLabel *_dateHint;
    QWidget *_tagBox;
    FlowLayout *_tagFlow;
    QLineEdit *_customTag;
    SwitchRow *_allCharts;
    TextLabel *_chartsLine;
    ChartLinkPicker *_picker;
    SwitchRow *_doctor;
};

} // namespace corvane
