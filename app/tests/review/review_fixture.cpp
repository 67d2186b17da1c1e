#include "review_fixture.h"

#include "features/import/pdf_password_dialog.h"
#include "support/catalog_file.h"
#include "support/pdf_file.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/snack_bar.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace corvane {

const QStringList kReviewCatalog = {
    "INSERT INTO parameter VALUES "
    "('hb', 'Haemoglobin', 'HB', 'g/dL', 'blood'), "
    "('wbc', 'Total leucocyte count', 'WBC', '10^3/\u00b5L', 'blood'), "
    "('creat', 'Creatinine', NULL, 'mg/dL', 'kidney'), "
    "('tsh', 'Thyroid-stimulating hormone', 'TSH', '\u00b5IU/mL', 'thyroid'), "
    "('chol', 'Total cholesterol', NULL, 'mg/dL', 'heart'), "
    "('hdl', 'HDL cholesterol', 'HDL', 'mg/dL', 'heart'), "
    "('glu_f', 'Glucose Fasting', NULL, 'mg/dL', 'metabolic')",
    "INSERT INTO parameter_alias VALUES "
    "('haemoglobin', 'hb'), ('hemoglobin', 'hb'), ('tlc', 'wbc'), "
    "('serum creatinine', 'creat'), ('serumcreatinine', 'creat'), "
    "('thyroid stimulating hormone', 'tsh'), ('thyroidstimulatinghormone', 'tsh'), "
    "('total cholesterol', 'chol'), ('totalcholesterol', 'chol'), "
    "('hdl cholesterol', 'hdl'), ('hdlcholesterol', 'hdl'), "
    "('glucose fasting', 'glu_f'), ('glucosefasting', 'glu_f')",
    "INSERT INTO unit_alias VALUES ('g/dl', 'g/dL'), ('mg/dl', 'mg/dL'), ('uiu/ml', '\u00b5IU/mL')",
    "INSERT INTO physical_limit VALUES ('hb', 1, 25, 'g/dL'), ('glu_f', 10, 1500, 'mg/dL'), "
    "('creat', 0.05, 30, 'mg/dL'), ('tsh', 0, 150, '\u00b5IU/mL'), ('chol', 20, 1000, 'mg/dL'), "
    "('hdl', 5, 200, 'mg/dL')",
    "INSERT INTO panel VALUES ('cbc', 'Complete Blood Count'), ('kft', 'Kidney Function'), "
    "('thyroid', 'Thyroid Profile'), ('lipid', 'Lipid Profile')",
    "INSERT INTO panel_parameter VALUES ('cbc', 'hb', 1), ('cbc', 'wbc', 2), ('kft', 'creat', 1), "
    "('thyroid', 'tsh', 1), ('lipid', 'chol', 1), ('lipid', 'hdl', 2)",
};

PasswordScript::PasswordScript(Navigator *navigator, QList<std::optional<QString>> answers)
    : _navigator(navigator)
    , _answers(std::move(answers))
{
    connect(&_timer, &QTimer::timeout, this, &PasswordScript::_answer);
    _timer.start(10);
}

void PasswordScript::_answer()
{
    auto *dialog = qobject_cast<PdfPasswordDialog *>(_navigator->top());
    if (!dialog || dialog->isFinished())
        return;
    messages << dialog->findChild<QLabel *>(QStringLiteral("message"))->text();
    const std::optional<QString> answer = _answers.isEmpty() ? std::nullopt : _answers.takeFirst();
    if (!answer) {
        dialog->findChild<QPushButton *>(QStringLiteral("cancel"))->click();
        return;
    }
    dialog->field()->setText(*answer);
    dialog->findChild<QPushButton *>(QStringLiteral("unlock"))->click();
}

void ReviewFixture::SetUp()
{
    StoreFixture::SetUp();
    ASSERT_TRUE(files.isValid());
    // Newer than the empty catalogue the store copied out first.
    writeCatalogFile(shippedCatalogPath(), QStringLiteral("2"), kReviewCatalog);
    reopen();
    ann = addProfile(QStringLiteral("Ann Example"));
    window = std::make_unique<QWidget>();
    window->resize(1440, 900);
    navigator = new Navigator(window.get());
    navigator->setGeometry(window->rect());
    navigator->setHome(new QWidget);
    window->show();
    openScreen();
}

void ReviewFixture::TearDown()
{
    window.reset();
    StoreFixture::TearDown();
}

ReportReviewScreen *ReviewFixture::openScreen()
{
    if (Route *open = navigator->top())
        open->finish();
    screen = new ReportReviewScreen(
        *store, [this] { ++savedCalls; }, std::make_unique<ScriptedFilePicker>(&picks, &offeredExtensions));
    (new PageRoute(screen))->open(navigator);
    return screen;
}

PickedFile ReviewFixture::writeReport(const QString &name, const QStringList &pages)
{
    const QString path = files.filePath(name);
    writePdf(path, pages);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return { name, path, file.readAll() };
}

void ReviewFixture::pick(const std::optional<PickedFile> &file)
{
    picks.append(file);
    screen->pickPdf();
    waitUntil([this] { return !screen || !screen->isBusy(); });
}

QString ReviewFixture::snackText() const
{
    // A replaced snack bar lingers, hidden, until it is deleted.
    for (const SnackBar *snack : navigator->findChildren<SnackBar *>()) {
        if (snack->isVisible() && snack->isShowing())
            return snack->text();
    }
    return {};
}

QList<ReportRecord> ReviewFixture::reportsOfAnn() const
{
    QList<ReportRecord> reports;
    for (const ReportRecord &report : store->reports()) {
        if (report.profileId == ann.id)
            reports.append(report);
    }
    return reports;
}

QList<ObservationRecord> ReviewFixture::observationsOf(const QString &reportId) const
{
    QList<ObservationRecord> observations;
    for (const ObservationRecord &observation : store->observations()) {
        if (observation.reportId == reportId)
            observations.append(observation);
    }
    return observations;
}

void ReviewFixture::waitUntil(const std::function<bool()> &condition)
{
    EXPECT_TRUE(QTest::qWaitFor(condition, 20'000));
}

} // namespace corvane
