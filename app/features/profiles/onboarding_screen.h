#pragma once

#include "features/shell/placeholder_page.h"

namespace corvane {

class LocalStore;

// Placeholder until the first-profile form lands: it emits done() once the
// first profile has been created.
class OnboardingScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    explicit OnboardingScreen(LocalStore &store, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Welcome to Corvane"), parent)
    { }

Q_SIGNALS:
    void done();
};

} // namespace corvane
