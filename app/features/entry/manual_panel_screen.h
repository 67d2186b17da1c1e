#pragma once

#include "data/models.h"
#include "features/shell/placeholder_page.h"

#include <functional>
#include <optional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands. With a report it edits that
// report's values; its route closes with true after a save.
class ManualPanelScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    ManualPanelScreen(LocalStore &store, std::function<void()> onSaved,
                      std::optional<ReportRecord> editReport = std::nullopt, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Manual entry"), parent)
        , _editReport(std::move(editReport))
    { }

    const std::optional<ReportRecord> &editReport() const { return _editReport; }

private:
    std::optional<ReportRecord> _editReport;
};

} // namespace corvane
