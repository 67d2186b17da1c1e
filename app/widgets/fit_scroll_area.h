#pragma once

#include "widgets/page_scroll_area.h"

namespace corvane {

// A column that asks for the whole height of its content, so a dialog or
// sheet grows to fit it (also when the content grows later) and scrolls
// only when the window is too short.
class FitScrollArea : public ColumnScrollArea
{
    Q_OBJECT

public:
    explicit FitScrollArea(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // Wrapped text inside asks for more height in a narrower area.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace corvane
