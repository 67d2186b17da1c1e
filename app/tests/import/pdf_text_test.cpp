/*
 * Checks how PDF text is read, using generated files with Poppler, fakes that force the fallbacks,
 * and a background job that asks for passwords. The extractor tries its reader first; where that
 * yields no text it may go on to a command line converter and a raw scan of the bytes, and it ends
 * with a status. Fake readers and programs go in through its constructor, and a log kept by the
 * test records what the program was given. The job runs an extractor on a worker and reports to a
 * callback, so its tests keep the event loop turning while they wait.
 */
#include "ocr_normalize.h"
#include "features/import/pdf_password_prompt.h"
#include "features/import/pdf_read_job.h"
#include "features/import/pdf_reader.h"
#include "features/import/pdf_text.h"
#include "features/import/pdf_to_text_program.h"
#include "features/import/poppler_pdf_reader.h"
#include "support/pdf_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>

using namespace corvane;

namespace {

// A file that cannot be opened looks the same as an empty one, so a missing fixture shows up in a
// later check and not here.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE leaves the function with a bare return; a failure ends this
// helper but not its caller.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The in-process reader alone, so results do not depend on an installed converter.
PdfTextExtractor readerOnly()
{
    // The null program stands for no converter at all.
    return PdfTextExtractor(std::make_unique<PopplerPdfReader>(), nullptr);
}

const QString kReport = QStringLiteral("Glucose 95 mg/dL 70 - 110\nHemoglobin 13.5 g/dL");

class PdfFiles : public ::testing::Test
{
protected:
    // Builds the files once for the whole suite, so tests must leave them unchanged. The directory
    // comes first because file() resolves names through it.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        writePdf(file("plain.pdf"), { kReport });
        writePdf(file("three.pdf"), { kReport, QString(), QStringLiteral("Urea 30 mg/dL") });
        // Either of the two passwords opens this file, as the status table below expects.
        encryptPdf(file("plain.pdf"), file("protected.pdf"), "s3cret", "own3r");
        // With an empty user password the file opens without a question, yet it still carries the
        // encryption marker.
        encryptPdf(file("plain.pdf"), file("owner_only.pdf"), "", "own3r");
        writeFile(file("zero.pdf"), QByteArray());
        writeFile(file("not_pdf.pdf"), "Glucose 95 mg/dL, typed into a text file");
        const QByteArray plain = readAll(file("plain.pdf"));
        // Keeps the first 80 percent. A PDF has its cross-reference data and trailer at the end,
        // so this cut removes what a reader looks up first.
        writeFile(file("truncated.pdf"), plain.left(plain.size() * 8 / 10));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        // The pointer is cleared so that a repeated run of the suite starts from a known state.
        dir = nullptr;
    }
    // Dereferences dir unchecked, so it can be called only between suite set-up and tear-down.
    static QString file(const QString &name) { return dir->filePath(name); }

    static QTemporaryDir *dir;
};

QTemporaryDir *PdfFiles::dir = nullptr;

} // namespace

TEST_F(PdfFiles, StatusOfEachKindOfFile)
{
    const struct
    {
        QString name;
        bool asBytes;
        QString password;
        // Without a password a protected file reports needsPassword; with one that does not fit it
        // reports wrongPassword.
        PdfExtractStatus status;
    } cases[] = {
        { "plain.pdf", true, {}, PdfExtractStatus::ok },
        { "plain.pdf", false, {}, PdfExtractStatus::ok },
        { "protected.pdf", true, {}, PdfExtractStatus::needsPassword },
        { "protected.pdf", true, "wrong", PdfExtractStatus::wrongPassword },
        { "protected.pdf", false, "s3cret", PdfExtractStatus::ok },
        { "protected.pdf", true, "own3r", PdfExtractStatus::ok },
        { "owner_only.pdf", true, {}, PdfExtractStatus::ok },
        { "zero.pdf", false, {}, PdfExtractStatus::failed },
        { "missing.pdf", false, {}, PdfExtractStatus::failed },
        { "not_pdf.pdf", true, {}, PdfExtractStatus::failed },
        { "truncated.pdf", true, {}, PdfExtractStatus::failed },
    };
    const PdfTextExtractor extractor = readerOnly();
    for (const auto &c : cases) {
        // The path is handed over in both cases. Empty bytes leave the extractor to read the file
        // itself.
        const QByteArray bytes = c.asBytes ? readAll(file(c.name)) : QByteArray();
        const PdfExtractResult r = extractor.extract(file(c.name), bytes, c.password);
        const std::string what = c.name.toStdString() + " password=" + c.password.toStdString();
        // Compares the statuses as text, so a mismatch prints words and not bare enum values.
        EXPECT_EQ(pdfExtractStatusText(r.status), pdfExtractStatusText(c.status)) << what;
        EXPECT_EQ(r.text.has_value(), c.status == PdfExtractStatus::ok) << what;
        EXPECT_EQ(r.wordBoxes.has_value(), c.status == PdfExtractStatus::ok) << what;
        if (r.text)
            EXPECT_TRUE(r.text->contains("Hemoglobin")) << what;
    }
    // Neither a path nor bytes: nothing to read counts as failed, not as empty.
    EXPECT_EQ(extractor.extract(QString(), QByteArray()).status, PdfExtractStatus::failed);
}

