#pragma once

#include "data/care_records.h"
#include "data/models.h"
#include "platform/file_services.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace corvane {

class LocalStore;
class Route;

// One laboratory report: its title and date, three tiles (values, flagged
// values, the visit nearest to it), its table of values, and the actions
// on it (the original file, editing the values, deleting). Values are read
// from the store whenever the view is rebuilt; its files and linked visit
// only when it loads. Every change the view makes to the store is followed
// by onChanged.
class ReportDetailView : public QWidget
{
    Q_OBJECT

public:
    const ReportRecord &report() const { return _report; }
    const QList<AttachmentRecord> &attachments() const { return _attachments; }
    const std::optional<VisitRecord> &linkedVisit() const { return _linkedVisit; }

    // Reads the values again and shows them.
    void rebuild();

protected:
    enum class Form { Pane, Screen };

    ReportDetailView(LocalStore &store, const ReportRecord &report, std::function<void()> onChanged,
                     Form form, FileServices files, QWidget *parent);

    void _setReport(const ReportRecord &report);
    // Reads the files and the linked visit, then rebuilds.
    void _load();

    LocalStore &_store;
    std::function<void()> _onChanged;
    FileServices _files;

private:
    QWidget *_buildContent();
    QWidget *_actions();
    QWidget *_filesMessage();
    void _openOriginal();
    void _attachOriginal();
    void _editValues();
    void _openFullReport();
    void _confirmDelete();

    Form _form;
    ReportRecord _report;
    QList<AttachmentRecord> _attachments;
    // Listing the files failed at the last load.
    bool _filesUnreadable = false;
    std::optional<VisitRecord> _linkedVisit;
    QVBoxLayout *_column;
    QPointer<QWidget> _content;
};

// The report beside the records list, on a card.
class ReportDetailPane : public ReportDetailView
{
    Q_OBJECT

public:
    ReportDetailPane(LocalStore &store, const ReportRecord &report, std::function<void()> onChanged,
                     FileServices files = FileServices::system(), QWidget *parent = nullptr);

    // The records page hands the pane its report again on every rebuild;
    // another report loads its files and visit afresh.
    void setReport(const ReportRecord &report);
};

// The report as a page of its own. It keeps the record it was opened with.
class ReportDetailScreen : public ReportDetailView
{
    Q_OBJECT

public:
    ReportDetailScreen(LocalStore &store, const ReportRecord &report, std::function<void()> onChanged,
                       FileServices files = FileServices::system(), QWidget *parent = nullptr);

    // Pushes the screen as a page titled with the report.
    static Route *open(QWidget *context, LocalStore &store, const ReportRecord &report,
                       std::function<void()> onChanged, FileServices files = FileServices::system());
};

} // namespace corvane
