/*
 * Checks the doctors screen against the real store: how provider rows become cards, what deleting,
 * adding and editing a doctor leaves behind, and what is shown when the table cannot be read. Each
 * test puts its rows in place, calls open() to build and show the screen, acts through the list,
 * pane or dialog, and then reads both the screen and the store. Cards are addressed by the
 * doctor's name in lower case. The screen's change callback does nothing but add to a counter.
 */
#include "care_pages_fixture.h"

#include "features/doctor/doctors_screen.h"
#include "widgets/text_field.h"

namespace corvane {
namespace {

class DoctorsPageTest : public CarePagesFixture
{
public:
    DoctorsScreen *open()
    {
        page = new DoctorsScreen(*store, [this] { ++changes; }, services());
        show(page);
        return page;
    }

    // Writes the row by SQL so that the test decides the id and the update time. With no clinic
    // given, an invalid QVariant is bound and the column is NULL.
    void plantProvider(const QString &id, const QString &profile, const QString &name, qint64 updatedAt,
                       const QVariant &clinic = {})
    {
        store->db().execute(QStringLiteral("INSERT INTO provider (id, profile_id, name, clinic, created_at, "
                                           "updated_at, hlc) VALUES (?, ?, ?, ?, 0, ?, 'x')"),
                            { id, profile, name, clinic, updatedAt });
    }

    // Sets provider_id directly, so a visit can be tied to either of two rows that share one card.
    // Times are stored as milliseconds since the epoch.
    void plantVisit(const QString &id, const QString &providerId, const QDateTime &at)
    {
        store->db().execute(QStringLiteral("INSERT INTO visit (id, profile_id, provider_id, visited_at, reason, "
                                           "created_at, updated_at, hlc) VALUES (?, ?, ?, ?, 'Check', 0, 0, 'x')"),
                            { id, profileId, providerId, at.toMSecsSinceEpoch() });
    }

    qint64 providerWrites()
    {
        return store->db().queryRows(QStringLiteral("SELECT count(*) AS n, max(updated_at) AS u FROM provider"))
            .first()
            .integer(QStringLiteral("n"));
    }

