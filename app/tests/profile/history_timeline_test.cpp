/*
 * Tests a profile's medical history from the stored records up to the widgets that show them. The
 * history tests send entries through the form's own steps (prefill, entry, update) and through the
 * section list with its dialogs, then read the store again. The timeline tests turn records into
 * dated events, and feed handmade events to the view to check filters, taps and shortened rows.
 * Dialogs block their caller, so the answers to them are queued with later() before the call that
 * opens them.
 */
#include "features/profile/medical_history.h"
#include "features/profile/medical_timeline.h"

#include "support/fake_file_services.h"
#include "support/long_text.h"
#include "support/screen_fixture.h"
#include "support/time_zone_override.h"
#include "widgets/text_label.h"

#include <QFile>
#include <QMenu>
#include <QTextDocumentFragment>
#include <QToolButton>

namespace corvane {
namespace {

// Every test starts with one profile, and the records it adds belong to that profile's id.
class HistoryTimelineTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        profileId = addProfile(QStringLiteral("Asha")).id;
        store->reload();
    }

    // For sections that must hold exactly one item. With an empty list value(0) gives a default
    // item, so the test reports the wrong size instead of crashing.
    MedicalItem only(HistorySection section)
    {
        const QList<MedicalItem> items = listHistory(*store, section, profileId);
        EXPECT_EQ(items.size(), 1);
        return items.value(0);
    }

    // Edits the item in the form without touching a field and saves.
    void saveUnchanged(HistorySection section, const MedicalItem &item)
    {
        // Takes the same way as the form: the item is split into fields, an absent extra becomes
        // an empty text as a blank field would, and the fields are turned back into an entry.
        const MedicalEntry prefill = historyPrefill(section, item);
        const auto entry = historyEntryFrom(section, prefill.name, prefill.extra1.value_or(QString()),
                                            prefill.extra2.value_or(QString()));
        // This leaves only the helper. The caller goes on with the item unsaved, so its own
        // comparison may still pass, but the failure is recorded.
        ASSERT_TRUE(entry);
        updateHistory(*store, section, item.id, *entry);
    }

    // Sets the column in every row the profile has in that table, so call it while there is just
    // the one row meant. Table and column names become part of the SQL text, as only values can be
    // bound; pass fixed names.
    void setColumn(const QString &table, const QString &column, const QVariant &value)
    {
        store->db().execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE profile_id = ?").arg(table, column),
                            { value, profileId });
    }

    // Timeline dates come partly from stored milliseconds. Under a zone west of UTC a created_at
    // of 0 would fall on 31 December 1969 and not on the expected 1 January 1970.
    TimeZoneOverride utc { "UTC" };
    QString profileId;
};

TEST_F(HistoryTimelineTest, AnEditThatChangesNothingStoresNothingNew)
{
    // A severity without a reaction, a phone without a relation, and a value
    // that itself holds " · ": each field keeps its own column.
    store->addAllergy(profileId, QStringLiteral("Penicillin"), std::nullopt, QStringLiteral("Severe"));
    store->addEmergencyContact(profileId, QStringLiteral("Ravi"), std::nullopt, QStringLiteral("+91 98450 12345"));
    store->addImmunization(profileId, QStringLiteral("Tdap"), QStringLiteral("2023-10-01 \u00b7 left arm"));
    for (const HistorySection section : { HistorySection::Allergies, HistorySection::Emergency, HistorySection::Vaccinations }) {
        const MedicalItem before = only(section);
        saveUnchanged(section, before);
        EXPECT_EQ(only(section), before) << static_cast<int>(section);
    }
    // The missing reaction must show as an empty first field; the severity must not move up into
    // its place.
    const MedicalEntry allergy = historyPrefill(HistorySection::Allergies, only(HistorySection::Allergies));
    EXPECT_EQ(allergy.extra1, QString());
    EXPECT_EQ(allergy.extra2, QStringLiteral("Severe"));
    const MedicalEntry contact = historyPrefill(HistorySection::Emergency, only(HistorySection::Emergency));
    EXPECT_EQ(contact.extra1, QString());
    EXPECT_EQ(contact.extra2, QStringLiteral("+91 98450 12345"));

    store->addAllergy(profileId, QStringLiteral("Latex"), QStringLiteral("Hives \u00b7 itching"), QStringLiteral("Mild"));
    // With two allergies on file only() no longer fits. The newest is listed first, so this is
    // Latex.
    const MedicalItem latex = listHistory(*store, HistorySection::Allergies, profileId).first();
    // The joined line has three parts but only two fields behind it. Splitting it at the first dot
    // would give "Hives" as the reaction, so the prefill has to come from the separate columns.
    EXPECT_EQ(latex.subtitle, QStringLiteral("Hives \u00b7 itching \u00b7 Mild"));
    EXPECT_EQ(historyPrefill(HistorySection::Allergies, latex).extra1, QStringLiteral("Hives \u00b7 itching"));
    EXPECT_EQ(historyPrefill(HistorySection::Allergies, latex).extra2, QStringLiteral("Mild"));
}