TEST_F(PdfFiles, PagesAreMarkedAndBlankPagesKeepTheNumbering)
{
    const PdfExtractResult r = readerOnly().extract(file("three.pdf"), QByteArray());
    ASSERT_EQ(r.status, PdfExtractStatus::ok);
    // The second page is blank and gets no marker, but the third keeps its number and the total
    // stays 3.
    const QString raw = "--- page 1 of 3 ---\nGlucose 95 mg/dL 70 - 110\nHemoglobin 13.5 g/dL\n\n"
                        "--- page 3 of 3 ---\nUrea 30 mg/dL";
    EXPECT_EQ(*r.text, normalizeOcrLabText(raw));
    // The text as assembled is kept beside the normalized one, line breaks and markers included.
    EXPECT_EQ(*r.sourceText, raw);

    ASSERT_TRUE(r.wordBoxes.has_value());
    QStringList words;
    for (const WordBox &box : *r.wordBoxes) {
        // Tags the word with its page, so one list comparison covers text, order and page numbers.
        words << box.text + "@" + QString::number(box.page);
        EXPECT_GT(box.w, 1.0);
        EXPECT_GT(box.h, 1.0);
        EXPECT_FALSE(box.font.has_value());
    }
    EXPECT_EQ(words,
              QStringList({ "Glucose@1", "95@1", "mg/dL@1", "70@1", "-@1", "110@1", "Hemoglobin@1", "13.5@1",
                            "g/dL@1", "Urea@3", "30@3", "mg/dL@3" }));
    // Same row, reading order left to right; the second row lies below.
    const QList<WordBox> &boxes = *r.wordBoxes;
    EXPECT_DOUBLE_EQ(boxes[0].y, boxes[1].y);
    EXPECT_LT(boxes[0].right(), boxes[1].x);
    // boxes[6] is Hemoglobin, the first word after the six of the Glucose row. Asking for half a
    // box height keeps small offsets within one row from passing as a new row.
    EXPECT_GT(boxes[6].y, boxes[0].y + boxes[0].h / 2);
}

TEST_F(PdfFiles, EncryptionMarkerTellsProtectedFilesApart)
{
    EXPECT_TRUE(pdfLooksEncrypted(file("protected.pdf"), QByteArray()));
    // This file opens without a password and is still reported: the marker says that a file is
    // encrypted, not that a password is needed.
    EXPECT_TRUE(pdfLooksEncrypted(QString(), readAll(file("owner_only.pdf"))));
    EXPECT_FALSE(pdfLooksEncrypted(file("plain.pdf"), QByteArray()));
    EXPECT_FALSE(pdfLooksEncrypted(QString(), QByteArray()));
}

