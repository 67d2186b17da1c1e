#pragma once

#include "data/drug_index.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLineEdit;

namespace corvane {

class TextField;
class TextLabel;

// The hits of the medicine-name library for what is typed, as rows.
class DrugSuggestionModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // The line under the name: the kind's label, and for a brand hit its generic name.
    static constexpr int DetailRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    void setSuggestions(const QList<DrugSuggestion> &suggestions);
    const QList<DrugSuggestion> &suggestions() const { return _suggestions; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<DrugSuggestion> _suggestions;
};

// The text field for a medicine's name. While the user types it offers
// names from the offline medicine-name library in a list floating under the
// field; a "Salt"/"Brand" switch above it chooses whether generic or brand
// names are searched, and a preferred kind ranks that kind's names first.
// It writes nothing: the caller reads the text and hears of the choice.
class DrugNameField : public QWidget
{
    Q_OBJECT

public:
    DrugNameField(const QString &label, const QString &hint, const QString &help, bool autofocus,
                  QWidget *parent = nullptr, DrugIndex *index = nullptr);
    ~DrugNameField() override;

    QString text() const;
    void setText(const QString &text);
    void setError(const QString &message);
    QString error() const;
    TextField *textField() const { return _field; }
    QLineEdit *lineEdit() const;

    // The preferred kind; a change searches again for the text already typed
    // and closes the list, since the user is no longer typing.
    void setKind(const std::optional<QString> &kind);
    std::optional<QString> kind() const { return _kind; }
    bool preferBrand() const { return _preferBrand; }
    // Same as choosing "Salt" (false) or "Brand" (true).
    void setPreferBrand(bool preferBrand);

    // The list of suggestions and whether it shows.
    QListView *suggestionView() const { return _list; }
    const QList<DrugSuggestion> &suggestions() const { return _model.suggestions(); }
    bool suggestionsShown() const;
    // Puts the suggestion's name in the field, as a tap on its row does.
    void choose(const DrugSuggestion &suggestion);

Q_SIGNALS:
    void selected(const DrugSuggestion &suggestion);
    // Enter in the field, with the text as it stood when Enter was pressed.
    void submitted(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Refreshes the suggestions; the list shows only while the user is typing.
    void _search();
    void _onEdited();
    void _placeList();
    void _hideList();
    void _moveHighlight(int step);

    DrugIndex *_index;
    std::optional<QString> _kind;
    bool _preferBrand = false;
    bool _autofocus;
    // Set by an edit of the user in the focused field; any other change of
    // text or focus, or a choice, clears it.
    bool _typing = false;
    TextField *_field;
    TextLabel *_help;
    QAbstractButton *_salt;
    QAbstractButton *_brand;
    DrugSuggestionModel _model;
    // Floats over the navigator, above whatever the field sits in.
    QPointer<QListView> _list;
};

} // namespace corvane
