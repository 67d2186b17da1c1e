#pragma once

#include <QWidget>

namespace corvane {

// The product name and tagline shown on the privacy cover and the lock
// screen; no taller than its content.
class PrivacyBrand : public QWidget
{
    Q_OBJECT

public:
    explicit PrivacyBrand(QWidget *parent = nullptr);
};

} // namespace corvane
