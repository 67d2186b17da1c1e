#pragma once

#include <QProxyStyle>

namespace corvane {

// The application's QStyle: Fusion underneath, with the few hints that the
// style sheet cannot express, and the check box drawn from the theme's
// tokens like the kit's switch (teal when on, light and dark alike).
class LumenaryStyle : public QProxyStyle
{
    Q_OBJECT

public:
    LumenaryStyle();

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    static constexpr int tooltipDelayMs = 400;
};

} // namespace corvane
