#pragma once

#include <QLineEdit>

namespace corvane {

// A single-line search box: a rounded chip-coloured field with a search icon
// at its start. The placeholder is also its accessible name.
class SearchField : public QLineEdit
{
    Q_OBJECT

public:
    explicit SearchField(const QString &placeholder, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace corvane