TEST_F(PdfFiles, DiagnosticsNeverCarryThePassword)
{
    // Static because a message handler is a plain function pointer, so the lambda cannot capture a
    // local. It outlives the test, hence the clear before use.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &m) { messages << m; });
    const QByteArray bytes = readAll(file("protected.pdf"));
    const PdfTextExtractor extractor;
    const auto wrong = extractor.extract(file("protected.pdf"), bytes, "Hunter2-wrong");
    const auto right = extractor.extract(file("protected.pdf"), bytes, "s3cret");
    // Put back before the first expectation, so an early exit or a failing check cannot leave the
    // capturing handler installed.
    qInstallMessageHandler(previous);

    EXPECT_EQ(wrong.status, PdfExtractStatus::wrongPassword);
    EXPECT_EQ(right.status, PdfExtractStatus::ok);
    for (const QString &m : messages) {
        // Looks for the front part of the wrong password, which also catches a message that quotes
        // it cut short.
        EXPECT_FALSE(m.contains("Hunter2")) << m.toStdString();
        EXPECT_FALSE(m.contains("s3cret")) << m.toStdString();
    }
}

namespace {

class FakeDocument final : public PdfDocument
{
public:
    explicit FakeDocument(QList<std::optional<PdfPageText>> pages)
        : _pages(std::move(pages))
    { }
    int pageCount() const override { return int(_pages.size()); }
    // An empty optional stands for a page that could not be read, unlike a blank page, which is
    // present but has no text. The index must be in range, since at() does not tolerate others.
    std::optional<PdfPageText> page(int index) const override { return _pages.at(index); }

private:
    QList<std::optional<PdfPageText>> _pages;
};

// Opens every document as the given pages, or fails with the given error.
class FakeReader final : public PdfReader
{
public:
    explicit FakeReader(QList<std::optional<PdfPageText>> pages)
        : _pages(std::move(pages))
    { }
    explicit FakeReader(QString error)
        : _error(std::move(error))
    { }
    PdfOpenResult open(const QByteArray &, const QString &) const override
    {
        // The error text decides the outcome, so an empty error string would mean success, with a
        // document of no pages.
        if (!_error.isEmpty())
            return { nullptr, _error };
        // Builds a new document from a copy of the pages, so one reader can be opened repeatedly
        // with the same result.
        return { std::make_unique<FakeDocument>(_pages), QString() };
    }

private:
    QList<std::optional<PdfPageText>> _pages;
    QString _error;
};

// Kept by the test because the extractor takes ownership of the program. The program writes
// through a pointer, so the log must outlive the extractor.
struct ProgramLog
{
    int runs = 0;
    QStringList arguments;
    QByteArray fileSeen;
};

class FakeProgram final : public PdfToTextProgram
{
public:
    FakeProgram(bool installed, ProgramRun answer, ProgramLog *log)
        : _installed(installed)
        , _answer(std::move(answer))
        , _log(log)
    { }
    std::optional<QString> locate() const override
    {
        return _installed ? std::optional<QString>("/usr/bin/pdftotext") : std::nullopt;
    }
    ProgramRun run(const QString &, const QStringList &arguments, std::stop_token) const override
    {
        ++_log->runs;
        _log->arguments = arguments;
        // Argument 3 is the input path, after -layout, -enc and UTF-8. It has to be read during
        // the run, as a temporary copy is gone once the extractor returns. With a shorter list
        // value() gives an empty path instead of failing.
        _log->fileSeen = readAll(arguments.value(3));
        return _answer;
    }

private:
    bool _installed;
    ProgramRun _answer;
    ProgramLog *_log;
};

// A run that came to its own end: failure stays unset even for a nonzero code, which keeps it
// apart from a run that was stopped.
ProgramRun exited(int code, const QByteArray &out, const QByteArray &err = {})
{
    return { std::nullopt, code, out, err };
}

// A page that is read without error but holds nothing except whitespace, so the extractor has to
// look elsewhere for text.
PdfPageText blankPage()
{
    return { QStringLiteral("  \n "), {} };
}

} // namespace