    DoctorsScreen *page = nullptr;
    int changes = 0;
};

// The two Rao rows differ in letter case and belong to different profiles, yet make one card. Its
// name and clinic come from p-new, which is both the open profile's row and the one updated later
// (2000 against 1000). Its count of 2 takes v1 from p-old and v2 from p-new.
TEST_F(DoctorsPageTest, DoctorsMergedByCaseCarryTheirVisitsByEitherId)
{
    const QString other = addProfile(QStringLiteral("Ravi")).id;
    // Makes the first profile the current one, whatever adding the second left selected.
    store->switchProfile(profileId);
    plantProvider(QStringLiteral("p-old"), other, QStringLiteral("dr rao"), 1000, QStringLiteral("Old Clinic"));
    plantProvider(QStringLiteral("p-new"), profileId, QStringLiteral("Dr Rao"), 2000, QStringLiteral("City"));
    plantProvider(QStringLiteral("p-anand"), profileId, QStringLiteral("Dr Anand"), 500);
    plantVisit(QStringLiteral("v1"), QStringLiteral("p-old"), QDateTime(QDate(2025, 12, 1), QTime(9, 0)));
    plantVisit(QStringLiteral("v2"), QStringLiteral("p-new"), QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    plantVisit(QStringLiteral("v3"), QStringLiteral("p-anand"), QDateTime(QDate(2025, 3, 2), QTime(9, 0)));
    const qint64 rowsBefore = providerWrites();
    open();

    EXPECT_EQ(titlesOf(page->list()), (QStringList { "Dr Anand", "Dr Rao" }));
    // Dr Anand has no clinic, so the line starts with the count, and a single visit is worded in
    // the singular.
    EXPECT_EQ(page->list()->items().at(0).lines, QStringList { QStringLiteral("1 visit · Last 2 Mar 2025") });
    EXPECT_EQ(page->list()->items().at(1).lines,
              QStringList { QStringLiteral("City · 2 visits · Last 5 Jan 2026") });
    EXPECT_EQ(page->list()->items().at(1).initial, QStringLiteral("D"));
    // Nothing has been clicked yet: the first card is selected on opening.
    EXPECT_EQ(page->selectedKey(), QStringLiteral("dr anand"));

    clickCard(page->list(), QStringLiteral("dr rao"));
    ASSERT_NE(page->pane(), nullptr);
    EXPECT_EQ(page->pane()->row().name, QStringLiteral("Dr Rao"));
    auto *visits = page->pane()->findChild<CardListView *>();
    ASSERT_NE(visits, nullptr);
    // The pane lists the visits of both merged rows, newest first.
    EXPECT_EQ(titlesOf(visits), (QStringList { "5 Jan 2026", "1 Dec 2025" }));
    EXPECT_EQ(providerWrites(), rowsBefore) << "viewing a doctor writes nothing";
}

// Dr Bose is never added as a provider here; naming him on the visit is enough to give him a card
// that can be selected and deleted.
TEST_F(DoctorsPageTest, DeletingADoctorLeavesItsVisitsUnderNoCard)
{
    const VisitRecord visit = addVisit(QDateTime(QDate(2025, 12, 1), QTime(9, 0)), QStringLiteral("Ear"),
                                       QStringLiteral("Dr Bose"));
    store->upsertProvider(profileId, { .name = QStringLiteral("Dr Anand") });
    open();
    page->select(QStringLiteral("dr bose"));
    // Queued before the click below, which opens the confirmation. top() is looked up when the
    // step runs, so it finds that dialog and not the page.
    later([this] { click(top(), QStringLiteral("Delete")); });
    click(page->pane(), QStringLiteral("Delete doctor"));
    EXPECT_EQ(snackText(), QStringLiteral("Doctor deleted"));
    EXPECT_EQ(titlesOf(page->list()), QStringList { QStringLiteral("Dr Anand") });
    // With the selected doctor gone, the selection passes to the card that is left.
    EXPECT_EQ(page->selectedKey(), QStringLiteral("dr anand"));
    EXPECT_EQ(store->listVisits(profileId).constFirst().id, visit.id);
    // The visit itself survives and only loses its doctor's name.
    EXPECT_EQ(store->listVisits(profileId).constFirst().providerName, std::nullopt);
    EXPECT_EQ(changes, 1);
}

// " DR RAO " is trimmed and matched without regard to case, so the existing row is updated and no
// second one appears. The name takes the new spelling and the phone goes from 555 to 777, while
// specialty and clinic, left blank in the dialog, keep their old values.
TEST_F(DoctorsPageTest, AddDoctorWithAnExistingNameKeepsWhatTheDialogLeftBlank)
{
    store->upsertProvider(profileId, { .name = QStringLiteral("Dr Rao"),
                                       .specialty = QStringLiteral("ENT"),
                                       .clinic = QStringLiteral("City"),
                                       .phone = QStringLiteral("555") });
    open();
    later([this] {
        Route *dialog = top();
        // A failed assertion here leaves only this step, not the whole test.
        ASSERT_NE(dialog, nullptr);
        click(dialog, QStringLiteral("Save"));
        EXPECT_FALSE(dialog->isFinished()) << "a blank name keeps the dialog open";
        EXPECT_EQ(field(dialog, QStringLiteral("Name"))->error(), QStringLiteral("Doctor name is required"));
        type(dialog, QStringLiteral("Name"), QStringLiteral(" DR RAO "));
        type(dialog, QStringLiteral("Phone (optional)"), QStringLiteral("777"));
        click(dialog, QStringLiteral("Save"));
    });
    page->addDoctor();
    const QList<ProviderRecord> providers = store->listProviders();
    ASSERT_EQ(providers.size(), 1);
    EXPECT_EQ(providers.constFirst().name, QStringLiteral("DR RAO"));
    EXPECT_EQ(providers.constFirst().specialty, QStringLiteral("ENT"));
    EXPECT_EQ(providers.constFirst().clinic, QStringLiteral("City"));
    EXPECT_EQ(providers.constFirst().phone, QStringLiteral("777"));
    EXPECT_EQ(page->selectedKey(), QStringLiteral("dr rao"));
}

// Unlike the add dialog, where a blank keeps the old value, saving from the pane stores what the
// fields hold, so an emptied clinic becomes null.
TEST_F(DoctorsPageTest, SaveDetailsWritesAsTypedAndKeepsEditsAcrossReloads)
{
    store->upsertProvider(profileId, { .name = QStringLiteral("Dr Rao"), .clinic = QStringLiteral("City") });
    open();
    // No selection is needed, since the only doctor is picked on opening. The pointer is kept to
    // check later that the pane is still the same object.
    DoctorDetailPane *pane = page->pane();
    click(pane, QStringLiteral("Edit details"));
    type(pane, QStringLiteral("Hospital / clinic"), QString());
    type(pane, QStringLiteral("Phone"), QStringLiteral("123"));
    // Notes of two lines, in a field that shows up to four.
    type(pane, QStringLiteral("Notes"), QStringLiteral("Mornings only"));
    ASSERT_NE(area(pane, QStringLiteral("Notes")), nullptr);
    // The second line is entered by key presses, so it is added after the first line and the field
    // has to grow from the keyboard.
    QTest::keyClick(area(pane, QStringLiteral("Notes"))->edit(), Qt::Key_Return);
    QTest::keyClicks(area(pane, QStringLiteral("Notes"))->edit(), QStringLiteral("Call first"));
    EXPECT_EQ(area(pane, QStringLiteral("Notes"))->shownLines(), 2);
    // Stands for a reload that arrives in the middle of an edit. Replacing the pane at this point
    // would lose the typed text.
    page->rebuild();
    ASSERT_EQ(page->pane(), pane);
    EXPECT_TRUE(pane->isEditing());
    EXPECT_EQ(field(pane, QStringLiteral("Phone"))->text(), QStringLiteral("123"));

    // Two spaces count as no name: the save is refused and the pane stays in edit mode, with the
    // other fields still to be saved.
    type(pane, QStringLiteral("Doctor name"), QStringLiteral("  "));
    click(pane, QStringLiteral("Save details"));
    EXPECT_EQ(snackText(), QStringLiteral("Doctor name is required"));
    EXPECT_TRUE(pane->isEditing());

    type(pane, QStringLiteral("Doctor name"), QStringLiteral("Dr Rao"));
    click(pane, QStringLiteral("Save details"));
    EXPECT_EQ(snackText(), QStringLiteral("Doctor details saved"));
    const ProviderRecord saved = store->listProviders().constFirst();
    EXPECT_EQ(saved.clinic, std::nullopt) << "a cleared field stays cleared";
    EXPECT_EQ(saved.phone, QStringLiteral("123"));
    EXPECT_EQ(saved.notes, QStringLiteral("Mornings only\nCall first"));
    // With the clinic cleared and no visits there is nothing to put on the card; the phone and
    // notes are not shown there.
    EXPECT_EQ(page->list()->items().constFirst().lines, QStringList {});
}

// Renaming the table makes reads of provider fail while the database stays open. The error has to
// end the loading state as well as show a message, and the pane falls back to its hint.
TEST_F(DoctorsPageTest, AFailingStoreIsReported)
{
    store->db().execute(QStringLiteral("ALTER TABLE provider RENAME TO provider_gone"));
    open();
    EXPECT_FALSE(page->isLoading());
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Could not load doctors: "))) << snackText().toStdString();
    EXPECT_EQ(page->hint(), QStringLiteral("Select a doctor to see details and visits."));
}

} // namespace
} // namespace corvane
