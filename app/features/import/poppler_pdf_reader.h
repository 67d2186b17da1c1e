/*
 * Opens PDF bytes with Poppler, returning a document or an error text.
 */
#pragma once

#include "features/import/pdf_reader.h"

namespace corvane {

class PopplerPdfReader final : public PdfReader
{
public:
    PdfOpenResult open(const QByteArray &bytes, const QString &password) const override;
};

} // namespace corvane
