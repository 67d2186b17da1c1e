#pragma once

#include "data/care_records.h"
#include "data/models.h"
#include "features/records/records_filter.h"
#include "features/visits/care_services.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace corvane {

class LocalStore;
class SelectableCard;
class TextLabel;

// The records of the active profile: a list of its reports by month, its
// visits, its documents or its reports by day. Beside it, what belongs to
// that list: the selected report, the selected visit, the merged report of
// the selected day, or for documents (which open in their own application)
// a hint. The page does not listen to the store: it reads the store's lists
// afresh whenever it is rebuilt.
class RecordsScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int listWidth = 440;
    // In a narrow window the list gives way, down to this, so that the
    // detail keeps room for its actions, tiles and value columns.
    static constexpr int narrowListWidth = 300;
    static constexpr int detailMinWidth = 460;

    RecordsScreen(LocalStore &store, bool desktop, const CareServices &services = CareServices::system(),
                  QWidget *parent = nullptr);
    ~RecordsScreen() override;

    // What the shell runs on each of its rebuilds: visits and documents are
    // loaded again and the page shows the store's lists.
    void rebuild();

    RecordsFilter filter() const { return _filter; }
    // As chosen from the filter menu.
    void setFilter(RecordsFilter filter);

    const std::optional<QString> &selectedReportId() const { return _selectedReportId; }
    const std::optional<QString> &selectedDay() const { return _selectedDay; }
    const std::optional<QString> &selectedVisitId() const { return _selectedVisitId; }
    const QList<VisitRecord> &visits() const { return _visits; }
    const QList<AttachmentRecord> &documents() const { return _documents; }

    RecordsFilterPill *filterPill() const { return _pill; }
    // The list's content and the detail area's view (a report, visit or day
    // pane, or the hint when there is nothing to show).
    QWidget *listContent() const;
    QWidget *detail() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _loadExtras();
    void _render();
    void _renderList(const QList<ReportRecord> &reports);
    void _renderDetail(const QList<ReportRecord> &reports, const std::optional<QString> &reportId);
    void _renderVisitDetail();
    // A pane that scrolls itself fills the area; any other scrolls in it.
    void _showDetail(QWidget *detail, bool scrollsItself = false);
    void _hintDetail(const QString &text);
    void _select(const std::optional<QString> &reportId);
    void _selectDay(const QString &dayKey);
    void _selectVisit(const QString &visitId);
    SelectableCard *_card(const QString &key, const QString &title);
    // The list's row of the item (its key, then the texts it shows).
    void _makeRow(const QString &key, const QStringList &texts, int row, QVBoxLayout *column);
    bool _isSelected(const QString &key) const;

    LocalStore &_store;
    CareServices _services;
    RecordsFilter _filter = RecordsFilter::all;
    std::optional<QString> _selectedReportId;
    std::optional<QString> _selectedDay;
    std::optional<QString> _selectedVisitId;
    QList<VisitRecord> _visits;
    QList<AttachmentRecord> _documents;
    bool _extrasFailed = false; // the last load of visits and documents failed

    RecordsFilterPill *_pill;
    QWidget *_listColumn;
    QScrollArea *_listScroll;
    // What the list shows, item by item; the list is built again only when
    // this changes, so that a selection keeps the cards and their focus.
    // Its rows are made as they scroll into view; the cards made so far:
    QStringList _listSignature;
    QHash<QString, QPointer<SelectableCard>> _cards;
    TextLabel *_hint;
    QVBoxLayout *_detailArea;
    QScrollArea *_detailScroll;
    QVBoxLayout *_detailColumn;
    QPointer<QWidget> _detail;
};

} // namespace corvane
