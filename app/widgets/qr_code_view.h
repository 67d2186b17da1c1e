#pragma once

#include <QWidget>

#include <vector>

namespace corvane {

// A QR code of a text: dark modules on white with a white margin, error
// correction L, the smallest version that fits, drawn to the widget's size.
class QrCodeView : public QWidget
{
    Q_OBJECT

public:
    QrCodeView(const QString &text, int side, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    // Modules per side; 0 when the text could not be encoded.
    int moduleCount() const { return _width; }
    bool isDark(int x, int y) const { return _modules[size_t(y) * size_t(_width) + size_t(x)]; }

    QSize sizeHint() const override { return { _side, _side }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    int _side;
    int _width = 0;
    std::vector<bool> _modules;
};

} // namespace corvane
