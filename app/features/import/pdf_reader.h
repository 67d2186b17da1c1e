#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

// Page points, y growing downwards, as the reader gives them.
struct PdfBounds
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

struct PdfTextWord
{
    QString text;
    PdfBounds bounds;
    std::optional<QString> font;
};

struct PdfTextLine
{
    QString text;
    PdfBounds bounds;
    int pageIndex = 0;
    QList<PdfTextWord> words;
};

struct PdfPageText
{
    QString layoutText; // the reader's layout-preserving text
    QList<PdfTextLine> lines;
};

// An open document; closed when destroyed.
class PdfDocument
{
public:
    virtual ~PdfDocument() = default;
    virtual int pageCount() const = 0;
    // None when the page cannot be read.
    virtual std::optional<PdfPageText> page(int index) const = 0;
};

struct PdfOpenResult
{
    std::unique_ptr<PdfDocument> document;
    QString error; // set when there is no document; never holds the password
};

// An in-process PDF reader.
class PdfReader
{
public:
    virtual ~PdfReader() = default;
    // A protected document that the password (empty for none) does not open
    // gives an error whose text mentions the password.
    virtual PdfOpenResult open(const QByteArray &bytes, const QString &password) const = 0;
};

} // namespace corvane
