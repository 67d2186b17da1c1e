/*
 * Turns a set of flagged body regions into a small human figure and shows it as a fixed-size
 * widget. The drawing is first composed as SVG text from the flags, the sex and the current theme
 * colours, and that text doubles as the key for change detection. Setters and palette changes
 * rebuild the text and ask for a repaint only when it differs. Painting then rasterises it into a
 * pixmap, which is reused until the text or the pixel size changes. Coordinates throughout live in
 * a 180 by 300 space that the mirror transform, the SVG header and the paint scaling must agree
 * on.
 */
#include "features/home/body_map.h"

#include "theme/lumenary_marks.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace corvane {

namespace {

// Gives a mark's colour as upper-case "#RRGGBB", the form SVG attributes accept. The alpha channel
// is dropped, so translucency has to come from a separate opacity attribute.
QString markName(LumenaryMarks::Mark mark)
{
    return LumenaryMarks::color(mark).name(QColor::HexRgb).toUpper();
}

QString silhouette()
{
    return markName(LumenaryMarks::Mark::BodySilhouette);
}

// Takes the colour as a function rather than a value, so it is looked up on each build and a
// rebuilt figure picks up the colours then in force.
QString tokenName(QColor (*token)())
{
    return token().name(QColor::HexRgb).toUpper();
}

// Reflects about the centre line x = 90: x becomes 180 - x, so 96 lands on 84, while y is
// unchanged. The 180 is the drawing's width and has to change along with it.
const QString kMirror = QStringLiteral("matrix(-1 0 0 1 180 0)");

// The right half of the figure in the image (the person's left), from the
// neck at the centre line round the arm and down the leg to the crotch.
const QString kHalfOutlineTail = QStringLiteral(
    "C96 46 98 50 104 53 C114 56 126 58 131 64 C136 72 138 96 141 118 C143 136 147 156 149 172 "
    "C149.6 182 146 188 142 186 C139 184 139 176 138 170 C135 152 131 130 128 110 "
    "C126 130 124 150 125 176 C125 196 122 222 119 246 C117 262 117 276 119 288 "
    "C120 294 116 296 110 296 L100 296 C97 294 98 286 98 276 C98 256 96 224 94 200 C93 194 92 192 91 192");

// The extra text follows the closing quote of the fill directly, so it must start with a space;
// the other shape helpers expect the same. Nothing is escaped, so arguments must already be valid
// attribute text. Substitution happens in one pass, so a percent sign inside an argument is not
// expanded again.
QString path(const QString &d, const QString &fill, const QString &extra = {})
{
    return QStringLiteral("<path d=\"%1\" fill=\"%2\"%3/>").arg(d, fill, extra);
}

QString strokePath(const QString &d, const QString &color, const QString &width, const QString &extra = {})
{
    return QStringLiteral("<path d=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\"%4/>")
        .arg(d, color, width, extra);
}

// Coordinates are passed as text and reach the markup exactly as written, so equal input gives
// equal SVG text, which the change check relies on.
QString ellipse(const QString &cx, const QString &cy, const QString &rx, const QString &ry, const QString &fill,
                const QString &extra = {})
{
    return QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" fill=\"%5\"%6/>")
        .arg(cx, cy, rx, ry, fill, extra);
}

QString circle(const QString &cx, const QString &cy, const QString &r, const QString &fill, const QString &extra = {})
{
    return QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"%5/>").arg(cx, cy, r, fill, extra);
}

QString roundedRect(const QString &x, const QString &y, const QString &w, const QString &h, const QString &rx,
                    const QString &fill, const QString &extra = {})
{
    return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"%7/>")
        .arg(x, y, w, h, rx, fill, extra);
}

// Angle in degrees about the given point; in SVG's downward y axis a positive angle turns
// clockwise. The leading space lets it be chained after another attribute such as an opacity.
QString rotate(const QString &angle, const QString &cx, const QString &cy)
{
    return QStringLiteral(" transform=\"rotate(%1 %2 %3)\"").arg(angle, cx, cy);
}

QString opacity(const QString &value)
{
    return QStringLiteral(" opacity=\"%1\"").arg(value);
}

