/*
 * Checks how the store's two lab entries, one for text and one for word boxes, depend on the
 * catalogue. Without an open catalogue both must fail with the same message, and after the file is
 * replaced and updated both must read by the new one.
 */
#include "lab_catalog_fixture.h"

#include "support/catalog_file.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

class LabStoreEntryTest : public StoreFixture
{
protected:
    // The small catalogue must be in place before reopen, so that the store opened for each test
    // reads it.
    void SetUp() override
    {
        StoreFixture::SetUp();
        writeCatalogFile(shippedCatalogPath(), QStringLiteral("1"), kLabCatalog);
        reopen();
    }
};

const QString kNotOpen = QStringLiteral("The test catalogue is not open. Try again in a moment.");

} // namespace

TEST_F(LabStoreEntryTest, BothEntriesFailWhileTheCatalogueIsClosed)
{
    const std::unique_ptr<LocalStore> closed = makeStore();
    EXPECT_EQ(stateErrorOf([&] { closed->parseLabText(QStringLiteral("Haemoglobin 13.5 g/dL"), {}); }),
              kNotOpen);
    // Empty input fails too: an early return for nothing to read must not hide the closed
    // catalogue.
    EXPECT_EQ(stateErrorOf([&] { closed->parseLabText({}, {}); }), kNotOpen);
    EXPECT_EQ(stateErrorOf([&] { closed->parseLabFromBoxes({}, {}, {}); }), kNotOpen);
    EXPECT_EQ(
        stateErrorOf([&] {
            closed->parseLabFromBoxes(printedRow({ "Haemoglobin", "13.5", "g/dL", "13-17" }, 100), {}, {});
        }),
        kNotOpen);
}

TEST_F(LabStoreEntryTest, TheMatchersReadTheCatalogueThatIsOpenNow)
{
    const QString text = QStringLiteral("Gamma GT 40 U/L");
    const QList<WordBox> boxes = printedRow({ "Gamma GT", "40", "U/L", "10 - 50" }, 100);
    // No result yet proves that ggt is unknown at first, and makes the store read once with the
    // old catalogue before it changes.
    EXPECT_TRUE(store->parseLabText(text, text).isEmpty());
    EXPECT_TRUE(store->parseLabFromBoxes(boxes, text, text).isEmpty());

    // A new catalogue file in place, opened again as after an update.
    writeCatalogFile(
        store->catalogHost().cacheFile(), QStringLiteral("1"),
        kLabCatalog
            + QStringList { "INSERT INTO parameter VALUES ('ggt', 'Gamma GT', 'GGT', 'U/L', 'liver')" });
    store->updateCatalogFromHost();

    const QList<ParsedLabLine> fromText = store->parseLabText(text, text);
    ASSERT_EQ(fromText.size(), 1);
    EXPECT_EQ(fromText.first().code, QStringLiteral("ggt"));
    const QList<ParsedLabLine> fromBoxes = store->parseLabFromBoxes(boxes, text, text);
    ASSERT_EQ(fromBoxes.size(), 1);
    EXPECT_EQ(fromBoxes.first().code, QStringLiteral("ggt"));
    // The text matcher leaves the score unset, and the same text is passed here, so a score shows
    // the line did not come from the text.
    EXPECT_TRUE(fromBoxes.first().score); // read from the boxes
}
