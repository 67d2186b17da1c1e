#pragma once

#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace corvane {

class FlowLayout;

// The choosing rules of the chart-link picker, apart from its widgets.
namespace chart_link_picker {

using LabelFor = std::function<QString(const QString &)>;

inline constexpr int maxSuggestions = 12;

// The first twelve choices not chosen yet, in their order; with a query
// (trimmed, any letter case) only those whose text or label contains it.
QStringList suggestions(const QStringList &allCodes, const QStringList &selected, const QString &query,
                        const LabelFor &labelFor);
// The first choice not chosen yet whose text or label is the query in any
// letter case; none for a blank query.
std::optional<QString> exactMatch(const QStringList &allCodes, const QStringList &selected, const QString &query,
                                  const LabelFor &labelFor);

} // namespace chart_link_picker

// Picks the charts a note or habit is pinned on: the chosen ones as
// removable chips, then a search field with up to twelve suggestions under
// it. It never changes the selection itself: every change goes to onChanged
// as a new list, and the owner hands the new selection back with
// setSelected() for it to show.
class ChartLinkPicker : public QWidget
{
    Q_OBJECT

public:
    using OnChanged = std::function<void(const QStringList &)>;

    static constexpr int listMaxWidth = 400;
    static constexpr int listMaxHeight = 220;

    ChartLinkPicker(QStringList allCodes, QStringList selected, OnChanged onChanged,
                    chart_link_picker::LabelFor labelFor, const QString &hintText, QWidget *parent = nullptr);
    ~ChartLinkPicker() override;

    const QStringList &selected() const { return _selected; }
    // A changed selection starts the field afresh, empty.
    void setSelected(const QStringList &selected);

    QLineEdit *searchField() const { return _field; }
    QListWidget *suggestionList() const { return _list; }
    // What the list offers now, by choice.
    QStringList offered() const { return _offered; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void _buildChips();
    void _refreshSuggestions();
    void _updateListVisibility();
    void _placeList();
    void _add(const QString &code);
    void _remove(const QString &code);
    void _submit();

    QStringList _allCodes;
    QStringList _selected;
    OnChanged _onChanged;
    chart_link_picker::LabelFor _labelFor;
    QStringList _offered;
    QWidget *_chips;
    FlowLayout *_chipFlow;
    QLineEdit *_field;
    QPointer<QListWidget> _list;
};

} // namespace corvane