const QString kRound = QStringLiteral(" stroke-linecap=\"round\"");

} // namespace

// Serves both as the list of accepted codes and as the paint order: later entries are drawn over
// earlier ones, so the heart lies above the lungs. A code added here also needs a branch in
// _region, or it yields an empty group.
const QStringList &BodyMapView::regionCodes()
{
    static const QStringList codes {
        QStringLiteral("general"), QStringLiteral("lungs"),   QStringLiteral("bones"),       QStringLiteral("blood"),
        QStringLiteral("heart"),   QStringLiteral("liver"),   QStringLiteral("immune"),      QStringLiteral("pancreas"),
        QStringLiteral("kidney"),  QStringLiteral("adrenal"), QStringLiteral("thyroid"),     QStringLiteral("parathyroid"),
        QStringLiteral("pituitary"), QStringLiteral("prostate"), QStringLiteral("reproductive"),
    };
    return codes;
}

BodyMapView::BodyMapView(const OrganFlags &flags, double width, double height, const std::optional<QString> &sex,
                         QWidget *parent)
    : QWidget(parent)
    , _flags(flags)
    , _width(width)
    , _height(height)
    , _sex(sex)
{
    // Rounded up so that a fractional size is never cut short: 120.4 becomes 121. sizeHint rounds
    // the same way to stay in step.
    setFixedSize(int(std::ceil(width)), int(std::ceil(height)));
    setAccessibleName(QStringLiteral("Body map with tested areas highlighted"));
    // Needs the flags and the sex already stored. It is assigned directly, since there is no
    // earlier picture to compare with.
    _svg = buildSvg();
}

void BodyMapView::setFlags(const OrganFlags &flags)
{
    _flags = flags;
    _documentChanged();
}

// The sex affects only the prostate and reproductive regions, so with neither of them flagged the
// rebuilt text is identical and no repaint follows.
void BodyMapView::setSex(const std::optional<QString> &sex)
{
    _sex = sex;
    _documentChanged();
}

// Rebuilds the text from the present flags, sex and theme. The new text must be stored before
// update(), because painting reads it later, when the scheduled paint event arrives.
void BodyMapView::_documentChanged()
{
    // Every reload of the home page hands the flags again; only a change repaints.
    QString svg = buildSvg();
    if (svg == _svg)
        return;
    _svg = std::move(svg);
    update();
}

void BodyMapView::changeEvent(QEvent *event)
{
    // The figure is drawn in the theme's colours: a new theme draws it again.
    if (event->type() == QEvent::PaletteChange)
        _documentChanged();
    // The base class still receives every change event, including the palette change handled
    // above.
    QWidget::changeEvent(event);
}

QSize BodyMapView::sizeHint() const
{
    return { int(std::ceil(_width)), int(std::ceil(_height)) };
}

// A region counts as tested when its code is present in the flags, even if its flag is empty.
// Codes outside regionCodes are ignored.
bool BodyMapView::_active(const QString &code) const
{
    return _flags.contains(code) && regionCodes().contains(code);
}

// Picks the colour of a region's shape: the silhouette's own colour when untested, so it would
// blend into the body; the unrated colour when tested without a flag; otherwise by the flag.
// Critical values share the colour of their side, so criticalLow is blue just like low.
QString BodyMapView::_tone(const QString &code) const
{
    if (!_active(code))
        return silhouette();
    const std::optional<ObservationFlag> flag = _flags.value(code);
    if (!flag)
        return markName(LumenaryMarks::Mark::BodyUnrated);
    switch (*flag) {
    case ObservationFlag::normal:
        return tokenName(&LumenaryColors::teal);
    case ObservationFlag::low:
    case ObservationFlag::criticalLow:
        return tokenName(&LumenaryColors::blue);
    case ObservationFlag::high:
    case ObservationFlag::abnormal:
    case ObservationFlag::criticalHigh:
        // The high side and abnormal leave the switch for the orange below, which is also the
        // result for a flag value that no case lists.
        break;
    }
    return tokenName(&LumenaryColors::orange);
}

// True only for a tested region with a flag other than normal. A tested region without a flag gets
// its unrated colour but no halo.
bool BodyMapView::_attention(const QString &code) const
{
    if (!_active(code))
        return false;
    const std::optional<ObservationFlag> flag = _flags.value(code);
    return flag && *flag != ObservationFlag::normal;
}

