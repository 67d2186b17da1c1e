#pragma once

#include "data/catalog_queries.h"
#include "widgets/rounded_box.h"

namespace corvane {

// The catalogue's "About this test": a header that folds and unfolds, with
// the lead line while folded, and the sections that have text once open.
class AboutTestCard : public RoundedBox
{
    Q_OBJECT

public:
    AboutTestCard(const CatalogTexts &about, bool expanded, QWidget *parent = nullptr);

    // Whether any of the texts the card shows is there.
    static bool hasContent(const CatalogTexts &about);

Q_SIGNALS:
    // The header was pressed; the owner builds the card again the other way.
    void toggleRequested();
};

} // namespace corvane
