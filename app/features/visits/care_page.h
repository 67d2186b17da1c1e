#pragma once

#include "theme/lumenary_colors.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class TextLabel;

// The frame of the two-pane care pages (visits, reminders, doctors): a
// progress indicator until the first load is applied, then a list column
// 400 wide and, 20 to its right, a bordered detail pane or a centred hint.
// A page loads when it is shown; a rebuild of the shell while it is hidden
// only marks it stale.
class CarePage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int listWidth = 400;
    static constexpr int paneGap = 20;

    explicit CarePage(const QString &accessibleName, QWidget *parent = nullptr);

    // What the shell runs on each of its rebuilds.
    void rebuild();
    // Reads the page's data again now.
    virtual void load() = 0;

    bool isLoading() const { return _loading; }
    bool isStale() const { return _stale; }
    // The view in the detail pane; null while the hint shows.
    QWidget *detail() const { return _detail; }
    QString hint() const;

protected:
    void showEvent(QShowEvent *event) override;

    // The list column, below nothing yet.
    QVBoxLayout *listColumn() const { return _listColumn; }
    // Adds the muted intro, the list and, in the list's place when empty, the
    // empty text to the list column.
    void addList(TextLabel *intro, QWidget *list, TextLabel *empty, Qt::Alignment emptyAlignment);
    // Leaves the progress indicator for the panes; once only.
    void setLoaded();
    // Puts the view into the bordered pane (taking ownership), replacing the
    // one before; or shows the hint when the view is null.
    void setDetail(QWidget *detail, const QString &hint = QString());
    // Starts a load and returns its number; a result is applied only while
    // the number is still the newest.
    int startLoad();
    bool isNewest(int load) const { return load == _loadGeneration; }
    // Reports a failed read; a first load still leaves the progress indicator.
    void loadFailed(int load, const QString &leadIn, const std::exception &error);
    // Shows what the page holds now.
    virtual void renderPage() = 0;
    // What a pane runs after a change: the shell's refresh, then this page's load.
    std::function<void()> refreshThenLoad(const std::function<void()> &onChanged);

private:
    QStackedWidget *_stack;
    QVBoxLayout *_listColumn;
    QWidget *_pane;
    QVBoxLayout *_paneLayout;
    TextLabel *_hint;
    QPointer<QWidget> _detail;
    bool _loading = true;
    bool _stale = true;
    int _loadGeneration = 0;
};

// The parts of the care pages' panes and forms: a small wrapped line, muted
// unless toned; a bold small heading; and the padded column of a pane that
// scrolls as a whole.
TextLabel *careSmallText(const QString &text, LumenaryColors::Token tone = LumenaryColors::Token::InkSubtle);
TextLabel *careHeading(const QString &text);
QVBoxLayout *scrollingPaneColumn(QWidget *pane);

} // namespace corvane