// Opacity as attribute text. With "0" the halo stays in the markup but is invisible, so _region
// can emit the same shapes whatever the flag.
QString BodyMapView::_halo(const QString &code) const
{
    return _attention(code) ? QStringLiteral("0.16") : QStringLiteral("0");
}

// Blue for the low side, orange for everything else, including normal and absent flags, where the
// zero opacity from _halo hides it.
QString BodyMapView::_haloFill(const QString &code) const
{
    const std::optional<ObservationFlag> flag = _flags.contains(code) ? _flags.value(code) : std::nullopt;
    const bool lowSide = flag && (*flag == ObservationFlag::low || *flag == ObservationFlag::criticalLow);
    return tokenName(lowSide ? &LumenaryColors::blue : &LumenaryColors::orange);
}

// Chooses the anatomy to draw. Absent or blank text counts as male, and so does anything that
// neither starts with "f" nor equals "woman" after trimming and lower-casing: " Female " gives
// false, "unknown" gives true.
bool BodyMapView::_isMale() const
{
    const QString sex = _sex.value_or(QString()).trimmed().toLower();
    if (sex.isEmpty())
        return true;
    return !(sex.startsWith(QLatin1Char('f')) || sex == QLatin1String("woman"));
}

// Builds one region's SVG group. Where a halo is used it is added before the shape, because SVG
// paints in document order and the shape has to lie on top. The general, lungs, blood, adrenal and
// parathyroid regions have no halo and show their state by colour alone. An empty result means the
// region does not apply to this figure.
QString BodyMapView::_region(const QString &code) const
{
    const QString tone = _tone(code);
    const QString haloFill = _haloFill(code);
    const QString halo = opacity(_halo(code));
    QStringList parts;
    if (code == QLatin1String("general")) {
        // Read without a presence check, since buildSvg passes only tested codes. The outline is
        // solid for a normal flag and dashed for any other flag or none.
        const std::optional<ObservationFlag> flag = _flags.value(code);
        const bool solid = flag && *flag == ObservationFlag::normal;
        const QString dash = solid ? QString() : QStringLiteral(" stroke-dasharray=\"3 2.2\"");
        // Left open, without a closing Z, so that no line runs down the middle of the body where
        // the two halves meet.
        const QString outline = QStringLiteral("M96 40 ") + kHalfOutlineTail;
        // The head arc is open at the neck between x = 84 and 96, the points where the two half
        // outlines begin. Its radii, 16.8 by 19.8, are 0.8 larger than the silhouette's head. The
        // last short stroke joins the halves at the crotch, from 89 to 91, and is never dashed.
        parts << strokePath(QStringLiteral("M84 41.6 A16.8 19.8 0 1 1 96 41.6"), tone, QStringLiteral("1.1"), dash)
              << strokePath(outline, tone, QStringLiteral("1.1"), dash)
              << strokePath(outline, tone, QStringLiteral("1.1"), dash + QStringLiteral(" transform=\"%1\"").arg(kMirror))
              << strokePath(QStringLiteral("M89 192 L91 192"), tone, QStringLiteral("1.1"));
    } else if (code == QLatin1String("lungs")) {
        parts << path(QStringLiteral("M82 72 C76 71 70 80 68 92 C67 102 68 110 74 111 C80 111 84 106 84 98 L84 76 C84 73 83 72 82 72 Z"), tone)
              << path(QStringLiteral("M98 72 C104 71 110 80 112 92 C113 102 112 110 106 111 C100 111 96 106 96 98 L96 76 C96 73 97 72 98 72 Z"), tone);
    } else if (code == QLatin1String("bones")) {
        // Halo and bone share one rotation about the same point, so the halo's margin of 4 units
        // stays even on all sides: the halo starts at 67, 199 and the bone at 71, 203.
        const QString left = rotate(QStringLiteral("4"), QStringLiteral("73"), QStringLiteral("222"));
        const QString right = rotate(QStringLiteral("-4"), QStringLiteral("107"), QStringLiteral("222"));
        parts << roundedRect(QStringLiteral("67"), QStringLiteral("199"), QStringLiteral("13"), QStringLiteral("48"), QStringLiteral("6.5"), haloFill, halo + left)
              << roundedRect(QStringLiteral("100"), QStringLiteral("199"), QStringLiteral("13"), QStringLiteral("48"), QStringLiteral("6.5"), haloFill, halo + right)
              << roundedRect(QStringLiteral("71"), QStringLiteral("203"), QStringLiteral("5"), QStringLiteral("40"), QStringLiteral("2.5"), tone, left)
              << roundedRect(QStringLiteral("104"), QStringLiteral("203"), QStringLiteral("5"), QStringLiteral("40"), QStringLiteral("2.5"), tone, right)
              << roundedRect(QStringLiteral("130"), QStringLiteral("86"), QStringLiteral("4.4"), QStringLiteral("36"), QStringLiteral("2.2"), tone,
                             rotate(QStringLiteral("-7"), QStringLiteral("132"), QStringLiteral("104")))
              << roundedRect(QStringLiteral("45.6"), QStringLiteral("86"), QStringLiteral("4.4"), QStringLiteral("36"), QStringLiteral("2.2"), tone,
                             rotate(QStringLiteral("7"), QStringLiteral("48"), QStringLiteral("104")));
    } else if (code == QLatin1String("blood")) {
        parts << strokePath(QStringLiteral("M134.5 134 C137 148 138 160 140.5 176"), tone, QStringLiteral("2.2"), kRound)
              << strokePath(QStringLiteral("M45.5 134 C43 148 42 160 39.5 176"), tone, QStringLiteral("2.2"), kRound)
              << strokePath(QStringLiteral("M137 147 C139 150 140.5 153 141.5 156"), tone, QStringLiteral("1.4"), kRound)
              << strokePath(QStringLiteral("M43 147 C41 150 39.5 153 38.5 156"), tone, QStringLiteral("1.4"), kRound)
              << path(QStringLiteral("M135 124 C137 127.5 138.5 129.5 138.5 131 C138.5 132.9 136.9 134 135 134 C133.1 134 131.5 132.9 131.5 131 C131.5 129.5 133 127.5 135 124 Z"), tone);
    } else if (code == QLatin1String("heart")) {
        parts << circle(QStringLiteral("93"), QStringLiteral("95"), QStringLiteral("15"), haloFill, halo)
              << path(QStringLiteral("M93 90 C91 86 85 85 83.5 89.5 C82.5 94 87 99 93 104 C99 99 103 94 102.5 89.5 C101 85 95 86 93 90 Z"), tone);
    } else if (code == QLatin1String("liver")) {
        parts << ellipse(QStringLiteral("82"), QStringLiteral("112"), QStringLiteral("22"), QStringLiteral("12"), haloFill, halo)
              << path(QStringLiteral("M64 108 C70 104 86 104 99 106 C100.5 108 99 111 95 112 C86 115 76 119 69 118 C64 117 62.5 112 64 108 Z"), tone);
    } else if (code == QLatin1String("immune")) {
        parts << ellipse(QStringLiteral("114.6"), QStringLiteral("108.4"), QStringLiteral("7"), QStringLiteral("8"), haloFill, halo)
              << path(QStringLiteral("M114 102.5 C117 103 118.5 107 117.5 111 C116.8 114 114 115.5 112.5 113.5 C113.5 110 113 106 114 102.5 Z"), tone);
        // Each row holds centre x, centre y and radius. The nodes come in pairs mirrored about x =
        // 90, so the two x values add up to 180, as 85.6 and 94.4 do; move both when moving one.
        const char *nodes[][3] = {
            { "85.6", "42.6", "1.3" }, { "94.4", "42.6", "1.3" }, { "120.5", "84", "1.5" }, { "59.5", "84", "1.5" },
            { "122", "89", "1.3" },    { "58", "89", "1.3" },     { "79", "183", "1.5" },   { "101", "183", "1.5" },
            { "81.5", "187", "1.3" },  { "98.5", "187", "1.3" },
        };
        for (const auto &node : nodes)
            parts << circle(QLatin1String(node[0]), QLatin1String(node[1]), QLatin1String(node[2]), tone);
    } else if (code == QLatin1String("pancreas")) {
        parts << ellipse(QStringLiteral("97"), QStringLiteral("121.5"), QStringLiteral("18"), QStringLiteral("8"), haloFill, halo)
              << path(QStringLiteral("M83 121 C88 116 96 117 104 118 C108 118.5 112 119 111.5 121.5 C111 123.5 106 123 100 123.5 C94 124 88 126 84 125 C82 124.5 82 122.5 83 121 Z"), tone);
    } else if (code == QLatin1String("kidney")) {
        parts << ellipse(QStringLiteral("78"), QStringLiteral("136"), QStringLiteral("9"), QStringLiteral("12"), haloFill, halo)
              << ellipse(QStringLiteral("102"), QStringLiteral("136"), QStringLiteral("9"), QStringLiteral("12"), haloFill, halo)
              << path(QStringLiteral("M78 127.5 C74 128 72.8 133 73.2 137 C73.6 142 76 145 79 144.5 C81.5 144 82 141 80.5 138.5 C79.5 136.5 79.8 134.5 81 133 C82.2 131 82 127.5 78 127.5 Z"), tone)
              << path(QStringLiteral("M102 127.5 C106 128 107.2 133 106.8 137 C106.4 142 104 145 101 144.5 C98.5 144 98 141 99.5 138.5 C100.5 136.5 100.2 134.5 99 133 C97.8 131 98 127.5 102 127.5 Z"), tone);
    } else if (code == QLatin1String("adrenal")) {
        parts << path(QStringLiteral("M74.5 127.5 C75 123.5 78 121 81 121.5 C83 122 83 125 81 126.5 C79 127.8 76.5 128 74.5 127.5 Z"), tone)
              << path(QStringLiteral("M105.5 127.5 C105 123.5 102 121 99 121.5 C97 122 97 125 99 126.5 C101 127.8 103.5 128 105.5 127.5 Z"), tone);
    } else if (code == QLatin1String("thyroid")) {
        parts << ellipse(QStringLiteral("90"), QStringLiteral("50"), QStringLiteral("12"), QStringLiteral("7"), haloFill, halo)
              << path(QStringLiteral("M90 49 C88 46 83 46 82.5 49.5 C82 53 86 54.5 89 52.5 L90 51.5 L91 52.5 C94 54.5 98 53 97.5 49.5 C97 46 92 46 90 49 Z"), tone);
    } else if (code == QLatin1String("parathyroid")) {
        const char *dots[][2] = { { "80.6", "47.2" }, { "80.6", "52.8" }, { "99.4", "47.2" }, { "99.4", "52.8" } };
        for (const auto &dot : dots)
            parts << circle(QLatin1String(dot[0]), QLatin1String(dot[1]), QStringLiteral("1.35"), tone);
    } else if (code == QLatin1String("pituitary")) {
        parts << circle(QStringLiteral("90"), QStringLiteral("26"), QStringLiteral("6"), haloFill, halo)
              << strokePath(QStringLiteral("M90 19 L90 23.5"), tone, QStringLiteral("1"), kRound)
              << ellipse(QStringLiteral("90"), QStringLiteral("26"), QStringLiteral("2.8"), QStringLiteral("2.4"), tone);
    } else if (code == QLatin1String("prostate")) {
        // A prostate flag on a female figure draws nothing; buildSvg skips the empty result.
        if (!_isMale())
            return {};
        parts << circle(QStringLiteral("90"), QStringLiteral("181"), QStringLiteral("6.5"), haloFill, halo)
              << path(QStringLiteral("M90 178 C93 178 94.5 180 93.8 182.2 C93 184.5 91.5 185 90 185 C88.5 185 87 184.5 86.2 182.2 C85.5 180 87 178 90 178 Z"), tone);
    } else if (code == QLatin1String("reproductive")) {
        if (_isMale()) {
            parts << circle(QStringLiteral("90"), QStringLiteral("188"), QStringLiteral("6"), haloFill, halo)
                  << ellipse(QStringLiteral("87.4"), QStringLiteral("188.4"), QStringLiteral("1.9"), QStringLiteral("2.4"), tone)
                  << ellipse(QStringLiteral("92.6"), QStringLiteral("188.4"), QStringLiteral("1.9"), QStringLiteral("2.4"), tone);
        } else {
            parts << circle(QStringLiteral("90"), QStringLiteral("177"), QStringLiteral("13"), haloFill, halo)
                  << strokePath(QStringLiteral("M80 174 C83 171 86 171 88 172.5 M100 174 C97 171 94 171 92 172.5"), tone, QStringLiteral("1.2"), kRound)
                  << path(QStringLiteral("M84.5 172.5 C88 173.5 92 173.5 95.5 172.5 C96 177 94 180 91.5 181.5 L91.5 186 L88.5 186 L88.5 181.5 C86 180 84 177 84.5 172.5 Z"), tone)
                  << ellipse(QStringLiteral("78.6"), QStringLiteral("173.4"), QStringLiteral("2.6"), QStringLiteral("2"), tone)
                  << ellipse(QStringLiteral("101.4"), QStringLiteral("173.4"), QStringLiteral("2.6"), QStringLiteral("2"), tone);
        }
    }
    // The code appears in both the id and the data attribute, so each group can be found by its
    // region.
    return QStringLiteral("<g id=\"sys-%1\" data-code=\"%1\">%2</g>").arg(code, parts.join(QString()));
}