TEST_F(HistoryTimelineTest, FormRulesAndFamilyHistoryLines)
{
    EXPECT_EQ(historyEntryFrom(HistorySection::Conditions, QStringLiteral("  "), {}, {}), std::nullopt);
    // Family history needs its first extra as well as a name, and blanks count as nothing.
    EXPECT_EQ(historyEntryFrom(HistorySection::FamilyHistory, QStringLiteral("Diabetes"), QStringLiteral(" "), {}),
              std::nullopt);
    // The date field takes free text: " soon " is trimmed and kept, not refused.
    EXPECT_EQ(historyEntryFrom(HistorySection::Vaccinations, QStringLiteral(" Tdap "), QStringLiteral(" soon "), {}),
              (MedicalEntry { QStringLiteral("Tdap"), QStringLiteral("soon"), std::nullopt }));
    // Fields the section does not have never reach the store.
    EXPECT_EQ(historyEntryFrom(HistorySection::Conditions, QStringLiteral("Asthma"), QStringLiteral("x"), QStringLiteral("y")),
              (MedicalEntry { QStringLiteral("Asthma"), std::nullopt, std::nullopt }));

    addHistory(*store, HistorySection::FamilyHistory, profileId, { QStringLiteral("Diabetes"), QStringLiteral("Mother") });
    addHistory(*store, HistorySection::Conditions, profileId, { QStringLiteral("Asthma") });
    const MedicalItem family = only(HistorySection::FamilyHistory);
    EXPECT_EQ(historyLineTitle(HistorySection::FamilyHistory, family), QStringLiteral("Mother \u00b7 Diabetes"));
    EXPECT_EQ(only(HistorySection::Conditions).subtitle, QStringLiteral("active"));

    // The delete question names the condition alone; Delete removes it.
    auto *list = new SectionListView(*store, HistorySection::FamilyHistory, QStringLiteral("Family history"), [] {}, [] {});
    show(list);
    QString asked;
    later([&] {
        // Takes the last label found in the dialog as the question, so a label added after it
        // would break this check.
        asked = top()->findChildren<QLabel *>().last()->text();
        press(top(), QStringLiteral("Delete"));
    });
    list->deleteItem(family);
    EXPECT_EQ(asked, QStringLiteral("Remove \"Diabetes\" from this profile?"));
    EXPECT_TRUE(list->items().isEmpty());
    EXPECT_TRUE(listHistory(*store, HistorySection::FamilyHistory, profileId).isEmpty());
}

