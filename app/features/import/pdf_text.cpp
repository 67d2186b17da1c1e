/*
 * Turns a PDF into report text by trying three sources in order: the in-process reader, the
 * external converter and a scan of the raw bytes. extract() returns at the first that gives text
 * or a password status; otherwise the reader's own status is what remains. In the reader's stage
 * each page offers up to three candidate texts, and a score picks the one most like rows of
 * results. The extractor changes no member while it reads, and a stop reaches the stages as a
 * token that is looked at between pages and between stages.
 */
#include "features/import/pdf_text.h"

#include "ecma_regex.h"
#include "features/import/pdf_reader.h"
#include "features/import/pdf_to_text_program.h"
#include "features/import/poppler_pdf_reader.h"
#include "layout.h"
#include "ocr_normalize.h"
#include "text_util.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

PdfExtractResult statusOnly(PdfExtractStatus status)
{
    return { status, std::nullopt, std::nullopt, std::nullopt };
}

// An empty password stands for none given yet. The difference reaches the user: wrongPassword
// makes the prompt say that the last password did not unlock the report.
PdfExtractResult passwordStatus(const QString &password)
{
    return statusOnly(password.isEmpty() ? PdfExtractStatus::needsPassword : PdfExtractStatus::wrongPassword);
}

// The statuses have no value for a stop, so a caller that must tell it from a real failure looks
// at its own token.
PdfExtractResult stopped()
{
    qDebug().noquote() << QStringLiteral("pdf_text: the read was stopped");
    return statusOnly(PdfExtractStatus::failed);
}

PdfExtractResult okText(const QString &text, std::optional<QList<WordBox>> boxes = std::nullopt)
{
    return { PdfExtractStatus::ok, normalizeOcrLabText(text), std::move(boxes), text };
}

bool isPasswordStatus(PdfExtractStatus status)
{
    return status == PdfExtractStatus::needsPassword || status == PdfExtractStatus::wrongPassword;
}

// None means that there was nothing to read or the file did not open. An empty file still gives an
// empty array, so extract() checks for both.
std::optional<QByteArray> resolveBytes(const QByteArray &bytes, const QString &path)
{
    if (!bytes.isEmpty())
        return bytes;
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << QStringLiteral("pdf_text: File.readAsBytes failed for ") + path
                + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

// A hint taken from a search of the whole file. It is consulted where a stage gave no text, so a
// document that opens and yields text is not held back by it.
bool bytesLookEncrypted(const QByteArray &bytes)
{
    return bytes.contains("/Encrypt");
}

// Rests on the promise of PdfReader::open() that the error for a locked document mentions the
// password.
bool looksLikePasswordError(const QString &error)
{
    const QString lower = error.toLower();
    return lower.contains(QLatin1String("password")) || lower.contains(QLatin1String("encrypted"));
}

bool looksLikeAuthFailure(const QString &standardError)
{
    static const char *const words[]
        = { "incorrect password", "invalid password", "encrypted",     "password required",
            "owner password",     "user password",    "authentication" };
    const QString lower = standardError.toLower();
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char *word) { return lower.contains(QLatin1String(word)); });
}

// How much a candidate page text reads like report rows.
int pdfExtractScore(const QString &text)
{
    static const QRegularExpression lineBreak = ecmaRegex(QStringLiteral(R"(\r?\n)"));
    static const QRegularExpression spaces = ecmaRegex(QStringLiteral(R"(\s+)"));
    // Three letters in a row and a number somewhere after them, as in "Glucose 95".
    static const QRegularExpression wordThenNumber
        = ecmaRegex(QStringLiteral(R"([A-Za-z]{3,}.*\d+(?:\.\d+)?)"));
    static const QRegularExpression unit = ecmaRegex(
        QStringLiteral(R"(\b(mg/?dL|g/?dL|U/?L|mU/?L|uIU/?mL|µIU/?mL|ng/?mL)\b)"), EcmaFlag::CaseInsensitive);

    QStringList lines;
    for (const QString &raw : text.split(lineBreak)) {
        const QString line = trim(raw);
        if (!line.isEmpty())
            lines << line;
    }
    if (lines.isEmpty())
        return 0;

    // One line "Glucose 95 mg/dL" gets 8 for word and number, 3 for the unit and 15 for having no
    // short lines: 26. The same row broken into "Glucose", "95" and "mg/dL" gets 3 for the unit
    // and loses 40, as all three lines are short: -37. So a text that keeps its rows together
    // beats one that splits its columns.
    int score = 0;
    int shortLines = 0;
    int longLines = 0;
    for (const QString &line : lines) {
        if (!line.contains(QLatin1Char(' ')) && line.size() <= 18)
            ++shortLines;
        // The second test wants a gap in the line: "abc123" matches the pattern but is a single
        // token and earns nothing.
        if (ecmaTest(wordThenNumber, line) && line.split(spaces).size() >= 2)
            score += 8;
        if (ecmaTest(unit, line))
            score += 3;
        if (line.size() > 24)
            ++longLines;
    }
    // `lines` is not empty here, so the division holds. A share from 0.25 to 0.55 leaves the score
    // as it is.
    const double share = double(shortLines) / double(lines.size());
    if (share > 0.55)
        score -= 40;
    if (share < 0.25)
        score += 15;
    return score + longLines;
}

