#pragma once

#include "widgets/navigator.h"

#include <QList>
#include <QString>

class QAbstractButton;
class QProgressBar;
class QVBoxLayout;

namespace corvane {

class SearchField;
class TextLabel;

// A bottom sheet for finding one item: a search field that has the focus, a
// line under it, a thin progress line while a search runs, and the results
// as rows of a title and a subtitle, or a message in their place. Its result
// is the index of the chosen row. The owner fills the rows as the text changes.
class SearchSheet : public Route
{
    Q_OBJECT

public:
    struct Row
    {
        QString title;
        QString subtitle;
    };

    // The sheet takes `heightFraction` of the window's height.
    SearchSheet(const QString &fieldLabel, const QString &caption, double heightFraction);

    SearchField *searchField() const { return _search; }
    void setRows(const QList<Row> &rows);
    // Shown in place of the rows; an empty message shows the rows.
    void setMessage(const QString &message);
    void setSearching(bool searching);
    bool isSearching() const;
    QList<QAbstractButton *> rows() const { return _rows; }
    QString message() const;

Q_SIGNALS:
    void queryChanged(const QString &text);

protected:
    QRect panelGeometry() const override;
    void showEvent(QShowEvent *event) override;

private:
    double _heightFraction;
    SearchField *_search;
    QProgressBar *_progress;
    TextLabel *_message;
    QWidget *_list;
    QVBoxLayout *_rowLayout;
    QList<QAbstractButton *> _rows;
};

} // namespace corvane