// Composes the whole document, ground shadow and body first, then the tested regions on top. The
// same flags, sex and theme must give the same text, or the change check and the pixmap cache
// would stop working.
QString BodyMapView::buildSvg() const
{
    // Closed with Z, unlike the general outline, because each half is filled here; the second copy
    // is the mirrored one.
    const QString outline = QStringLiteral("M91 40 L96 40 ") + kHalfOutlineTail + QStringLiteral(" Z");
    QString svg = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 180 300\" width=\"180\" height=\"300\" "
        "role=\"img\" aria-label=\"Body map with tested areas highlighted\">\n");
    svg += QStringLiteral("<g id=\"body\">")
        + ellipse(QStringLiteral("90"), QStringLiteral("292"), QStringLiteral("44"), QStringLiteral("5"),
                  markName(LumenaryMarks::Mark::BodyGround))
        + ellipse(QStringLiteral("90"), QStringLiteral("24"), QStringLiteral("16"), QStringLiteral("19"),
                  silhouette())
        + path(outline, silhouette())
        + path(outline, silhouette(), QStringLiteral(" transform=\"%1\"").arg(kMirror))
        + QStringLiteral("</g>\n");
    // Walks the fixed code list rather than the flags, so the paint order does not depend on how
    // the flags are stored.
    for (const QString &code : regionCodes()) {
        if (!_active(code))
            continue;
        const QString group = _region(code);
        if (!group.isEmpty())
            svg += group + QLatin1Char('\n');
    }
    svg += QStringLiteral("</svg>\n");
    return svg;
}

