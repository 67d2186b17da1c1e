#pragma once

#include "data/note_record.h"
#include "features/notes/notes_logic.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class LocalStore;
class MenuPill;
class NotesListModel;
class Preferences;

// The active profile's notes: the when and tag filter pills over the list
// of notes grouped by year, narrowed by the shell's search field, beside
// the selected note. The page does not listen to the store: it loads when
// it is shown (or asked while shown) and after its own writes.
class NotesScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int listWidth = 440;

    NotesScreen(LocalStore &store, Preferences &preferences, std::function<void()> onChanged, bool desktop,
                std::function<void(const QString &)> onOpenChart, QLineEdit *searchController,
                QWidget *parent = nullptr);
    ~NotesScreen() override;

    // Loads the notes now while the page is shown; a hidden page loads when
    // it is next shown. A quiet load reports no failure on screen.
    void load(bool quiet = false);
    // The shell's rebuild: another profile's notes are loaded.
    void rebuild();
    // The note editor, for a new note or the given one. The actions take
    // their note by value: the pane that asked may be rebuilt while their
    // dialog is open.
    void add(std::optional<NoteRecord> existing = std::nullopt);
    void promptLinkCharts(NoteRecord note);
    void setDoctor(NoteRecord note, bool value);
    void confirmDelete(NoteRecord note);

    const QList<NoteRecord> &notes() const { return _notes; }
    const std::optional<QString> &selectedId() const { return _selectedId; }
    const std::optional<QString> &loadedProfileId() const { return _loadedProfileId; }
    bool isLoading() const { return _loading; }
    NotesFilter filter() const { return _filter; }
    void setFilter(NotesFilter filter);
    const std::optional<QString> &tagFilter() const { return _tagFilter; }
    void setTagFilter(const std::optional<QString> &tag);
    const QStringList &customTags() const { return _customTags; }
    void select(const QString &id);

    MenuPill *whenPill() const { return _whenPill; }
    MenuPill *tagPill() const { return _tagPill; }
    QListView *listView() const { return _list; }
    NotesListModel *listModel() const { return _model; }
    // What the list pane shows: the list, or the text of its empty state.
    QWidget *listPane() const;
    // The detail pane's view: the note, the hint, or nothing.
    QWidget *detail() const { return _detail; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::optional<QString> _profileId() const;
    std::optional<NoteRecord> _selected() const;
    void _load(bool quiet);
    void _loadCustomTags();
    // Adds a custom tag; a failed preference write is logged and the tag kept for this run.
    void _persistCustomTag(const QString &tag);
    void _render();
    void _renderPills();
    void _renderList(const QList<NoteRecord> &passing);
    void _renderDetail(const QList<NoteRecord> &passing);
    QString _chartLabel(const QString &link) const;
    // Runs a write; a failure is logged and shown with the lead-in.
    bool _write(const QString &leadIn, const std::function<void()> &write);
    void _afterWrite(bool quiet);

    LocalStore &_store;
    Preferences &_preferences;
    std::function<void()> _onChanged;
    std::function<void(const QString &)> _onOpenChart;
    QPointer<QLineEdit> _search;

    QList<NoteRecord> _notes;
    std::optional<QString> _selectedId;
    std::optional<QString> _loadedProfileId;
    bool _loading = true;
    quint64 _loadGeneration = 0;
    bool _stale = true;
    NotesFilter _filter = NotesFilter::all;
    std::optional<QString> _tagFilter;
    QStringList _customTags;

    QStackedWidget *_stack;
    MenuPill *_whenPill;
    MenuPill *_tagPill;
    QStackedWidget *_listStack;
    QWidget *_emptyState;
    QLabel *_noMatch;
    QListView *_list;
    NotesListModel *_model;
    QVBoxLayout *_detailColumn;
    QPointer<QWidget> _detail;
    // What the detail pane shows now, so that it is built again only when that changes.
    std::optional<NoteRecord> _detailNote;
    QString _detailEdited;
    bool _detailHint = false;
};

} // namespace corvane