TEST_F(HistoryTimelineTest, SectionListAddsThroughItsFormAndProceduresOpenFirst)
{
    int changes = 0;
    FakeFileServices files;
    auto *list = new SectionListView(*store, HistorySection::Surgeries, QStringLiteral("Surgeries & procedures"),
                                     [&] { ++changes; }, [] {}, files.services());
    show(list);
    // Add, then Skip the file question.
    later([&] {
        type(top(), QStringLiteral("Procedure"), QStringLiteral("Appendectomy"));
        type(top(), QStringLiteral("Performed on (YYYY-MM-DD)"), QStringLiteral(" around 2010 "));
        press(top(), QStringLiteral("Save"));
        // Queued from within the first callback, after Save is pressed, so that it meets the file
        // question. Queued beside the outer one, it could look for Skip while the form is still
        // open.
        later([&] { press(top(), QStringLiteral("Skip")); });
    });
    list->add();
    ASSERT_EQ(list->items().size(), 1);
    EXPECT_EQ(list->items().first().title, QStringLiteral("Appendectomy"));
    EXPECT_EQ(list->items().first().subtitle, QStringLiteral("around 2010"));
    // One add reports one change, even though a second question followed the form.
    EXPECT_EQ(changes, 1);

    // Attach stores the picked file with the new procedure.
    const QString path = root.filePath(QStringLiteral("discharge.pdf"));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4");
    pdf.close();
    // The fake picker answers from this queue, so the path must be there before Attach is pressed.
    files.picker->queued.append({ path });
    later([&] {
        type(top(), QStringLiteral("Procedure"), QStringLiteral("Knee arthroscopy"));
        press(top(), QStringLiteral("Save"));
        later([&] { press(top(), QStringLiteral("Attach")); });
    });
    list->add();
    ASSERT_EQ(list->items().size(), 2);
    // The newest procedure comes first; last() below is the one whose file question was skipped.
    const MedicalItem knee = list->items().first();
    EXPECT_EQ(knee.title, QStringLiteral("Knee arthroscopy"));
    const QList<AttachmentRecord> stored = store->listAttachments(QStringLiteral("procedure"), knee.id);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().fileName, QStringLiteral("discharge.pdf"));
    // Files are looked up by record id, so the earlier procedure must not gain the file attached
    // to the new one.
    EXPECT_TRUE(store->listAttachments(QStringLiteral("procedure"), list->items().last().id).isEmpty());

    QStringList entries;
    for (QMenu *menu : list->findChildren<QMenu *>()) {
        for (QAction *action : menu->actions())
            entries.append(action->text());
    }
    // The menus of both rows are gathered in one list; only the first three entries are compared,
    // which is enough to show that Open leads.
    EXPECT_EQ(entries.mid(0, 3), (QStringList { "Open", "Edit", "Delete" }));
}