void BodyMapView::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // The cache is sized in device pixels to stay sharp on scaled screens: a 180 by 300 widget at
    // ratio 1.5 needs 270 by 450. Moving to a screen with another ratio therefore renders again.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (_svg != _cachedSvg || _cache.size() != pixels) {
        _cachedSvg = _svg;
        ++_renders;
        _cache = QPixmap(pixels);
        // Set before the painter is opened on the pixmap, so that the drawing below can use the
        // widget's logical coordinates.
        _cache.setDevicePixelRatio(ratio);
        // A new pixmap has undefined content; clearing it lets the widget's background show around
        // the figure.
        _cache.fill(Qt::transparent);
        QSvgRenderer renderer(_svg.toUtf8());
        QPainter painter(&_cache);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaled to fit with its proportions kept, centred.
        const double scale = std::min(width() / 180.0, height() / 300.0);
        // For a 200 by 300 widget the scale is min(1.11, 1) = 1, so the figure takes 180 by 300
        // and starts at x = 10.
        const QSizeF fitted(180 * scale, 300 * scale);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.setClipRect(rect());
        renderer.render(&painter, target);
    }
    // Opened only after the block above has ended and destroyed the painter on the cache, since a
    // pixmap should not be drawn while it is still being painted on.
    QPainter painter(this);
    painter.drawPixmap(0, 0, _cache);
}

} // namespace corvane
