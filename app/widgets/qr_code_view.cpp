/*
 * Encodes the text once, on construction, into a row-by-row grid of dark flags, which each paint
 * scales to the fixed side. A failed encoding leaves the grid empty and only the white ground is
 * painted.
 */
#include "widgets/qr_code_view.h"

#include <QPainter>

#include <qrencode.h>

namespace corvane {

namespace {

constexpr int kMargin = 10;

} // namespace

QrCodeView::QrCodeView(const QString &text, int side, QWidget *parent)
    : QWidget(parent)
    , _text(text)
    , _side(side)
{
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("QR code"));
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the size; a null result leaves _width at 0.
    if (QRcode *code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1)) {
        _width = code->width;
        _modules.resize(size_t(_width) * size_t(_width));
        // Only the lowest bit of a module's byte is its colour.
        for (size_t i = 0; i < _modules.size(); ++i)
            _modules[i] = (code->data[i] & 1) != 0;
        QRcode_free(code);
    }
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A QR code is read as dark on light whatever the theme.
    painter.fillRect(rect(), Qt::white);
    if (_width == 0)
        return;
    // A side of 220 with 25 modules gives cells of 200 / 25 = 8.
    const qreal cell = qreal(_side - 2 * kMargin) / _width;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < _width; ++y) {
        for (int x = 0; x < _width; ++x) {
            if (isDark(x, y))
                painter.drawRect(QRectF(kMargin + x * cell, kMargin + y * cell, cell + 0.01, cell + 0.01));
        }
    }
}

} // namespace corvane
