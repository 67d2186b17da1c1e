#pragma once

#include "data/drug_index.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>

namespace corvane {

// A medicine-name library written by the test into its own temporary folder,
// from the JSON text of the library file; no update host.
class TestDrugLibrary
{
public:
    explicit TestDrugLibrary(const QByteArray &libraryJson);
    Q_DISABLE_COPY_MOVE(TestDrugLibrary)

    DrugIndex *index() const { return _index.get(); }

private:
    QTemporaryDir _folder;
    std::unique_ptr<DrugIndex> _index;
};

} // namespace corvane
