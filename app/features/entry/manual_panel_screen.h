#pragma once

#include "data/models.h"
#include "data/panel_catalog.h"
#include "widgets/clinical_attachments.h"
#include "widgets/ref_range_edit_state.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace corvane {

class Chip;
class FilePicker;
class LocalStore;
class LumenaryButton;
class MasonryLayout;
class SearchSheet;
class SelectableCard;
class TextLabel;
struct LabTextCatalog;

// One test being entered: the value as typed and the lab's printed range.
struct ManualEntry
{
    ParamDef param {};
    // The unit the value is stored with.
    QString unit {};
    QString value {};
    RefRangeEditState range {};
    // The edited report holds a value of the test.
    bool stored = false;
    // Why the value needs a second look (one the test cannot take).
    std::optional<QString> warning {};
    // The value kept as typed despite its warning; a stored value was kept.
    std::optional<QString> keptAsTyped {};

    // A value with a warning that was not chosen to be kept: it is not saved.
    bool isHeldBack() const;
};

// Typing a lab report by hand: a whole panel, or one test, each value with
// the range the lab printed. With a report it edits that report's values in
// its panel; its route then closes with true after a save.
class ManualPanelScreen : public QWidget
{
    Q_OBJECT

public:
    // `initialTestCode` opens one-test mode on that test (new reports only).
    ManualPanelScreen(LocalStore &store, std::function<void()> onSaved,
                      std::optional<ReportRecord> editReport = std::nullopt,
                      std::optional<QString> initialTestCode = std::nullopt, QWidget *parent = nullptr);
    ~ManualPanelScreen() override;

    const std::optional<ReportRecord> &editReport() const { return _editReport; }
    bool isEditing() const { return _editReport.has_value(); }

    // Where attachments are picked from (Qt's file dialog by default).
    void setFilePicker(std::unique_ptr<FilePicker> picker);

    void setSingleMode(bool single);
    void bindPanel(const PanelDef &panel);
    void bindTest(const ParamDef &test);
    void openPanelPicker();
    void openTestPicker();
    void pickCollectedDate();
    void attachFiles();
    void openImport();
    void save(bool continueAfter = false);

    // State the tests look at.
    const QList<PanelDef> &panels() const { return _panels; }
    const std::optional<PanelDef> &panel() const { return _panel; }
    const std::optional<ParamDef> &singleParam() const { return _singleParam; }
    bool isSingleMode() const { return _singleMode; }
    bool isSaving() const { return _saving; }
    QDateTime collectedAt() const { return _collectedAt; }
    const QList<PendingClinicalFile> &pendingFiles() const { return _pendingFiles; }
    QList<ManualEntry *> entries() const;
    // The card of each entry, in entry order.
    QList<QWidget *> cards() const { return _cards; }
    MasonryLayout *grid() const { return _grid; }
    LumenaryButton *saveButton() const { return _saveButton; }
    LumenaryButton *continueButton() const { return _continueButton; }
    LumenaryButton *saveChangesButton() const { return _saveChangesButton; }
    SelectableCard *panelRow() const { return _panelRow; }
    SelectableCard *testRow() const { return _testRow; }

Q_SIGNALS:
    // The screen is done; its route closes with it.
    void closed();

private:
    void _load(const std::optional<QString> &initialTestCode);
    void _bindReport();
    void _bind(const QList<ParamDef> &params, const QList<ObservationRecord> &stored);
    void _fillCatalogueDefaults();
    std::optional<QString> _warningFor(const ManualEntry &entry);
    QList<ManualObservationInput> _inputs() const;
    void _afterSave(bool continueAfter);
    void _rebuildGrid();
    void _rebuildFiles();
    void _refresh();
    void _close(const QVariant &result);
    QWidget *_buildHeader();
    QWidget *_buildNewReportFooter();
    int _parameterCount();

    LocalStore &_store;
    const std::function<void()> _onSaved;
    const std::optional<ReportRecord> _editReport;
    std::unique_ptr<FilePicker> _picker;

    QList<PanelDef> _panels = builtInPanels();
    std::optional<PanelDef> _panel;
    bool _singleMode = false;
    std::optional<ParamDef> _singleParam;
    std::vector<std::unique_ptr<ManualEntry>> _entries;
    QDateTime _collectedAt;
    QList<PendingClinicalFile> _pendingFiles;
    bool _saving = false;
    // The catalogue's physical limits, read at the first value checked.
    std::unique_ptr<const LabTextCatalog> _limits;
    bool _limitsTried = false;

    TextLabel *_dateValue = nullptr;
    Chip *_panelChip = nullptr;
    Chip *_testChip = nullptr;
    SelectableCard *_panelRow = nullptr;
    TextLabel *_panelDetail = nullptr;
    SelectableCard *_testRow = nullptr;
    TextLabel *_testDetail = nullptr;
    TextLabel *_emptyHint = nullptr;
    QWidget *_gridHost = nullptr;
    MasonryLayout *_grid = nullptr;
    QList<QWidget *> _cards;
    QVBoxLayout *_fileRows = nullptr;
    LumenaryButton *_attachButton = nullptr;
    LumenaryButton *_saveButton = nullptr;
    LumenaryButton *_continueButton = nullptr;
    LumenaryButton *_saveChangesButton = nullptr;
};

} // namespace corvane
