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
    // How many times the figure was drawn into its cache.
    int renderCount() const { return _renders; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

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
    void _documentChanged();

    // The document for the current flags and sex, built when either changes.
    QString _svg;
    // The last rendering, rebuilt when the document or the size changes.
    QString _cachedSvg;
    QPixmap _cache;
    int _renders = 0;
};

} // namespace corvane