TEST_F(HistoryTimelineTest, TimelineRowsDatesAndOrder)
{
    store->addCondition(profileId, QStringLiteral("Asthma"));
    // Done before Eczema is added, since setColumn would change the onset of both conditions.
    setColumn(QStringLiteral("condition"), QStringLiteral("onset_date"), QStringLiteral("2021-04-10"));
    store->addCondition(profileId, QStringLiteral("Eczema"));
    // An onset of "2019-05" has no day and cannot place the row. The row falls back to created_at,
    // 2020-02-01, and its title says "noted" where a full onset date gives "diagnosed".
    store->db().execute(QStringLiteral("UPDATE condition SET status = 'resolved', onset_date = '2019-05', created_at = ? "
                                       "WHERE name = 'Eczema'"),
                        { QVariant(QDateTime(QDate(2020, 2, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch()) });
    // With an end date and no start date the medicine gives a single row, dated on its end.
    store->addMedication(profileId, { .name = QStringLiteral("Amoxicillin"), .kind = QStringLiteral("allopathic"),
                                      .endDate = QStringLiteral("2022-08-01") });
    store->addImmunization(profileId, QStringLiteral("Flu"), QStringLiteral("2023-10-01"));
    // Flu is the only immunization, so no condition is needed. The next due date joins the details
    // of the same row and adds no row of its own.
    store->db().execute(QStringLiteral("UPDATE immunization SET next_due_on = '2024-10-01'"));
    store->addProcedure(profileId, QStringLiteral("Appendectomy"), QStringLiteral("as a child"));
    // Must run while Appendectomy is the only procedure. "as a child" is no date, so its row takes
    // created_at, here 1970-01-01, and keeps the words as details.
    store->db().execute(QStringLiteral("UPDATE procedure_record SET created_at = 0"));
    store->addVisit(profileId, { .visitedAt = QDateTime(QDate(2025, 12, 18), QTime(10, 0)) });
    store->addProcedure(profileId, QStringLiteral("Gone"), std::nullopt);
    // The procedure just added is first in the list, as the other one now dates from 1970. Once
    // softly deleted it must leave no row below.
    store->softDeleteProcedure(listHistory(*store, HistorySection::Surgeries, profileId).first().id);

    const QList<MedicalTimelineEvent> events = loadMedicalTimelineEvents(*store, profileId);
    QStringList rows;
    for (const MedicalTimelineEvent &e : events)
        rows.append(e.date.date().toString(Qt::ISODate) + QStringLiteral(" | ") + e.title + QStringLiteral(" | ")
                    + e.subtitle);
    // Rows run from newest to oldest by the date they show, not in the order the records were
    // added.
    EXPECT_EQ(rows, (QStringList {
                        "2025-12-18 | Visit | Visit on file",
                        "2023-10-01 | Flu | Given 1 Oct 2023 \u00b7 Next due 1 Oct 2024",
                        "2022-08-01 | Amoxicillin ended | Course completed",
                        "2021-04-10 | Asthma diagnosed | Status: active",
                        "2020-02-01 | Eczema noted | Status: resolved",
                        "1970-01-01 | Appendectomy | as a child",
                    }));
    EXPECT_TRUE(events.first().id.startsWith(QStringLiteral("visit:")));
    EXPECT_TRUE(events.last().id.startsWith(QStringLiteral("proc:")));
}

TEST_F(HistoryTimelineTest, TimelineFiltersAndEmptyTexts)
{
    QList<MedicalTimelineEvent> tapped;
    auto *view = new MedicalTimelineView([&](const MedicalTimelineEvent &e) { tapped.append(e); });
    show(view);
    EXPECT_TRUE(view->emptyText().startsWith(QStringLiteral("Nothing on the timeline yet.")));
    // Without any events the filter makes no difference to the text. The shorter "No items in this
    // filter." needs events that the filter hides, as after setEvents below.
    view->select(TimelineCategory::Visits);
    EXPECT_TRUE(view->emptyText().startsWith(QStringLiteral("Nothing on the timeline yet.")));

    const QList<MedicalTimelineEvent> events {
        { "condition:1", TimelineCategory::Conditions, QDateTime(QDate(2024, 1, 1), QTime()), "Asthma diagnosed", "Status: active" },
        { "med:1", TimelineCategory::Medicines, QDateTime(QDate(2023, 1, 1), QTime()), "Iron started", "On file" },
    };
    view->setEvents(events);
    EXPECT_EQ(view->emptyText(), QStringLiteral("No items in this filter."));
    // The chosen filter stays through new events.
    EXPECT_EQ(view->selected(), TimelineCategory::Visits);
    view->select(TimelineCategory::Medicines);
    ASSERT_EQ(view->shown().size(), 1);
    QCoreApplication::processEvents(); // new rows show once the loop runs
    QTest::mouseClick(named<QAbstractButton>(view, QStringLiteral("Iron started")), Qt::LeftButton);
    ASSERT_EQ(tapped.size(), 1);
    EXPECT_EQ(tapped.first().id, QStringLiteral("med:1"));
    press(view, QStringLiteral("All"));
    // Going back to All must return both events, in the order they were given.
    EXPECT_EQ(view->shown(), events);
}

// A row sums its event up: a long title keeps two lines and long details
// three, and the last of them ends in "…" with the whole text as the
// tooltip; a reader hears the whole text.
TEST_F(HistoryTimelineTest, ARowCutsLongTextShortWithItsWholeTextAsTheTooltip)
{
    const QString title = QStringLiteral("Thyroid review with the endocrinologist, the dietitian and the nurse "
                                         "educator, second visit of the year");
    const QString details = QStringLiteral("Dr Meera Rao · City Clinic · Recheck TSH in six weeks. Results: ")
        + longLink() + QStringLiteral(" · TSH above range; dose raised to 50 mcg");
    auto *view = new MedicalTimelineView({});
    view->setEvents({ { "visit:1", TimelineCategory::Visits, QDateTime(QDate(2026, 8, 25), QTime()), title,
                        details } });
    show(view);
    // The narrow width forces the wrapping: at 560 pixels the title needs a second line and the
    // details would need more than three.
    navigator->setGeometry(0, 0, 560, 600);
    QCoreApplication::processEvents();
    for (const auto &[text, lines] : { std::pair(title, 2), std::pair(details, 3) }) {
        TextLabel *label = nullptr;
        for (TextLabel *shown : view->findChildren<TextLabel *>()) {
            // The label is found by its whole text, so text() must still return all of it although
            // the row shows it cut.
            if (shown->text() == text)
                label = shown;
        }
        ASSERT_NE(label, nullptr) << text.toStdString();
        label->grab(); // painted once, as on screen
        const int lineHeight = label->fontMetrics().lineSpacing();
        // Together the two bounds fix the number of lines: the title must be taller than one line
        // and at most two, the details taller than two and at most three, with 2 pixels to spare.
        EXPECT_LE(label->height(), lines * lineHeight + 2) << text.toStdString();
        EXPECT_GT(label->height(), (lines - 1) * lineHeight) << text.toStdString();
        // The tooltip is read as HTML and turned back to plain text, so markup or escaped
        // characters in it do not count as a difference.
        EXPECT_EQ(QTextDocumentFragment::fromHtml(label->toolTip()).toPlainText(), text);
        EXPECT_EQ(nameOf(label), text);
    }
}

} // namespace
} // namespace corvane
