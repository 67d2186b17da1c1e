#include "fit_fixture.h"
#include "import_pages/import_pages_fixture.h"
#include "support/fit_check.h"

#include "data/local_store.h"
#include "features/doctor/doctors_screen.h"
#include "features/entry/manual_panel_screen.h"
#include "features/family/family_screen.h"
#include "features/home/organ_detail_screen.h"
#include "features/import/import_text_screen.h"
#include "features/presenter/presenter_setup_screen.h"
#include "features/profile/medical_history.h"
#include "features/profile/profile_screen.h"
#include "features/profiles/edit_profile_dialog.h"
#include "features/profiles/onboarding_screen.h"
#include "features/records/report_detail.h"
#include "features/today/habit_editor.h"
#include "features/visits/reminder_form.h"
#include "features/visits/visit_editor.h"
#include "widgets/page_route.h"

#include <QRegularExpression>

#include <functional>

using namespace corvane;

namespace {

// The pages and dialogs the fit check opens, each fresh for each window and
// theme.
enum class View {
    ManualEntry,
    TextImport,
    Family,
    Onboarding,
    PresenterSetUp,
    PresenterSession,
    OrganPage,
    ReportDetail,
    MedicalHistoryList,
    MedicalHistoryItem,
    VisitDialog,
    VisitEditDialog,
    HabitDialog,
    ReminderDialog,
    DoctorDialog,
    ProfileDialog,
    ProfileDialogWrongHeight,
};

const char *const kViewNames[] = {
    "Manual entry",  "Text import",  "Family page alone", "Onboarding",      "Presenter set-up",
    "Presenter session", "Organ page", "Report detail", "Medical history list", "Medical history item",
    "Visit dialog",  "Visit dialog with its notes", "Habit dialog", "Reminder dialog", "Doctor dialog", "Profile dialog",
    "Profile dialog, wrong height",
};
static_assert(std::size(kViewNames) == std::size_t(View::ProfileDialogWrongHeight) + 1);

// Each page and dialog at the smallest window and a common one, light and
// dark, and after a switch of theme while it is open: nothing is cut, and
// what runs on below (the main action among it) has a bar that says so.
// One test per view, so that each keeps its own deadline.
class PageFitTest
    : public FitFixture
    , public testing::WithParamInterface<int>
{
protected:
    // Shows the view and calls check while it is on screen, then closes it.
    void open(View view, const FitCheck &check)
    {
        switch (view) {
        case View::ManualEntry: {
            auto *entry = new ManualPanelScreen(*store, {});
            for (const PanelDef &panel : entry->panels()) {
                if (panel.code == QLatin1String("lipid"))
                    entry->bindPanel(panel);
            }
            onPage(entry, check);
            return;
        }
        case View::TextImport: {
            ScriptedOcr::Script ocr;
            QList<std::optional<PickedFile>> picks;
            auto *import = new ImportTextScreen(*store, {}, false, std::make_unique<ScriptedOcr>(&ocr),
                                                std::make_unique<QueuedFilePicker>(&picks));
            onPage(import, check, [import] {
                import->textEdit()->setPlainText(pastedReport());
                import->parse();
                EXPECT_TRUE(waitFor([import] { return !import->isBusy(); }));
            });
            return;
        }
        case View::Family:
            onPage(new FamilyScreen(*store, [] {}), check);
            return;
        case View::Onboarding:
            onPage(new OnboardingScreen(*store), check);
            return;
        case View::PresenterSetUp:
            onPage(new PresenterSetupScreen(*store, nullptr, files.services()), check);
            return;
        case View::PresenterSession: {
            auto *setup = new PresenterSetupScreen(*store, nullptr, files.services());
            onPage(setup, check, [this, setup] {
                const Route *below = top();
                const QSize screen = window->size();
                setup->start();
                EXPECT_TRUE(waitFor([this, below] { return top() != below; }));
                // The session fills the screen; here the screen under test
                // is the window at the size being checked.
                window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
                window->resize(screen);
                navigator->setGeometry(window->rect());
            });
            return;
        }
        case View::OrganPage:
            onRoute(OrganDetailScreen::open(navigator, *store, QStringLiteral("heart")), check);
            return;
        case View::ReportDetail:
            onRoute(ReportDetailScreen::open(navigator, *store, lipids, {}, files.services()), check);
            return;
        case View::MedicalHistoryList: {
            auto *profile = new ProfileScreen(*store, [] {}, true, [](int) {});
            onPage(profile, {}, [this, profile, &check] {
                onDialog(check, [profile] { profile->openSection(HistorySection::Vaccinations, "Vaccinations"); });
            });
            return;
        }
        case View::MedicalHistoryItem:
            onDialog(check, [this] { return promptMedicalItem(navigator, HistorySection::Surgeries, {}); });
            return;
        case View::VisitDialog:
            onDialog(check, [this] { return promptAddVisit(navigator, {}, *store, {}, services()); });
            return;
        case View::VisitEditDialog:
            onDialog(check, [this] { return promptEditVisit(navigator, {}, *store, visit, services()); });
            return;
        case View::HabitDialog:
            onDialog(check, [this] { return showHabitEditor(navigator, *store, {}, &notifications); });
            return;
        case View::ReminderDialog:
            onDialog(check, [this] { return showAddReminderDialog(navigator, *store, {}, notifications); });
            return;
        case View::DoctorDialog: {
            auto *doctors = new DoctorsScreen(*store, {}, services());
            onPage(doctors, {}, [this, doctors, &check] { onDialog(check, [doctors] { doctors->addDoctor(); }); });
            return;
        }
        case View::ProfileDialog:
            // Ann has a date of birth: its row is part of the form.
            onDialog(check, [this] { return showEditProfileDialog(navigator, annNow(), *store); });
            return;
        case View::ProfileDialogWrongHeight:
            onDialog(
                [&check](QWidget *dialog) {
                    type(dialog, QStringLiteral("Height (cm, optional)"), QStringLiteral("300"));
                    press(dialog, QStringLiteral("Save"));
                    check(dialog);
                },
                [this] { return showEditProfileDialog(navigator, annNow(), *store); });
            return;
        }
    }

private:
    // A page pushed over the window's home; after the steps, checked (when
    // asked to) and closed with whatever it opened.
    void onPage(QWidget *page, const FitCheck &check, const std::function<void()> &steps = {})
    {
        auto *route = new PageRoute(page);
        route->open(navigator);
        if (steps)
            steps();
        if (check)
            check(window.get());
        while (top())
            top()->finish();
    }

    void onRoute(Route *route, const FitCheck &check)
    {
        check(window.get());
        route->finish();
    }

    // A dialog that the call opens, checked while it waits for an answer.
    template<typename Call> void onDialog(const FitCheck &check, Call call)
    {
        FitFixture::onRoute([&check](Route *dialog) { check(dialog); }, call);
    }
};

} // namespace

TEST_P(PageFitTest, FitsTheSmallestAndACommonWindow)
{
    show(new QWidget);
    expectNothingCut(window.get(), QString::fromUtf8(kViewNames[GetParam()]),
                     [&](const FitCheck &check) { open(View(GetParam()), check); });
}

INSTANTIATE_TEST_SUITE_P(Views, PageFitTest, testing::Range(0, int(std::size(kViewNames))),
                         [](const testing::TestParamInfo<int> &info) {
                             return QString::fromUtf8(kViewNames[info.param])
                                 .remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")))
                                 .toStdString();
                         });
