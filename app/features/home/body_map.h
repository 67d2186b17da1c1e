#pragma once

#include "data/catalog_queries.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace corvane {

// The standing figure on the home page: one group of shapes per body system
// at its place, filled by the system's flag, with a soft halo behind a
// system that needs attention. Drawn from an SVG document built as text.
class BodyMapView : public QWidget
{
    Q_OBJECT

public:
    // The regions with shapes, in drawing order.
    static const QStringList &regionCodes();

    BodyMapView(const OrganFlags &flags, double width, double height, const std::optional<QString> &sex,
                QWidget *parent = nullptr);

    void setFlags(const OrganFlags &flags);
    void setSex(const std::optional<QString> &sex);

    // The document for the current flags and sex.
    QString buildSvg() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _active(const QString &code) const;
    QString _tone(const QString &code) const;
    bool _attention(const QString &code) const;
    QString _halo(const QString &code) const;
    QString _haloFill(const QString &code) const;
    bool _isMale() const;
    QString _region(const QString &code) const;

    OrganFlags _flags;
    double _width;
    double _height;
    std::optional<QString> _sex;
    // The last rendering, rebuilt when the document or the size changes.
    mutable QString _cachedSvg;
    mutable QPixmap _cache;
};

} // namespace corvane