TEST(PdfTextFallbacks, ConverterThenRawScanThenStatus)
{
    // The raw scan picks up strings in parentheses shown with Tj. The TJ array and the hex string
    // on the second line are there to be passed over, so neither appears in the expected text.
    const QByteArray scannable = "%PDF-1.4\nBT /F1 12 Tf (Glucose 95 mg/dL) Tj ET\n"
                                 "BT [(Hidden) -20 (array)] TJ <48656c6c6f> Tj ET\n"
                                 "BT (Ratio \\(A\\)\\tB\\\\C\\r\\nNext) Tj ET";
    // Escapes are resolved on the way: the bracketed A keeps its parentheses, the escaped tab
    // becomes a space, the double backslash a single one, and the escaped CR LF one line break.
    const QByteArray scanned = "Glucose 95 mg/dL\nRatio (A) B\\C\nNext";
    const QByteArray plain = "%PDF-1.4 nothing readable";
    const QByteArray encrypted = "%PDF-1.4 /Encrypt 5 0 R";
    const ProgramRun converted = exited(0, "  Urea   30 mg/dL \n");
    // The message on standard error alone marks the file as protected; the bytes used with it have
    // no encryption marker.
    const ProgramRun refused = exited(1, "", "Command Line Error: Incorrect password");
    const ProgramRun overran = { QString("no result within 30000 ms; stopped"), -1, {}, {} };
    const QList<std::optional<PdfPageText>> blankDocument { blankPage(), blankPage() };

    // The marker acts differently by case. If the reader rejects the file, it leads straight to
    // needsPassword. If the reader opens blank pages and no password was given, the converter is
    // still tried, and the marker decides after it fails.
    const struct
    {
        const char *what;
        bool readerOpens; // else it fails with an error that does not mention a password
        bool installed;
        ProgramRun program;
        QByteArray bytes;
        QString password;
        PdfExtractStatus status;
        // Text before normalizing; empty means that no text is expected, not an empty one.
        QString rawText;
        // Zero together with an installed program proves that the converter was passed over, not
        // that it ran and failed.
        int runs;
    } cases[] = {
        // clang-format off
        {"converter text",               false, true,  converted,     plain,     {},   PdfExtractStatus::ok,            "Urea   30 mg/dL", 1},
        {"blank pages, converter text",  true,  true,  converted,     plain,     {},   PdfExtractStatus::ok,            "Urea   30 mg/dL", 1},
        {"no converter, raw scan",       false, false, {},            scannable, {},   PdfExtractStatus::ok,            scanned,           0},
        {"converter overran, raw scan",  false, true,  overran,       scannable, {},   PdfExtractStatus::ok,            scanned,           1},
        {"converter empty, raw scan",    false, true,  exited(0, " "), scannable, {},  PdfExtractStatus::ok,            scanned,           1},
        // A password never goes on the converter's command line.
        {"password skips converter",     false, true,  converted,     scannable, "pw", PdfExtractStatus::ok,            scanned,           0},
        {"blank pages, marker, password", true, true,  converted,     encrypted, "pw", PdfExtractStatus::wrongPassword, {},                0},
        {"converter refuses",            true,  true,  refused,       plain,     {},   PdfExtractStatus::needsPassword, {},                1},
        {"blank pages, marker, converter fails", true, true, exited(1, ""), encrypted, {}, PdfExtractStatus::needsPassword, {},       1},
        {"reader fails, marker",         false, true,  converted,     encrypted, {},   PdfExtractStatus::needsPassword, {},                0},
        {"nothing anywhere",             false, true,  exited(1, ""), plain,     {},   PdfExtractStatus::failed,        {},                1},
        {"blank pages, nothing else",    true,  false, {},            plain,     {},   PdfExtractStatus::empty,         {},                0},
        // clang-format on
    };
    for (const auto &c : cases) {
        ProgramLog log;
        auto reader = c.readerOpens ? std::make_unique<FakeReader>(blankDocument)
                                    : std::make_unique<FakeReader>(QString("bad xref"));
        const PdfTextExtractor extractor(std::move(reader),
                                         std::make_unique<FakeProgram>(c.installed, c.program, &log));
        const PdfExtractResult r = extractor.extract(QString(), c.bytes, c.password);
        EXPECT_EQ(pdfExtractStatusText(r.status), pdfExtractStatusText(c.status)) << c.what;
        EXPECT_EQ(r.text, c.rawText.isEmpty() ? std::nullopt : std::optional(normalizeOcrLabText(c.rawText)))
            << c.what;
        // Word positions come from the reader's pages, and in these cases the text comes from the
        // converter or the raw scan, or there is none.
        EXPECT_FALSE(r.wordBoxes.has_value()) << c.what;
        EXPECT_EQ(log.runs, c.runs) << c.what;
    }
}