QString textFromPdfLines(const QList<PdfTextLine> &lines)
{
    QList<PdfTextLine> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(), [](const PdfTextLine &a, const PdfTextLine &b) {
        if (a.pageIndex != b.pageIndex)
            return a.pageIndex < b.pageIndex;
        // Tops are compared exactly, because a tolerance would not give the consistent order that
        // the sort requires. Lines at the very same place keep the reader's order.
        if (a.bounds.top != b.bounds.top)
            return a.bounds.top < b.bounds.top;
        return a.bounds.left < b.bounds.left;
    });
    QStringList texts;
    for (const PdfTextLine &line : sorted) {
        const QString text = trim(line.text);
        if (!text.isEmpty())
            texts << text;
    }
    return texts.join(QLatin1Char('\n'));
}

WordBox boxAt(const QString &text, const PdfBounds &bounds, int page, const std::optional<QString> &font)
{
    WordBox box;
    box.text = text;
    box.x = bounds.left;
    box.y = bounds.top;
    // The distance is taken without its sign and raised to at least 1, so swapped or equal edges
    // still give a box with an area: left 50 and right 50 give a width of 1.
    box.w = std::max(1.0, std::abs(bounds.right - bounds.left));
    box.h = std::max(1.0, std::abs(bounds.bottom - bounds.top));
    box.conf = 100;
    box.page = page;
    box.source = WordBoxSource::textLayer;
    box.font = font;
    return box;
}

QList<WordBox> wordBoxesFromPdfLines(const QList<PdfTextLine> &lines, int page)
{
    QList<WordBox> boxes;
    for (const PdfTextLine &line : lines) {
        // A line without separate words becomes one box over the whole line, with no font, so that
        // its text is not lost to the layout.
        if (line.words.isEmpty()) {
            const QString text = trim(line.text);
            if (!text.isEmpty())
                boxes << boxAt(text, line.bounds, page, std::nullopt);
            continue;
        }
        for (const PdfTextWord &word : line.words) {
            const QString text = trim(word.text);
            if (!text.isEmpty())
                boxes << boxAt(text, word.bounds, page, word.font);
        }
    }
    return boxes;
}

// On equal scores the layout-preserving text wins over the line text, and
// the line text over the rebuilt layout.
QString bestPageText(const QString &layoutText, const QString &lineText, const QString &rebuiltText)
{
    QString best = rebuiltText;
    for (const QString &candidate : { lineText, layoutText }) {
        // The order of the loop and the >= make the later candidate win a tie. Empty candidates
        // are passed over because an empty text scores 0 and would beat a real page that scores
        // -37; an empty `best` gives way to any text for the same reason.
        if (!candidate.isEmpty() && (best.isEmpty() || pdfExtractScore(candidate) >= pdfExtractScore(best)))
            best = candidate;
    }
    return best;
}

// Line feeds are kept, carriage returns dropped and tabs turned into spaces, so "Hb\t13.5" with
// its escape written out becomes "Hb 13.5".
QString unescapeLiteral(QString text)
{
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\\r"), QString());
    text.replace(QLatin1String("\\t"), QLatin1String(" "));
    text.replace(QLatin1String("\\("), QLatin1String("("));
    text.replace(QLatin1String("\\)"), QLatin1String(")"));
    text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return text;
}

