#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class ImportTextScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    ImportTextScreen(LocalStore &store, std::function<void()> onSaved, bool autoPickImage,
                     QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Import text"), parent)
        , autoPickImage(autoPickImage)
    { }

    const bool autoPickImage;
};

} // namespace corvane
