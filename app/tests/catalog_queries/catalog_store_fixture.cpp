/*
 * Gives the catalogue tests their sample data, plain file reading and writing, and the fixture
 * steps that replace the catalogue or plant an observation. Both steps change files behind the
 * store's back, so each ends by making the store read again: one reopens it, the other reloads it.
 */
#include "catalog_store_fixture.h"

#include "support/catalog_file.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace corvane {

// The odd rows are there to be tested: ghost is listed in panels but has no parameter row, the
// empty panel holds nothing else, hb and tsh are in no panel, lungs has no parameter, and some
// texts are blank or padded. Panel positions differ from insertion order. Tests rely on the totals
// of 11 parameters and 5 panels.
const QStringList kSampleCatalog = {
    "INSERT INTO panel VALUES ('lipid', 'Lipid Profile'), ('cardiac', 'Cardiac Risk'), "
    "('lft', 'Liver Function Test'), ('kft', 'Kidney Function Test'), ('empty', 'Empty Panel')",
    "INSERT INTO panel_parameter VALUES ('lipid', 'hdl', 3), ('lipid', 'tc', 1), ('lipid', 'vldl', 4), "
    "('lipid', 'ldl', 2), ('cardiac', 'hdl', 1), ('cardiac', 'crp', 2), ('lft', 'alt', 1), ('lft', 'ghost', "
    "2), "
    "('lft', 'ast', 3), ('kft', 'urea', 1), ('kft', 'creat', 2), ('empty', 'ghost', 1)",
    "INSERT INTO parameter VALUES ('tc', 'Total Cholesterol', NULL, 'mg/dL', 'heart'), "
    "('ldl', 'LDL Cholesterol', '', 'mg/dL', 'heart'), ('hdl', 'HDL Cholesterol', NULL, 'mg/dL', 'heart'), "
    "('vldl', 'VLDL Cholesterol', NULL, 'mg/dL', 'heart'), ('crp', 'C-reactive protein', 'CRP', 'mg/L', "
    "'immune'), "
    "('alt', 'Alanine aminotransferase', ' ALT ', 'U/L', 'liver'), "
    "('ast', 'Aspartate aminotransferase', 'AST', 'U/L', 'liver'), ('urea', 'Urea', NULL, 'mg/dL', "
    "'kidney'), "
    "('creat', 'Creatinine', NULL, 'mg/dL', 'kidney'), ('hb', 'Haemoglobin', ' HB ', NULL, 'blood'), "
    "('tsh', 'Thyroid-stimulating hormone', 'TSH', 'uIU/mL', 'endocrine')",
    "INSERT INTO body_system VALUES ('liver', 'Liver', 'liver and bile'), ('blood', 'Blood', NULL), "
    "('endocrine', 'Endocrine', NULL), ('heart', 'Heart', NULL), ('immune', 'Immune', NULL), "
    "('kidney', 'Kidneys & urinary', 'kidneys'), ('lungs', 'Lungs', NULL)",
};

// A file that cannot be opened reads as empty, so a comparison cannot tell a missing file from an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. A short write throws, so a test never goes on with a broken file.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void CatalogStoreFixture::useCatalog(const QStringList &statements, const QString &version)
{
    // The store lets go of the files before they change. The copy in use is removed as well, so
    // that reopening starts from the new shipped file.
    store.reset();
    writeCatalogFile(shippedCatalogPath(), version, statements);
    QFile::remove(catalogPath());
    reopen();
}

void CatalogStoreFixture::plantObservation(const QString &profileId, const QString &code, qint64 observedAtMs,
                                           const std::optional<QString> &flag)
{
    // Writes through a connection of its own, so the store sees the row only after the reload
    // below. The code need not exist in the catalogue, and a missing flag is stored as NULL.
    Database db = openUserDb();
    db.execute(QStringLiteral("INSERT INTO observation (id, profile_id, parameter_code, observed_at, "
                              "value_reported, flag, source, created_at, updated_at, hlc, deleted) "
                              "VALUES (?, ?, ?, ?, '1', ?, 'sync', 0, 0, 'x', 0)"),
               { QUuid::createUuid().toString(QUuid::WithoutBraces), profileId, code, observedAtMs,
                 flag ? QVariant(*flag) : QVariant() });
    store->reload();
}

QString CatalogStoreFixture::catalogPath() const
{
    return QDir(documentsDir()).filePath(QStringLiteral("catalog.db"));
}

} // namespace corvane