// Literal strings shown with Tj that stand uncompressed in the file. Large
// files go through in chunks of about a mebibyte, each ending just after a
// "Tj", so that the matcher's work stays bounded.
std::optional<QString> scrapePdfStreams(const QByteArray &bytes)
{
    // A backslash is taken together with the character after it, so an escaped parenthesis does
    // not end the string: from "(Hb \(13.5\)) Tj" the capture is "Hb \(13.5\)", which unescapes to
    // "Hb (13.5)".
    static const QRegularExpression shownString
        = ecmaRegex(QStringLiteral(R"(\(([^\\()]*(?:\\.[^\\()]*)*)\)\s*Tj)"));
    constexpr qsizetype chunkSize = 1 << 20;
    constexpr qsizetype maxOverrun = 64 << 10;

    QString out;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = std::min(bytes.size(), start + chunkSize);
        if (end < bytes.size()) {
            // Looks for the first operator at or after the planned cut, so that a string is not
            // parted from its Tj. If none starts within 64 KiB, the chunk is cut at the mebibyte.
            const qsizetype operatorAt = bytes.indexOf("Tj", end);
            if (operatorAt >= 0 && operatorAt - end <= maxOverrun)
                end = operatorAt + 2;
        }
        // Latin-1 gives one character for each byte, so binary data between the strings cannot
        // fail to decode.
        const QString chunk = QString::fromLatin1(bytes.constData() + start, end - start);
        auto it = shownString.globalMatch(chunk);
        while (it.hasNext()) {
            const QString text = unescapeLiteral(it.next().captured(1));
            if (!trim(text).isEmpty())
                out += text + QLatin1Char('\n');
        }
        start = end;
    }
    out = trim(out);
    // None rather than an empty text, so that extract() does not report ok without any content.
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace

QString pdfExtractStatusText(PdfExtractStatus status)
{
    // Has no default case, so a compiler that checks switches over enums can point out a status
    // added later.
    switch (status) {
    case PdfExtractStatus::ok:
        return QStringLiteral("PdfExtractStatus.ok");
    case PdfExtractStatus::needsPassword:
        return QStringLiteral("PdfExtractStatus.needsPassword");
    case PdfExtractStatus::wrongPassword:
        return QStringLiteral("PdfExtractStatus.wrongPassword");
    case PdfExtractStatus::failed:
        return QStringLiteral("PdfExtractStatus.failed");
    case PdfExtractStatus::empty:
        return QStringLiteral("PdfExtractStatus.empty");
    }
    return {};
}

PdfTextExtractor::PdfTextExtractor()
    : PdfTextExtractor(std::make_unique<PopplerPdfReader>(), std::make_unique<SystemPdfToText>())
{ }

PdfTextExtractor::PdfTextExtractor(std::unique_ptr<PdfReader> reader,
                                   std::unique_ptr<PdfToTextProgram> program)
    : _reader(std::move(reader))
    , _program(std::move(program))
{ }

// Defined here because the header only declares PdfReader and PdfToTextProgram, and unique_ptr
// needs their full types to delete them.
PdfTextExtractor::~PdfTextExtractor() = default;

PdfExtractResult PdfTextExtractor::extract(const QString &path, const QByteArray &givenBytes,
                                           const QString &password, std::stop_token stop) const
{
    const std::optional<QByteArray> bytes = resolveBytes(givenBytes, path);
    if (!bytes || bytes->isEmpty()) {
        qDebug().noquote() << QStringLiteral("pdf_text: no readable bytes (path=") + path + QLatin1Char(')');
        return statusOnly(PdfExtractStatus::failed);
    }
    const bool encrypted = bytesLookEncrypted(*bytes);

    const PdfExtractResult inProcess = _extractWithPdfReader(*bytes, password, stop);
    // A password status ends the read here too: the caller has to ask first, and the later stages
    // make no use of a password.
    if (inProcess.status == PdfExtractStatus::ok || isPasswordStatus(inProcess.status))
        return inProcess;
    if (stop.stop_requested())
        return stopped();

    if (auto converted = _extractWithProgram(path, *bytes, password, encrypted, stop))
        return *converted;
    // A stopped converter comes back as none, like one that is not installed. Without this second
    // look the read would go on to the scan.
    if (stop.stop_requested())
        return stopped();

    // Must come before the scan: encryption covers the strings of a PDF, so what the scan found
    // would not be readable text.
    if (encrypted)
        return passwordStatus(password);

    if (const std::optional<QString> scraped = scrapePdfStreams(*bytes))
        return okText(*scraped);

    // Either failed or empty, as the other statuses have returned above.
    return statusOnly(inProcess.status);
}

