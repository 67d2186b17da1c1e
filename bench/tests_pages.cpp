// The tests pages' hot paths: deriving the latest readings from 50,000
// observations (done once per store change), filtering them for a typed
// search (done on every keystroke), and painting the multi-series chart with
// 5 series of 500 readings beside an empty chart of the same size, both the
// full series layer and the cursor over the kept layer (every mouse move),
// and the layer of 5 lines that all meet.
#include "bench_app.h"
#include "features/tests/all_tests_logic.h"
#include "features/tests/multi_trend_chart.h"
#include "features/tests/tests_logic.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace corvane {
namespace {

constexpr int kObservations = 50'000;
constexpr int kTests = 100;
constexpr int kSeries = 5;
constexpr int kPoints = 500;
const QSize kChartSize(1100, 520);

using bench::application;

// 50,000 readings of 100 tests under one profile, ten to a report as a lab
// report has them, reports a day apart in no particular order, a fifth of
// the readings flagged.
const QList<ObservationRecord> &observations()
{
    static const QList<ObservationRecord> all = [] {
        QList<ObservationRecord> list;
        list.reserve(kObservations);
        const QDateTime start(QDate(2010, 1, 1), QTime(8, 0));
        for (int i = 0; i < kObservations; ++i) {
            const int test = i % kTests;
            ObservationRecord o;
            o.id = QString::number(i);
            o.profileId = QStringLiteral("p1");
            o.parameterCode = QStringLiteral("t%1").arg(test);
            o.parameterName = QStringLiteral("Test %1").arg(test);
            // Made as the store makes them from a stored row.
            const int report = i / 10;
            o.observedAt = QDateTime::fromMSecsSinceEpoch(
                start.toMSecsSinceEpoch() + qint64((report * 7919) % (kObservations / 10)) * 86'400'000,
                Qt::LocalTime);
            o.valueNum = 50 + (i * 37) % 100;
            o.valueReported = QString::number(*o.valueNum);
            o.unitReported = QStringLiteral("mg/dL");
            o.flag = i % 5 == 0 ? ObservationFlag::high : ObservationFlag::normal;
            list.append(o);
        }
        return list;
    }();
    return all;
}

void BM_TestsDerive(benchmark::State &state)
{
    const QList<ObservationRecord> &all = observations();
    const std::optional<QString> profile = QStringLiteral("p1");
    for (auto _ : state)
        benchmark::DoNotOptimize(deriveTests(all, profile));
}
BENCHMARK(BM_TestsDerive)->Unit(benchmark::kMillisecond);

// One keystroke: filter and sort what was derived.
void BM_TestsSearchKeystroke(benchmark::State &state)
{
    const TestsDerived derived = deriveTests(observations(), QStringLiteral("p1"));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            filterTests(derived, QStringLiteral("test 1"), TestsFilter::all, TestsSortMode::mostTested));
}
BENCHMARK(BM_TestsSearchKeystroke)->Unit(benchmark::kMicrosecond);

QList<SeriesMeta> chartSeries()
{
    QList<SeriesMeta> series;
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (int s = 0; s < kSeries; ++s) {
        SeriesMeta meta;
        meta.code = QStringLiteral("s%1").arg(s);
        meta.name = QStringLiteral("Series %1").arg(s);
        for (int p = 0; p < kPoints; ++p) {
            const double value = 100 + 30 * std::sin((p + s * 40) / 25.0);
            const QDateTime when = QDateTime::fromMSecsSinceEpoch(
                start.toMSecsSinceEpoch() + qint64(p) * 3 * 86'400'000, Qt::LocalTime);
            meta.points.append({ when, value, QString::number(value), when.toMSecsSinceEpoch(), std::nullopt, std::nullopt });
        }
        series.append(meta);
    }
    return series;
}

QHash<QString, QColor> colorsOf(const QList<SeriesMeta> &series)
{
    QHash<QString, QColor> colors;
    for (qsizetype i = 0; i < series.size(); ++i)
        colors.insert(series.at(i).code, all_tests::seriesColor(i));
    return colors;
}

// The chart widget painted into an image, as the window paints it.
void paintChart(benchmark::State &state, MultiTrendChart &chart)
{
    QImage image(kChartSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_ChartEmpty(benchmark::State &state)
{
    application();
    MultiTrendChart chart;
    chart.resize(kChartSize);
    // One point: the card, grid and axis texts, and no line to speak of.
    QList<SeriesMeta> one { chartSeries().constFirst() };
    one.first().points = one.constFirst().points.mid(0, 1);
    chart.setSeries(one, colorsOf(one));
    chart.pointAt(QPointF(400, 200));
    QImage warm(kChartSize, QImage::Format_ARGB32_Premultiplied);
    chart.render(&warm);
    paintChart(state, chart);
}
BENCHMARK(BM_ChartEmpty)->Unit(benchmark::kMicrosecond);

// A mouse move: the cursor and the box over the kept series layer.
void BM_ChartFiveSeriesCursorMove(benchmark::State &state)
{
    application();
    MultiTrendChart chart;
    chart.resize(kChartSize);
    const QList<SeriesMeta> series = chartSeries();
    chart.setSeries(series, colorsOf(series));
    chart.pointAt(QPointF(400, 200));
    QImage warm(kChartSize, QImage::Format_ARGB32_Premultiplied);
    chart.render(&warm);
    int x = 0;
    QImage image(kChartSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        chart.pointAt(QPointF(48 + (x++ % 1000), 200));
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ChartFiveSeriesCursorMove)->Unit(benchmark::kMicrosecond);

// The whole series layer drawn again, as a change of the drawn tests does.
void paintLayer(benchmark::State &state, const QList<SeriesMeta> &series)
{
    const QHash<QString, QColor> colors = colorsOf(series);
    const auto minT = all_tests::minTime(series);
    const auto maxT = all_tests::maxTime(series);
    QImage image(kChartSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        MultiSeriesPainter(series, colors, *minT, *maxT).paint(painter, kChartSize);
    }
}

void BM_ChartFiveSeriesLayer(benchmark::State &state)
{
    application();
    paintLayer(state, chartSeries());
}
BENCHMARK(BM_ChartFiveSeriesLayer)->Unit(benchmark::kMicrosecond);

// The same five against one printed range, at the same place in it: every
// line but the first is moved clear of those before it.
void BM_ChartFiveSeriesAtOnePlaceLayer(benchmark::State &state)
{
    application();
    QList<SeriesMeta> series = chartSeries();
    for (SeriesMeta &meta : series) {
        meta.points = series.constFirst().points;
        meta.reference = ReferenceRange { 70, 130 };
    }
    paintLayer(state, series);
}
BENCHMARK(BM_ChartFiveSeriesAtOnePlaceLayer)->Unit(benchmark::kMicrosecond);

// The empty layer of the same size: grid and texts only.
void BM_ChartEmptyLayer(benchmark::State &state)
{
    application();
    QList<SeriesMeta> one { chartSeries().constFirst() };
    one.first().points = one.constFirst().points.mid(0, 1);
    const QHash<QString, QColor> colors = colorsOf(one);
    const QDateTime minT = one.constFirst().points.constFirst().date;
    QImage image(kChartSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        MultiSeriesPainter({}, colors, minT, minT.addDays(1500)).paint(painter, kChartSize);
    }
}
BENCHMARK(BM_ChartEmptyLayer)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace corvane
