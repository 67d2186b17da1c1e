/*
 * Runs the records widgets against a store whose reads or writes of a chosen kind fail, and checks
 * what the user is told. One test puts a report pane and an attachments section in one window,
 * clicks through delete, attach and remove, and checks that the stored data stays as it was. The
 * other switches a records page to views that cannot load. Data and widgets are set up before the
 * failure is switched on, since the setup itself uses the store.
 */
#include "features/records/records_screen.h"
#include "features/records/report_detail.h"
#include "records_fixture.h"
#include "widgets/clinical_attachments.h"
#include "widgets/lumenary_dialog.h"

#include <QVBoxLayout>

using namespace corvane;

namespace {

// The records screens over a store that fails on demand.
class RecordsFailuresTest : public RecordsFixture
{
public:
    // Answers the confirmation that the click opens.
    void confirmWith(QAbstractButton *button, const QString &answer)
    {
        // Arranged ahead of the click, so that the answer is in place if the click blocks until
        // its dialog closes.
        later([this, answer] {
            auto *dialog = qobject_cast<LumenaryDialog *>(top());
            // A failed ASSERT leaves just this lambda: the press is skipped and the test goes on.
            ASSERT_NE(dialog, nullptr);
            press(dialog, answer);
        });
        button->click();
    }

    QAbstractButton *visibleButton(QWidget *root, const QString &name) const
    {
        // Matching the tooltip as well finds buttons that show an icon and no text.
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
            if ((b->text() == name || b->toolTip() == name) && b->isVisibleTo(root))
                return b;
        }
        ADD_FAILURE() << "no button " << name.toStdString();
        return nullptr;
    }

    // Counts the change callbacks of both widgets; a failed write must not raise it.
    int changes = 0;
};

} // namespace

TEST_F(RecordsFailuresTest, AFailedWriteSaysWhatCouldNotBeDoneAndChangesNothing)
{
    const QDateTime at(QDate(2025, 11, 2), QTime(8, 0));
    // The attach case needs a report without a file, the remove case one that has a file.
    const ReportRecord bare = addReport(QStringLiteral("Lipids"), at, { line(QStringLiteral("ldl"), "120") });
    const ReportRecord filed = addReport(QStringLiteral("Thyroid"), at, { line(QStringLiteral("tsh"), "2") });
    store->addAttachmentBytes("png", QStringLiteral("report"), filed.id, QStringLiteral("image/png"),
                              QStringLiteral("scan.png"));

    auto *home = new QWidget;
    auto *column = new QVBoxLayout(home);
    auto *pane = new ReportDetailPane(*store, bare, [this] { ++changes; }, files.services());
    auto *section = new ClinicalAttachmentsSection(*store, QStringLiteral("report"), filed.id,
                                                   [this] { ++changes; }, QStringLiteral("Original file"),
                                                   QString(), files.services());
    column->addWidget(pane);
    column->addWidget(section);
    show(home);
    failWritesTo(QStringLiteral("report"));
    failWritesTo(QStringLiteral("attachment"));

    const struct
    {
        const char *message;
        std::function<void()> act;
    } cases[] = {
        { "Could not delete the report: ",
          [&] { confirmWith(visibleButton(pane, QStringLiteral("Delete")), QStringLiteral("Delete")); } },
        { "Could not attach the file: ",
          [&] {
              // The picker's answer has to be queued before the click that asks for it.
              files.picker->queued.append({ writeFile(QStringLiteral("lab.pdf"), "%PDF") });
              visibleButton(pane, QStringLiteral("Attach original"))->click();
          } },
        { "Could not remove the file: ",
          [&] { confirmWith(visibleButton(section, QStringLiteral("Remove")), QStringLiteral("Remove")); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // Replaces the previous case's message, whose "disk full" ending could otherwise satisfy
        // the second check below.
        SnackBar::show(navigator, QStringLiteral("marker"));
        c.act();
        EXPECT_TRUE(snackText().startsWith(QString::fromLatin1(c.message))) << snackText().toStdString();
        EXPECT_TRUE(snackText().endsWith(QStringLiteral("disk full"))) << snackText().toStdString();
    }
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(store->reports().size(), 2);
    EXPECT_TRUE(store->listAttachments(QStringLiteral("report"), bare.id).isEmpty());
    EXPECT_EQ(store->listAttachments(QStringLiteral("report"), filed.id).size(), 1);
}

TEST_F(RecordsFailuresTest, AFailedLoadOfVisitsOrDocumentsSaysSoInsteadOfNone)
{
    auto *page = new RecordsScreen(*store, true, services());
    show(page);
    // Failing the visit reads alone is expected to stop the documents view as well.
    failReadsOf(QStringLiteral("visit"));
    const struct
    {
        RecordsFilter filter;
        const char *shown;
    } cases[] = {
        { RecordsFilter::visits, "Could not load visits." },
        { RecordsFilter::documents, "Could not load documents." },
    };
    for (const auto &c : cases) {
        page->setFilter(c.filter);
        // Comparing the whole list also rules out a "none yet" text beside the error.
        EXPECT_EQ(textsOf(page->listContent()), QStringList { QString::fromLatin1(c.shown) });
    }
}