TEST(PdfTextFallbacks, ReaderPasswordErrorIsAPasswordStatus)
{
    // The bytes carry no marker, so the reader's error text alone reveals the protection. Whether
    // a password was passed then chooses between needsPassword and wrongPassword.
    const PdfTextExtractor extractor(std::make_unique<FakeReader>(QString("Document is Encrypted")), nullptr);
    EXPECT_EQ(extractor.extract(QString(), "%PDF-1.7", QString()).status, PdfExtractStatus::needsPassword);
    EXPECT_EQ(extractor.extract(QString(), "%PDF-1.7", "x").status, PdfExtractStatus::wrongPassword);
}

TEST(PdfTextFallbacks, ConverterReadsAPrivateCopyThatIsRemovedAfterwards)
{
    ProgramLog log;
    const QByteArray bytes = "%PDF-1.4 bytes in memory";
    const PdfTextExtractor extractor(std::make_unique<FakeReader>(QString("bad xref")),
                                     std::make_unique<FakeProgram>(true, exited(0, "Urea 30"), &log));
    // The path does not exist, so success shows that the converter worked from the bytes.
    ASSERT_EQ(extractor.extract("/nonexistent/report.pdf", bytes).status, PdfExtractStatus::ok);
    // Stops here on a wrong count, because the at() calls below need five arguments.
    ASSERT_EQ(log.arguments.size(), 5);
    EXPECT_EQ(log.arguments.mid(0, 3), QStringList({ "-layout", "-enc", "UTF-8" }));
    EXPECT_EQ(log.arguments.at(4), QString("-"));
    const QString copy = log.arguments.at(3);
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith("corvane_import_")) << copy.toStdString();
    EXPECT_EQ(log.fileSeen, bytes);
    // Checked after extract() has returned; the fake program saw the contents while the copy still
    // existed.
    EXPECT_FALSE(QFileInfo::exists(copy));

    // An existing file is read in place.
    QTemporaryDir dir;
    const QString path = dir.filePath("report.pdf");
    writeFile(path, bytes);
    ASSERT_EQ(extractor.extract(path, QByteArray()).status, PdfExtractStatus::ok);
    EXPECT_EQ(log.arguments.at(3), path);
}

TEST(PdfTextFallbacks, ChoosesThePageTextThatReadsLikeRows)
{
    auto line = [](const QString &text, double top, QList<PdfTextWord> words = {}) {
        return PdfTextLine { text, { 50, top, 200, top + 12 }, 0, words };
    };
    const QList<PdfTextLine> rows { line("Urea 30 mg/dL", 10) };
    // The broken layout spreads name, value and unit over three lines and loses to the positioned
    // line that has them in one row.
    const struct
    {
        const char *what;
        QString layoutText;
        // Given out of order in the last case: tops 40, 30 and 20 come out as 20 then 40, and the
        // blank line at 30 is dropped.
        QList<PdfTextLine> lines;
        QString chosen;
    } cases[] = {
        // Equal scores: the layout-preserving text wins.
        { "tie", "Glucose 95 mg/dL", rows, "Glucose 95 mg/dL" },
        { "broken layout", "Glucose\n95\nmg/dL", rows, "Urea 30 mg/dL" },
        { "no layout", "", rows, "Urea 30 mg/dL" },
        { "lines sorted by position",
          "",
          { line("Second 2 g/dL", 40), line("  ", 30), line("First 1 g/dL", 20) },
          "First 1 g/dL\nSecond 2 g/dL" },
    };
    for (const auto &c : cases) {
        const PdfTextExtractor extractor(std::make_unique<FakeReader>(QList<std::optional<PdfPageText>> {
                                             PdfPageText { c.layoutText, c.lines } }),
                                         nullptr);
        const PdfExtractResult r = extractor.extract(QString(), "%PDF");
        ASSERT_EQ(r.status, PdfExtractStatus::ok) << c.what;
        EXPECT_EQ(r.text, normalizeOcrLabText("--- page 1 of 1 ---\n" + c.chosen)) << c.what;
    }
}