PdfExtractResult PdfTextExtractor::_extractWithPdfReader(const QByteArray &bytes, const QString &password,
                                                         const std::stop_token &stop) const
{
    const PdfOpenResult opened = _reader->open(bytes, password);
    if (!opened.document) {
        qDebug().noquote() << QStringLiteral("pdf_text: the reader could not open the document: ")
                + opened.error;
        if (looksLikePasswordError(opened.error) || bytesLookEncrypted(bytes))
            return passwordStatus(password);
        return statusOnly(PdfExtractStatus::failed);
    }

    const PdfDocument &document = *opened.document;
    const int pageCount = document.pageCount();
    QStringList blocks;
    QList<WordBox> boxes;
    for (int i = 0; i < pageCount; ++i) {
        if (stop.stop_requested())
            return stopped();
        const std::optional<PdfPageText> page = document.page(i);
        if (!page) {
            qDebug().noquote()
                << QStringLiteral("pdf_text: page %1 of %2 could not be read").arg(i + 1).arg(pageCount);
            // One unreadable page gives up the whole stage, so a report with a page missing is not
            // passed off as complete. extract() then turns to the converter.
            return statusOnly(PdfExtractStatus::failed);
        }
        // Pages count from 1 in the boxes, as in the page markers, while the reader counts from 0.
        const QList<WordBox> pageBoxes = wordBoxesFromPdfLines(page->lines, i + 1);
        boxes += pageBoxes;
        const QString rebuilt = pageBoxes.isEmpty() ? QString() : layoutRowsToText(rebuildLayout(pageBoxes));
        const QString best
            = trim(bestPageText(trim(page->layoutText), trim(textFromPdfLines(page->lines)), trim(rebuilt)));
        // A page without text gets no block but keeps its number: with page 2 of 3 blank, the
        // markers read "page 1 of 3" and "page 3 of 3".
        if (!best.isEmpty()) {
            blocks << QStringLiteral("--- page %1 of %2 ---\n").arg(i + 1).arg(pageCount) + best
                    + QLatin1Char('\n');
        }
    }
    const QString text = trim(blocks.join(QLatin1Char('\n')));
    qDebug().noquote() << QStringLiteral(
                              "pdf_text: in-process reader: %1 pages, %2 characters, %3 word boxes")
                              .arg(pageCount)
                              .arg(text.size())
                              .arg(boxes.size());
    if (text.isEmpty())
        return statusOnly(PdfExtractStatus::empty);
    return okText(text, boxes.isEmpty() ? std::nullopt : std::optional<QList<WordBox>>(boxes));
}

std::optional<PdfExtractResult> PdfTextExtractor::_extractWithProgram(const QString &path,
                                                                      const QByteArray &bytes,
                                                                      const QString &password, bool encrypted,
                                                                      const std::stop_token &stop) const
{
    // A password would be visible to every local process on the converter's
    // command line; protected files are left to the in-process reader.
    if (!_program || !password.isEmpty())
        return std::nullopt;
    const std::optional<QString> program = _program->locate();
    if (!program)
        return std::nullopt;

    QString file;
    // Lives until the function returns, because its destructor removes the file that the converter
    // reads.
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/corvane_import_XXXXXX.pdf"));
    const QFileInfo given(path);
    if (!path.isEmpty() && given.isFile()) {
        file = given.absoluteFilePath();
    } else {
        // Flushed because another process reads the file and would miss bytes still in the buffer.
        if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush()) {
            qDebug().noquote() << QStringLiteral("pdf_text: temp write failed: ") + copy.errorString();
            return std::nullopt;
        }
        file = copy.fileName();
    }

    // The last "-" sends the text to standard output, and the UTF-8 option matches the decoding
    // below. -layout keeps columns side by side, which the rows of a report depend on.
    const ProgramRun run = _program->run(*program,
                                         { QStringLiteral("-layout"), QStringLiteral("-enc"),
                                           QStringLiteral("UTF-8"), file, QStringLiteral("-") },
                                         stop);
    if (run.failure) {
        qDebug().noquote() << QStringLiteral("pdf_text: pdftotext failed: ") + *run.failure;
        return std::nullopt;
    }
    const QString output = trim(QString::fromUtf8(run.standardOutput));
    if (run.exitCode == 0 && !output.isEmpty())
        return okText(output);
    // For a file with the marker, a failed run without output counts as locked even if its message
    // is not a known one. The password is empty here, so the status is needsPassword.
    if (looksLikeAuthFailure(QString::fromUtf8(run.standardError))
        || (encrypted && output.isEmpty() && run.exitCode != 0))
        return passwordStatus(password);
    // A run that ended without text and without a sign of a lock leaves the decision to the next
    // stage.
    return std::nullopt;
}

// Builds an extractor for this one call and passes no stop token, so the caller waits until the
// read has ended.
PdfExtractResult extractPdfText(const QString &path, const QByteArray &bytes, const QString &password)
{
    return PdfTextExtractor().extract(path, bytes, password);
}

bool pdfLooksEncrypted(const QString &path, const QByteArray &bytes)
{
    const std::optional<QByteArray> resolved = resolveBytes(bytes, path);
    return resolved && bytesLookEncrypted(*resolved);
}

} // namespace corvane
