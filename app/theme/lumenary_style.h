#pragma once

#include <QProxyStyle>

namespace corvane {

// The application's QStyle: Fusion underneath, with the few hints that the
// style sheet cannot express.
class LumenaryStyle : public QProxyStyle
{
    Q_OBJECT

public:
    LumenaryStyle();

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

    static constexpr int tooltipDelayMs = 400;
};

} // namespace corvane