TEST(PdfTextFallbacks, WordBoxesFromLinesAndWords)
{
    // A line without words becomes one box with its text trimmed; a line with words gives a box
    // per word, and blank ones are skipped. Thus three lines yield three boxes: one from the
    // first, two from the second, none from the third.
    const QList<PdfTextLine> lines {
        { "  Hb 13.5  ", { 10, 20, 10, 20 }, 0, {} },
        { "Na 140",
          { 10, 40, 90, 52 },
          0,
          { { "Na", { 30, 40, 10, 52 }, QString("Arial") },
            { "  ", { 40, 40, 45, 52 }, std::nullopt },
            { "140", { 50, 40, 70, 40.5 }, std::nullopt } } },
        { "   ", { 0, 60, 10, 70 }, 0, {} },
    };
    const PdfTextExtractor extractor(std::make_unique<FakeReader>(QList<std::optional<PdfPageText>> {
                                         blankPage(), PdfPageText { "", lines } }),
                                     nullptr);
    const PdfExtractResult r = extractor.extract(QString(), "%PDF");
    ASSERT_EQ(r.status, PdfExtractStatus::ok);
    ASSERT_TRUE(r.wordBoxes.has_value());
    const QList<WordBox> &boxes = *r.wordBoxes;
    ASSERT_EQ(boxes.size(), 3);
    const struct
    {
        QString text;
        double x, y, w, h;
        std::optional<QString> font;
    } expected[] = {
        { "Hb 13.5", 10, 20, 1, 1, std::nullopt },
        { "Na", 30, 40, 20, 12, QString("Arial") },
        { "140", 50, 40, 20, 1, std::nullopt },
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes[i].text, expected[i].text);
        EXPECT_DOUBLE_EQ(boxes[i].x, expected[i].x);
        EXPECT_DOUBLE_EQ(boxes[i].y, expected[i].y);
        EXPECT_DOUBLE_EQ(boxes[i].w, expected[i].w);
        EXPECT_DOUBLE_EQ(boxes[i].h, expected[i].h);
        EXPECT_EQ(boxes[i].font, expected[i].font);
        // Pages count from 1, and the blank page before this one keeps its number.
        EXPECT_EQ(boxes[i].page, 2);
        EXPECT_EQ(boxes[i].conf, 100);
    }
}

TEST(PdfTextFallbacks, UnreadablePageFailsTheDocument)
{
    // The first page has good text, but one unreadable page is enough to fail; the text already
    // read is not returned as a partial result.
    const PdfTextExtractor extractor(std::make_unique<FakeReader>(QList<std::optional<PdfPageText>> {
                                         PdfPageText { "Urea 30 mg/dL", {} }, std::nullopt }),
                                     nullptr);
    EXPECT_EQ(extractor.extract(QString(), "%PDF").status, PdfExtractStatus::failed);
}

TEST(PdfTextFallbacks, RawScanOfALargeFileFindsTextInEveryChunk)
{
    // About 3 MB in total: 3000 rows, each followed by 1000 filler bytes. The exact count at the
    // end would change if a row were lost or read twice where two chunks meet.
    QByteArray bytes = "%PDF-1.4\n";
    for (int i = 0; i < 3000; ++i)
        bytes += "BT (Row " + QByteArray::number(i) + " 95 mg/dL) Tj ET\n" + QByteArray(1000, 'x') + '\n';
    const PdfTextExtractor extractor(std::make_unique<FakeReader>(QString("bad xref")), nullptr);
    const PdfExtractResult r = extractor.extract(QString(), bytes);
    ASSERT_EQ(r.status, PdfExtractStatus::ok);
    EXPECT_EQ(r.text->count("mg/dL"), 3000);
}

