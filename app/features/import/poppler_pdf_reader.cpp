/*
 * Reads PDF bytes through Poppler and gives back each page's text together with its lines of words
 * and their positions. open() loads the bytes, settles the password and only then moves the
 * Poppler document into a PopplerDocument, so page() never meets a locked one. page() takes the
 * running text and the word list from the same Poppler page, and linesOf() turns that list into
 * lines.
 */
#include "features/import/poppler_pdf_reader.h"

#include <poppler-qt6.h>

#include <QHash>
#include <QSet>

namespace corvane {

namespace {

// QRectF::right() is left plus width, so a box at 10 with width 5 ends at 15.
PdfBounds boundsOf(const QRectF &rect)
{
    return { rect.left(), rect.top(), rect.right(), rect.bottom() };
}

// Poppler gives words in reading order, each linked to the next word of its
// line; a line starts at every word that no other word links to.
QList<PdfTextLine> linesOf(const std::vector<std::unique_ptr<Poppler::TextBox>> &words, int pageIndex)
{
    // Collects every word that some other word points to; what is left over starts a line.
    QSet<const Poppler::TextBox *> linked;
    for (const auto &word : words) {
        if (word->nextWord())
            linked.insert(word->nextWord());
    }
    QList<PdfTextLine> lines;
    for (const auto &first : words) {
        if (linked.contains(first.get()))
            continue;
        PdfTextLine line;
        line.pageIndex = pageIndex;
        QRectF area;
        // Stops a chain that runs back into itself, such as a, b, c, b, which would otherwise
        // never end.
        QSet<const Poppler::TextBox *> seen;
        for (const Poppler::TextBox *word = first.get(); word && !seen.contains(word);
             word = word->nextWord()) {
            seen.insert(word);
            line.words.append({ word->text(), boundsOf(word->boundingBox()), std::nullopt });
            line.text += word->text();
            if (word->hasSpaceAfter() && word->nextWord())
                line.text += QLatin1Char(' ');
            // The first word's box replaces the null starting area, and later boxes widen it.
            area = area.isNull() ? word->boundingBox() : area.united(word->boundingBox());
        }
        line.bounds = boundsOf(area);
        lines.append(line);
    }
    return lines;
}

class PopplerDocument final : public PdfDocument
{
public:
    explicit PopplerDocument(std::unique_ptr<Poppler::Document> document)
        : _document(std::move(document))
    { }

    int pageCount() const override { return _document->numPages(); }

    std::optional<PdfPageText> page(int index) const override
    {
        const std::unique_ptr<Poppler::Page> page = _document->page(index);
        if (!page)
            return std::nullopt;
        // A null rectangle asks Poppler for the whole page. The word list lives until the end of
        // this statement, which is enough because linesOf() copies text and boxes out of it.
        return PdfPageText { page->text(QRectF(), Poppler::Page::PhysicalLayout),
                             linesOf(page->textList(), index) };
    }

private:
    std::unique_ptr<Poppler::Document> _document;
};

} // namespace

PdfOpenResult PopplerPdfReader::open(const QByteArray &bytes, const QString &password) const
{
    // Newer encryption takes the password as UTF-8, older as Latin-1; either
    // may be the owner's or the user's password.
    const QByteArray utf8 = password.toUtf8();
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes, utf8, utf8);
    // Poppler still returns a document that refused the password, only locked; null means the data
    // itself would not load.
    if (!document)
        return { nullptr, QStringLiteral("the document could not be opened") };
    if (document->isLocked() && !password.isEmpty()) {
        // An ASCII password has the same bytes in both encodings, so no second try is made; "é" is
        // two bytes in UTF-8 and one in Latin-1.
        const QByteArray latin1 = password.toLatin1();
        if (latin1 != utf8)
            document->unlock(latin1, latin1);
    }
    // unlock() reports success even when the document stays locked.
    if (document->isLocked()) {
        return { nullptr,
                 password.isEmpty() ? QStringLiteral("the document is encrypted and needs a password")
                                    : QStringLiteral("the password did not open the encrypted document") };
    }
    return { std::make_unique<PopplerDocument>(std::move(document)), QString() };
}

} // namespace corvane
