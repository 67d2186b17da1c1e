#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class ReportReviewScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    ReportReviewScreen(LocalStore &store, std::function<void()> onSaved, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Review PDF"), parent)
    { }
};

} // namespace corvane