TEST(SystemPdfToText, StopsAProgramThatOverrunsItsTimeLimitOrIsAskedToStop)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("slow.sh");
    writeFile(script, "#!/bin/sh\nsleep 30\necho late\n");
    // Without the execute bit the script could not start, and the run would report a failure that
    // has nothing to do with the time limit.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QElapsedTimer clock;
    clock.start();
    // The limit is 300 ms against a script that sleeps 30 seconds. The 10 second bound leaves room
    // for a slow machine and still rules out waiting for the script.
    const ProgramRun run = SystemPdfToText(300).run(script, {});
    EXPECT_TRUE(run.failure.has_value());
    EXPECT_LT(clock.elapsed(), 10'000);

    // A stop ends the run long before its limit: without it the script
    // would finish, print and exit 0.
    std::stop_source stop;
    // run() blocks until the program ends, so it goes to another thread while this one requests
    // the stop. The script path is captured by reference, which holds because the test waits for
    // the run before leaving.
    QFuture<ProgramRun> running
        = QtConcurrent::run([&script, token = stop.get_token()] { return SystemPdfToText(60'000).run(script, {}, token); });
    QTest::qWait(100);
    stop.request_stop();
    running.waitForFinished();
    // The exact message tells a requested stop from an expired limit, which also sets failure.
    EXPECT_EQ(running.result().failure, QStringLiteral("stopped before it finished"));
    EXPECT_TRUE(running.result().standardOutput.isEmpty());

    // A program that cannot be started is reported through failure as well, with no exception.
    const ProgramRun missing = SystemPdfToText().run(dir.filePath("absent"), {});
    EXPECT_TRUE(missing.failure.has_value());
}

TEST_F(PdfFiles, InstalledConverterTakesOverWhenTheReaderFails)
{
    const SystemPdfToText program;
    if (!program.locate())
        GTEST_SKIP() << "pdftotext is not installed";
    // This reader rejects the document, so the text found below must have come from the installed
    // program.
    const PdfTextExtractor extractor(std::make_unique<FakeReader>(QString("bad xref")),
                                     std::make_unique<SystemPdfToText>());
    const PdfExtractResult r = extractor.extract(QString(), readAll(file("three.pdf")));
    ASSERT_EQ(r.status, PdfExtractStatus::ok);
    EXPECT_TRUE(r.text->contains("Urea 30 mg/dL"));
    // Converter text is passed on without page markers, even for a document of three pages.
    EXPECT_FALSE(r.text->contains("--- page"));
    EXPECT_FALSE(r.wordBoxes.has_value());
}

namespace {

// Answers each question at once with the next prepared answer (none cancels).
class ScriptedPrompt final : public PdfPasswordPrompt
{
public:
    ScriptedPrompt(QList<std::optional<QString>> answers, bool shown, QList<bool> *asked)
        : _answers(std::move(answers))
        , _shown(shown)
        , _asked(asked)
    { }
    bool stillShown() const override { return _shown; }
    // Calls back before it returns, unlike the dialog prompt, whose answer arrives later. The flag
    // is logged first, so the list keeps the order of the questions.
    void ask(bool wrong, Answer answer) override
    {
        *_asked << wrong;
        // Running out of answers counts as a cancel, so a job that asks too often ends and shows
        // the extra question in the log.
        answer(_answers.isEmpty() ? std::nullopt : _answers.takeFirst());
    }

private:
    QList<std::optional<QString>> _answers;
    bool _shown;
    QList<bool> *_asked;
};

// Reads and waits for the read to end; none when it never did.
std::optional<PdfRead> readAndWait(PdfReadJob &job, const QString &path, const QByteArray &bytes = {})
{
    std::optional<PdfRead> ended;
    EXPECT_TRUE(job.start(path, bytes, [&ended](const PdfRead &read) { ended = read; }));
    // Waiting this way keeps events flowing, which the job needs to bring its result back from the
    // worker.
    EXPECT_TRUE(QTest::qWaitFor([&ended] { return ended.has_value(); }, 20'000));
    return ended;
}

// A document of many pages, each taking a moment, that counts the pages read.
class SlowReader final : public PdfReader
{
public:
    explicit SlowReader(std::shared_ptr<std::atomic<int>> pagesRead)
        : _pagesRead(std::move(pagesRead))
    { }
    PdfOpenResult open(const QByteArray &, const QString &) const override
    {
        class Document final : public PdfDocument
        {
        public:
            explicit Document(std::shared_ptr<std::atomic<int>> read)
                : _read(std::move(read))
            { }
            int pageCount() const override { return kPages; }
            std::optional<PdfPageText> page(int) const override
            {
                // Counted before the pause, so a waiting test sees the first page as soon as its
                // reading begins.
                ++*_read;
                // 200 pages at 5 ms take at least a second, which leaves time to stop a read
                // halfway.
                QThread::msleep(5);
                return PdfPageText { QStringLiteral("Glucose 95 mg/dL"), {} };
            }

        private:
            std::shared_ptr<std::atomic<int>> _read;
        };
        return { std::make_unique<Document>(_pagesRead), QString() };
    }

    static constexpr int kPages = 200;

private:
    // Atomic because the worker writes it while the test reads it, and shared so that it stays
    // alive for a worker that outlasts the job.
    std::shared_ptr<std::atomic<int>> _pagesRead;
};

} // namespace

TEST_F(PdfFiles, AReadAsksForThePasswordUntilItOpens)
{
    const std::optional<QString> cancel;
    const struct
    {
        QString name;
        // Used up in order. With nope then s3cret the first question has the flag false, the
        // second true, and then the file opens. An s3cret placed after a cancel must stay unused.
        QList<std::optional<QString>> answers;
        // False stands for a prompt whose screen is gone: the job must end without asking, even
        // though a fitting answer is ready.
        bool shown;
        bool opens;
        // Set for a protected file that stayed locked. A file that opened reports false, even one
        // that carries the marker.
        bool encrypted;
        QList<bool> asked; // the "wrong" flag of each prompt
    } cases[] = {
        { "protected.pdf", { "nope", "s3cret" }, true, true, false, { false, true } },
        // An empty entry counts as no password: asked again as protected.
        { "protected.pdf", { "", "nope", cancel }, true, false, true, { false, false, true } },
        { "protected.pdf", { cancel, "s3cret" }, true, false, true, { false } },
        { "protected.pdf", { "s3cret" }, false, false, true, {} },
        { "plain.pdf", {}, true, true, false, {} },
        { "owner_only.pdf", {}, true, true, false, {} },
        { "not_pdf.pdf", { "x" }, true, false, false, {} },
    };
    for (const auto &c : cases) {
        QList<bool> asked;
        PdfReadJob job(std::make_unique<ScriptedPrompt>(c.answers, c.shown, &asked),
                       std::make_shared<const PdfTextExtractor>(std::make_unique<PopplerPdfReader>(), nullptr));
        const std::optional<PdfRead> read = readAndWait(job, file(c.name));
        ASSERT_TRUE(read) << c.name.toStdString();
        EXPECT_EQ(read->result.has_value(), c.opens) << c.name.toStdString();
        if (read->result)
            EXPECT_EQ(read->result->status, PdfExtractStatus::ok);
        EXPECT_EQ(read->encrypted, c.encrypted) << c.name.toStdString();
        EXPECT_FALSE(read->failure) << c.name.toStdString();
        EXPECT_EQ(asked, c.asked) << c.name.toStdString();
        EXPECT_FALSE(job.isRunning());
    }
}

TEST(PdfReadJob, AReadStoppedOrLeftBehindStopsItsWorkerAndSaysNothing)
{
    for (const bool destroy : { false, true }) {
        // Held by the test as well, so the count can still be read after the job and its reader
        // are gone.
        auto pagesRead = std::make_shared<std::atomic<int>>(0);
        QList<bool> asked;
        auto job = std::make_unique<PdfReadJob>(
            std::make_unique<ScriptedPrompt>(QList<std::optional<QString>> {}, true, &asked),
            std::make_shared<const PdfTextExtractor>(std::make_unique<SlowReader>(pagesRead), nullptr));
        bool ended = false;
        ASSERT_TRUE(job->start(QString(), "%PDF-1.7", [&ended](const PdfRead &) { ended = true; }));
        EXPECT_TRUE(job->isRunning());
        // One read at a time.
        EXPECT_FALSE(job->start(QString(), "%PDF-1.7", [](const PdfRead &) { }));
        // Waits for the first page, so the stop meets a read in progress and not one still queued.
        ASSERT_TRUE(QTest::qWaitFor([&pagesRead] { return *pagesRead > 0; }, 20'000));
        if (destroy)
            job.reset();
        else
            job->stop();
        // The order matters: first the worker finishes, then the events it may have posted are
        // delivered. Only after both does an unset flag prove that the callback stays silent.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        EXPECT_FALSE(ended) << destroy;
        // Fewer than 200 pages shows that the worker gave up early and did not just have its
        // result dropped.
        EXPECT_LT(*pagesRead, SlowReader::kPages) << destroy;
        if (job) {
            EXPECT_FALSE(job->isRunning());
            // A stopped job reads again.
            const std::optional<PdfRead> again = readAndWait(*job, QString(), "%PDF-1.7");
            ASSERT_TRUE(again);
            ASSERT_TRUE(again->result);
            EXPECT_TRUE(again->result->text->contains(QStringLiteral("Glucose 95")));
        }
    }
}
