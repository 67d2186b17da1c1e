#include "sync/vault_payload.h"

#include "dart_date.h"
#include "data/db_query.h"
#include "data/json_archive.h"
#include "data/json_fields.h"
#include "data/local_store.h"
#include "data/sql_value.h"
#include "data/store_transaction.h"
#include "number_text.h"
#include "platform/clock.h"
#include "state_error.h"
#include "sync/json_bytes.h"
#include "sync/sealed_envelope.h"
#include "text_util.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <map>

namespace corvane {

namespace {

const QString kNotAnExport = QStringLiteral("Not a Corvane export");
const QString kUpdatedAt = QStringLiteral("updated_at");
const QString kHlc = QStringLiteral("hlc");
const QString kProfileId = QStringLiteral("profile_id");

// How a table's rows are re-pointed at local profiles.
enum class Remap {
    Always, // profile_id is always written (null when the row had none)
    WhenPresent, // only rows that carry profile_id
    Never,
};

struct SyncedTable
{
    QString key; // in the payload
    QString table;
    Remap remap;
};

// The care tables, merged in this order after reports and observations.
const QList<SyncedTable> &careTables()
{
    static const QList<SyncedTable> tables = {
        { QStringLiteral("providers"), QStringLiteral("provider"), Remap::Always },
        { QStringLiteral("visits"), QStringLiteral("visit"), Remap::Always },
        { QStringLiteral("medications"), QStringLiteral("medication"), Remap::Always },
        { QStringLiteral("medication_schedules"), QStringLiteral("medication_schedule"), Remap::Never },
        { QStringLiteral("reminders"), QStringLiteral("reminder"), Remap::Always },
        { QStringLiteral("conditions"), QStringLiteral("condition"), Remap::Always },
        { QStringLiteral("allergies"), QStringLiteral("allergy"), Remap::Always },
        { QStringLiteral("immunizations"), QStringLiteral("immunization"), Remap::WhenPresent },
        { QStringLiteral("procedures"), QStringLiteral("procedure_record"), Remap::WhenPresent },
        { QStringLiteral("family_history"), QStringLiteral("family_history"), Remap::WhenPresent },
        { QStringLiteral("emergency_contacts"), QStringLiteral("emergency_contact"), Remap::WhenPresent },
        { QStringLiteral("medication_logs"), QStringLiteral("medication_log"), Remap::WhenPresent },
    };
    return tables;
}

const SyncedTable kReports { QStringLiteral("reports"), QStringLiteral("report"), Remap::Always };
const SyncedTable kObservations { QStringLiteral("observations"), QStringLiteral("observation"),
                                  Remap::Always };
const SyncedTable kAttachments { QStringLiteral("attachments"), QStringLiteral("attachment"), Remap::Never };

// Rows that are parts of a record of another table, which a column of
// theirs points at: what changed is that record.
struct PartTable
{
    QString table;
    QString ownerColumn;
    QString ownerTable;
};

const QList<PartTable> &partTables()
{
    static const QList<PartTable> parts = {
        { QStringLiteral("observation"), QStringLiteral("report_id"), QStringLiteral("report") },
        { QStringLiteral("medication_schedule"), QStringLiteral("medication_id"),
          QStringLiteral("medication") },
    };
    return parts;
}

const QList<SyncedTable> &habitTables()
{
    static const QList<SyncedTable> tables = {
        { QStringLiteral("habits"), QStringLiteral("habit"), Remap::Always },
        { QStringLiteral("habit_logs"), QStringLiteral("habit_log"), Remap::Always },
        { QStringLiteral("notes"), QStringLiteral("note"), Remap::Always },
    };
    return tables;
}

// Appends the text as jsonQuote writes it, in UTF-8: the same escapes
// (quote, backslash, control characters, lone surrogates), all else literal.
void appendJsonQuotedUtf8(QByteArray &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    // At most six bytes for one UTF-16 unit (an escape), two for the quotes.
    const qsizetype start = out.size();
    out.resize(start + text.size() * 6 + 2);
    char *to = out.data() + start;
    *to++ = '"';
    const auto escape = [&to](char16_t unit) {
        *to++ = '\\';
        *to++ = 'u';
        for (int shift = 12; shift >= 0; shift -= 4)
            *to++ = hex[(unit >> shift) & 0xF];
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\') {
            *to++ = char(c);
            continue;
        }
        switch (c) {
        case u'"':
            *to++ = '\\';
            *to++ = '"';
            continue;
        case u'\\':
            *to++ = '\\';
            *to++ = '\\';
            continue;
        case u'\b':
            *to++ = '\\';
            *to++ = 'b';
            continue;
        case u'\f':
            *to++ = '\\';
            *to++ = 'f';
            continue;
        case u'\n':
            *to++ = '\\';
            *to++ = 'n';
            continue;
        case u'\r':
            *to++ = '\\';
            *to++ = 'r';
            continue;
        case u'\t':
            *to++ = '\\';
            *to++ = 't';
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            escape(c);
        } else if (c < 0x800) {
            *to++ = char(0xC0 | (c >> 6));
            *to++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text[++i].unicode());
            *to++ = char(0xF0 | (code >> 18));
            *to++ = char(0x80 | ((code >> 12) & 0x3F));
            *to++ = char(0x80 | ((code >> 6) & 0x3F));
            *to++ = char(0x80 | (code & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate has no UTF-8 form; escaped, it survives.
            escape(c);
        } else {
            *to++ = char(0xE0 | (c >> 12));
            *to++ = char(0x80 | ((c >> 6) & 0x3F));
            *to++ = char(0x80 | (c & 0x3F));
        }
    }
    *to++ = '"';
    out.truncate(to - out.constData());
}

// A write time as a stamp reads it: an integer as it is, a real cut to its
// integer part, anything else 0.
qint64 stampOf(const QJsonValue &value)
{
    return value.isDouble() ? integerPart(value.toDouble()) : 0;
}

qint64 stampOf(const QVariant &value)
{
    switch (DbRow::kindOf(value)) {
    case DbRow::Kind::Integer:
        return value.toLongLong();
    case DbRow::Kind::Real:
        return integerPart(value.toDouble());
    default:
        return 0;
    }
}

// A row's deleted flag: absent or null is 0; anything but an integer stops the merge.
qint64 deletedFlagOf(const QJsonObject &row, const QString &table)
{
    const QJsonValue value = row.value(QStringLiteral("deleted"));
    if (value.isUndefined() || value.isNull())
        return 0;
    const QVariant flag = jsonToSqlValue(value);
    if (flag.typeId() != QMetaType::LongLong)
        throw StateError(
            QStringLiteral("Unexpected value for \"deleted\" in %1: an integer expected.").arg(table));
    return flag.toLongLong();
}

// How long one step of a merge's write holds the vault's write lock, about.
constexpr qint64 kWriteStepMs = 20;

QStringList columnsOf(Database &db, const QString &table)
{
    QStringList columns;
    forEachDbRow(db, QStringLiteral("PRAGMA table_info(%1)").arg(table), {}, [&columns](const DbRow &row) {
        columns.append(row.value(QStringLiteral("name")).toString());
    });
    return columns;
}

// The profile a row names, as this device knows it.
QJsonValue mappedProfileId(const QHash<QString, QString> &mapping, const QJsonValue &id)
{
    if (id.isString()) {
        const auto mapped = mapping.constFind(id.toString());
        if (mapped != mapping.cend())
            return *mapped;
    }
    // Null stays null; an unmapped id is kept as it was sent.
    return id.isUndefined() ? QJsonValue(QJsonValue::Null) : id;
}

void remapProfile(QJsonObject &row, const QHash<QString, QString> &mapping, Remap remap)
{
    if (remap == Remap::Never || (remap == Remap::WhenPresent && !row.contains(kProfileId)))
        return;
    row.insert(kProfileId, mappedProfileId(mapping, row.value(kProfileId)));
}

} // namespace

const QString VaultPayload::kFormat = QStringLiteral("lumenary-export-v1");

namespace {

std::string whatOf(const std::exception_ptr &cause)
{
    try {
        std::rethrow_exception(cause);
    } catch (const std::exception &error) {
        return error.what();
    } catch (...) {
    }
    return "unknown failure";
}

} // namespace

MergeStoppedPartWay::MergeStoppedPartWay(std::exception_ptr cause)
    : std::runtime_error("merge stopped part way: " + whatOf(cause))
    , _cause(std::move(cause))
{ }

VaultPayload::Context VaultPayload::Context::of(LocalStore &store)
{
    return Context { store.blobFolder(), &store.clock(), &store.writeClock(), store.activeProfileId() };
}

VaultPayload::VaultPayload(LocalStore &store)
    : _store(&store)
    , _db(store.db())
    , _context(Context::of(store))
{ }

VaultPayload::VaultPayload(Context context, Database &db)
    : _db(db)
    , _context(std::move(context))
{ }

// ---- Export

// Bytes on their way to a sink, handed over in pieces of a few hundred
// kilobytes.
class VaultPayload::Pieces
{
public:
    explicit Pieces(const Sink &sink)
        : _sink(sink)
    { }

    void append(QByteArrayView bytes)
    {
        _buffer += bytes;
        if (_buffer.size() >= kPiece)
            flush();
    }

    void flush()
    {
        if (_buffer.isEmpty())
            return;
        _sink(_buffer);
        _buffer.truncate(0);
    }

private:
    static constexpr qsizetype kPiece = 256 * 1024;
    const Sink &_sink;
    QByteArray _buffer;
};

QList<VaultPayload::TableKey> VaultPayload::tableKeys()
{
    QList<TableKey> keys { { QStringLiteral("profiles"), QStringLiteral("profile") } };
    QList<SyncedTable> tables { kReports, kObservations };
    tables += careTables();
    tables.append(kAttachments);
    tables += habitTables();
    for (const SyncedTable &table : std::as_const(tables))
        keys.append({ table.key, table.table });
    return keys;
}

QStringList VaultPayload::otherKeys()
{
    return { QStringLiteral("exported_at"), QStringLiteral("format"), QStringLiteral("active_profile_id"),
             QStringLiteral("blob_files") };
}

OrderedJson VaultPayload::exportVaultMap(ProfileColumns profileColumns)
{
    QByteArray text;
    writeVault([&text](QByteArrayView piece) { text += piece; }, profileColumns);
    return OrderedJson::raw(QString::fromUtf8(text));
}

void VaultPayload::writeVault(const Sink &sink, ProfileColumns profileColumns)
{
    // One snapshot of the vault: rows written meanwhile (which do not wait
    // for it) cannot leave an observation in the payload without its report. The blobs are read
    // after it: decrypting needs the blob key, whose read may wait on the
    // system keyring, and no such wait runs inside a transaction. Blobs are
    // named by their content, so reading them later gives the same bytes.
    // Their place is before the habit tables, which wait in memory.
    Pieces out(sink);
    QStringList blobNames;
    QByteArray habitRows;
    _db.readTransaction([&] {
        const std::optional<QString> &active = _context.activeProfileId;
        out.append(QByteArray("{\"exported_at\":" + jsonQuote(localIsoText(_context.clock->now())).toUtf8()
                              + ",\"format\":" + jsonQuote(kFormat).toUtf8() + ",\"active_profile_id\":"
                              + (active ? jsonQuote(*active).toUtf8() : QByteArray("null"))
                              + ",\"profiles\":"));
        // The stamp goes with the nine columns a peer merges: a peer of an
        // older version reads none but these and passes it by.
        _writeRows(out,
                   profileColumns == ProfileColumns::All
                       ? QStringLiteral("SELECT * FROM profile")
                       : QStringLiteral("SELECT id, name, relation, sex, dob, blood_group, height_cm, "
                                        "updated_at, deleted, hlc FROM profile"));
        QList<SyncedTable> tables { kReports, kObservations };
        tables += careTables();
        tables.append(kAttachments);
        for (const SyncedTable &table : std::as_const(tables)) {
            out.append(QByteArray(",\"" + table.key.toUtf8() + "\":"));
            _writeRows(out, QStringLiteral("SELECT * FROM %1").arg(table.table));
        }
        blobNames = _liveBlobNames();
        const Sink keep = [&habitRows](QByteArrayView piece) { habitRows += piece; };
        Pieces habits(keep);
        for (const SyncedTable &table : habitTables()) {
            habits.append(QByteArray(",\"" + table.key.toUtf8() + "\":"));
            _writeRows(habits, QStringLiteral("SELECT * FROM %1").arg(table.table));
        }
        habits.flush();
    });
    out.append(",\"blob_files\":{");
    _writeBlobFiles(out, blobNames);
    out.append("}");
    out.append(habitRows);
    habitRows = QByteArray();
    out.append("}");
    out.flush();
}

QByteArray VaultPayload::exportSealed(const QString &keyText)
{
    SealedEnvelope::Writer writer(keyText);
    writer.reserve(_estimatedSize());
    writeVault([&writer](QByteArrayView piece) { writer.write(piece); });
    return writer.finish();
}

qsizetype VaultPayload::_estimatedSize()
{
    // A row's JSON is about as long as its keys and its cells' SQL literals
    // (a quoted text, a number, NULL for null); the average of the first
    // rows stands for the rest. Live attachments travel in Base64. A
    // quarter more for rows unlike the first: an envelope that outgrows its
    // room is copied whole.
    constexpr int kSampleRows = 200;
    QStringList tables { QStringLiteral("profile"), kReports.table, kObservations.table, kAttachments.table };
    for (const SyncedTable &table : careTables())
        tables.append(table.table);
    for (const SyncedTable &table : habitTables())
        tables.append(table.table);
    qint64 rowBytes = 0;
    for (const QString &table : std::as_const(tables)) {
        const QStringList columns = columnsOf(_db, table);
        if (columns.isEmpty())
            continue;
        qint64 keyBytes = 2;
        QStringList cells;
        for (const QString &column : columns) {
            keyBytes += column.size() + 4;
            cells.append(QStringLiteral("length(quote(\"%1\"))").arg(column));
        }
        const std::optional<DbRow> sizes = firstRow(
            _db,
            QStringLiteral("SELECT (SELECT count(*) FROM %2), avg(%1) FROM (SELECT * FROM %2 LIMIT %3)")
                .arg(cells.join(QLatin1Char('+')), table)
                .arg(kSampleRows));
        if (sizes)
            rowBytes += qint64(double(sizes->values().at(0).toLongLong())
                               * (keyBytes + sizes->values().at(1).toDouble()));
    }
    qint64 blobBytes = 0;
    if (const std::optional<DbRow> blobs
        = firstRow(_db, QStringLiteral("SELECT total(byte_size) FROM attachment WHERE deleted = 0")))
        blobBytes = (qint64(blobs->values().at(0).toDouble()) + 2) / 3 * 4 + 80;
    return qsizetype(rowBytes + rowBytes / 4 + blobBytes + 64 * 1024);
}

void VaultPayload::_writeRows(Pieces &out, const QString &sql)
{
    // Cells go straight from the statement into UTF-8 JSON, the text an
    // OrderedJson of the row writes, without a tree or UTF-16 text per row.
    Statement statement = _db.prepare(sql);
    QList<QByteArray> keys;
    for (int column = 0; column < statement.columnCount(); ++column)
        keys.append(jsonQuote(statement.columnName(column)).toUtf8() + ':');
    out.append("[");
    QByteArray row;
    bool first = true;
    while (statement.step()) {
        row.truncate(0);
        if (!first)
            row += ',';
        first = false;
        row += '{';
        for (int column = 0; column < keys.size(); ++column) {
            if (column > 0)
                row += ',';
            row += keys.at(column);
            switch (statement.columnType(column)) {
            case Statement::Type::Integer:
                row += QByteArray::number(statement.columnInt64(column));
                break;
            case Statement::Type::Real: {
                const double value = statement.columnDouble(column);
                row += std::isfinite(value) ? doubleText(value).toLatin1() : QByteArray("null");
                break;
            }
            case Statement::Type::Text:
                appendJsonQuotedUtf8(row, statement.columnText(column));
                break;
            case Statement::Type::Blob:
                row += '"' + statement.columnBlob(column).toBase64() + '"';
                break;
            case Statement::Type::Null:
                row += "null";
                break;
            }
        }
        row += '}';
        out.append(row);
    }
    out.append("]");
}

QStringList VaultPayload::_liveBlobNames()
{
    QStringList names;
    forEachDbRow(_db, QStringLiteral("SELECT sha256 FROM attachment WHERE deleted = 0"), {},
                 [&names](const DbRow &row) {
                     const QVariant sha = row.value(QStringLiteral("sha256"));
                     if (DbRow::kindOf(sha) == DbRow::Kind::Text && !names.contains(sha.toString()))
                         names.append(sha.toString());
                 });
    return names;
}

void VaultPayload::_writeBlobFiles(Pieces &out, const QStringList &names)
{
    bool first = true;
    for (const QString &name : names) {
        // Decrypted in memory, one at a time: plain copies of every
        // attachment must not pile up on disk, nor all at once in memory.
        QByteArray content;
        try {
            content = _context.blobs.content(name);
        } catch (const StateError &error) {
            // A blob whose file is gone stays behind; its row still travels.
            // Any other failure (the key cannot be read) fails the export
            // rather than sending a vault that quietly lacks its files.
            if (!error.message().startsWith(QLatin1String("Missing blob")))
                throw;
            qDebug().noquote() << QStringLiteral("Corvane: a blob is missing; its attachment row is sent alone");
            continue;
        }
        if (!first)
            out.append(",");
        first = false;
        out.append(QByteArray(jsonQuote(name).toUtf8() + ":\""));
        out.append(content.toBase64());
        out.append("\"");
    }
}

// ---- Merge

// The members of a payload as byte ranges of its text, read when needed.
struct VaultPayload::Payload
{
    QHash<QString, QByteArrayView> members;

    QByteArrayView member(const QString &key) const { return members.value(key); }
    static bool isAbsent(QByteArrayView value) { return value.isEmpty() || json_bytes::isNull(value); }

    // A small member as a decoded value; undefined when absent.
    QJsonValue value(const QString &key) const
    {
        const QByteArrayView text = member(key);
        if (text.isEmpty())
            return QJsonValue(QJsonValue::Undefined);
        return QJsonDocument::fromJson("[" + text.toByteArray() + "]").array().at(0);
    }

    // A small list member, decoded whole, with arrayOrEmpty's checks.
    QJsonArray array(const QString &key) const
    {
        if (isAbsent(member(key)))
            return {};
        return arrayOrEmpty(QJsonObject { { key, value(key) } }, key);
    }
};

// The rows of a table's list, each parsed on its own when it is merged.
struct VaultPayload::Rows
{
    QList<QByteArrayView> elements;

    Rows(const Payload &payload, const QString &key)
    {
        const QByteArrayView text = payload.member(key);
        if (Payload::isAbsent(text))
            return;
        if (text.front() != '[')
            payload.array(key); // throws: not a list
        // The whole text was read as JSON before, so the list reads too.
        elements = json_bytes::arrayElements(text).value_or(QList<QByteArrayView>());
    }

    static QJsonObject object(QByteArrayView element, const QString &what)
    {
        if (element.front() != '{')
            return requireObject(QJsonValue(), what); // throws: not an object
        // The whole payload was read before, so a row that does not parse
        // here is a fault of this reader: the merge stops, as for bad JSON.
        return parseJsonObject(QByteArray::fromRawData(element.data(), element.size()), kNotAnExport);
    }
};

// Merges received rows into one table by id on one connection, in whatever
// transactions the caller opens.
class VaultPayload::TableMerge
{
public:
    TableMerge(Database &db, const QString &table);

    // The stored write stamp and deleted flag of every row, by id.
    QHash<QString, StoredStamp> storedStamps();
    enum class Written { nothing, added, updated };
    // Writes the row when it stands over the one stored (looked up now).
    Written merge(const IncomingRow &row);

private:
    void _write(const QJsonObject &row, bool update);
    // Whether the row's content stands over that of the stored row of its id.
    bool _contentWins(const IncomingRow &row);

    struct LastWriter
    {
        QStringList columns;
        Statement *statement = nullptr;
    };

    Database &_db;
    QString _table;
    QSet<QString> _schema;
    Statement _lookup;
    std::optional<Statement> _whole; // prepared for the first tie
    std::map<QString, Statement> _writers;
    LastWriter _last[2];
};

// Counts what a merge wrote, record by record (see MergeCounts).
class VaultPayload::Tally
{
public:
    void note(const QString &table, const IncomingRow &row, TableMerge::Written written)
    {
        if (written == TableMerge::Written::nothing)
            return;
        for (const PartTable &part : partTables()) {
            if (part.table != table)
                continue;
            const QJsonValue owner = row.cells.value(part.ownerColumn);
            if (owner.isString())
                _partsWritten[part.ownerTable].insert(owner.toString());
            return;
        }
        const bool report = table == kReports.table;
        if (written == TableMerge::Written::added)
            ++(report ? _counts.reportsAdded : _counts.careRowsAdded);
        else
            ++(report ? _counts.reportsUpdated : _counts.careRowsUpdated);
        if (hasParts(table))
            _recordsWritten[table].insert(row.id);
    }

    // A record whose parts were written without it counts as updated.
    void addTo(MergeCounts &counts) const
    {
        counts.careRowsAdded += _counts.careRowsAdded;
        counts.reportsAdded += _counts.reportsAdded;
        counts.careRowsUpdated += _counts.careRowsUpdated;
        counts.reportsUpdated += _counts.reportsUpdated;
        for (auto owners = _partsWritten.cbegin(); owners != _partsWritten.cend(); ++owners) {
            const QSet<QString> written = _recordsWritten.value(owners.key());
            const auto alone = std::count_if(owners->cbegin(), owners->cend(),
                                             [&written](const QString &id) { return !written.contains(id); });
            (owners.key() == kReports.table ? counts.reportsUpdated : counts.careRowsUpdated) += int(alone);
        }
    }

private:
    static bool hasParts(const QString &table)
    {
        return std::any_of(partTables().cbegin(), partTables().cend(),
                           [&table](const PartTable &part) { return part.ownerTable == table; });
    }

    MergeCounts _counts;
    QHash<QString, QSet<QString>> _recordsWritten; // of the tables that have parts, by table
    QHash<QString, QSet<QString>> _partsWritten; // the records they belong to, by table
};

MergeCounts VaultPayload::mergeFromExportJson(const QString &json)
{
    return mergeFromExportUtf8(json.toUtf8());
}

MergeCounts VaultPayload::mergeFromExportUtf8(const QByteArray &utf8)
{
    return mergeFromExportUtf8(utf8, {});
}

MergeCounts VaultPayload::mergeFromExportUtf8(const QByteArray &utf8,
                                              const std::function<void()> &stillWanted)
{
    const json_bytes::ObjectReader reader(utf8);
    if (!reader.members())
        throw StateError(kNotAnExport);
    Payload payload;
    for (const json_bytes::Member &member : *reader.members())
        payload.members.insert(member.first, member.second);
    if (payload.value(QStringLiteral("format")) != QJsonValue(kFormat))
        throw StateError(kNotAnExport);
    const QJsonValue exportedAt = payload.value(QStringLiteral("exported_at"));
    _exportedAt = exportedAt.isString() ? parseIso8601(exportedAt.toString()) : std::nullopt;

    // Blobs before their rows, so that a merged attachment opens at once;
    // and before the transaction, since storing them reads the blob key,
    // which may wait on the system keyring. A blob left by a merge that
    // then stops stays for the rows of a later one: it is named by its
    // content, and is no leftover of this device's own.
    _ingestBlobFiles(payload);
    if (!_store)
        return _mergeInSteps(payload, stillWanted);
    const MergeCounts counts = inStoreTransaction(*_store, [&] {
        if (stillWanted)
            stillWanted();
        const MergeCounts merged = _merge(payload);
        if (stillWanted)
            stillWanted();
        return merged;
    });
    _store->reload();
    return counts;
}

MergeCounts VaultPayload::_mergeInSteps(const Payload &payload, const std::function<void()> &stillWanted)
{
    const auto check = [&stillWanted] {
        if (stillWanted)
            stillWanted();
    };
    // Every row is read and checked before the first write, so a payload
    // that cannot be merged writes nothing.
    const Rows reports(payload, kReports.key);
    if (!reports.elements.isEmpty() && !_isDbReportRow(reports)) {
        // Peers send stored rows; an archive's reports become panels, which
        // only the store writes.
        qDebug().noquote() << QStringLiteral(
            "Corvane: refused a payload with archive reports off the store's thread");
        throw StateError(kNotAnExport);
    }
    struct Table
    {
        SyncedTable synced;
        QList<IncomingRow> rows;
    };
    // Readings come only with the reports they belong to.
    QList<SyncedTable> order;
    if (_isDbReportRow(reports))
        order = { kReports, kObservations };
    order += careTables();
    order.append(kAttachments);
    order += habitTables();
    QList<Table> tables;
    for (const SyncedTable &table : std::as_const(order))
        tables.append({ table, _incomingRows(Rows(payload, table.key), table.table) });
    const QJsonArray profiles = payload.array(QStringLiteral("profiles"));

    // The profiles first, which the other rows are pointed at; then each
    // table in short steps, each its own transaction, so that a write of
    // the user waits for one step, never for the whole merge. The payload's
    // tables come in an order in which a row only points at rows of tables
    // before it, so every step leaves the vault whole.
    MergeCounts counts;
    ProfileMapping mapping;
    Tally tally;
    // The rows the committed steps changed: a stop after any of them leaves
    // them in place, and says so.
    qint64 committed = 0;
    try {
        const qint64 before = _db.totalChanges();
        _db.transaction([&] {
            check();
            _mergeProfiles(profiles, mapping, counts);
            check();
        });
        committed += _db.totalChanges() - before;
        _db.letWaitingWritersIn();
        for (Table &table : tables) {
            if (table.synced.remap != Remap::Never) {
                for (IncomingRow &row : table.rows)
                    remapProfile(row.cells, mapping, table.synced.remap);
            }
            _mergeRowsInSteps(table.rows, table.synced.table, tally, check, committed);
        }
    } catch (...) {
        if (committed > 0)
            throw MergeStoppedPartWay(std::current_exception());
        throw;
    }
    tally.addTo(counts);
    return counts;
}

MergeCounts VaultPayload::_merge(const Payload &payload)
{
    MergeCounts counts;
    ProfileMapping mapping;
    _mergeProfiles(payload.array(QStringLiteral("profiles")), mapping, counts);

    Tally tally;
    const auto merged = [&](const Rows &rows, const SyncedTable &table) {
        QList<IncomingRow> incoming = _incomingRows(rows, table.table);
        if (table.remap != Remap::Never) {
            for (IncomingRow &row : incoming)
                remapProfile(row.cells, mapping, table.remap);
        }
        // Most tables of a payload are empty: nothing to prepare for them.
        if (incoming.isEmpty())
            return;
        TableMerge merge(_db, table.table);
        for (const IncomingRow &row : std::as_const(incoming))
            tally.note(table.table, row, merge.merge(row));
    };

    const Rows reports(payload, kReports.key);
    const Rows observations(payload, kObservations.key);
    if (_isDbReportRow(reports)) {
        merged(reports, kReports);
        merged(observations, kObservations);
    } else if (_store) {
        // Panels are written through the store, which reads the profiles
        // just merged to know the active one.
        _store->reload();
        counts.reportsAdded
            = _mergeArchiveReports(payload.array(kReports.key), payload.array(kObservations.key), mapping);
    } else if (!reports.elements.isEmpty()) {
        // Peers send stored rows; an archive's reports become panels, which
        // only the store writes.
        qDebug().noquote() << QStringLiteral(
            "Corvane: refused a payload with archive reports off the store's thread");
        throw StateError(kNotAnExport);
    }

    for (const SyncedTable &table : careTables())
        merged(Rows(payload, table.key), table);
    merged(Rows(payload, kAttachments.key), kAttachments);
    for (const SyncedTable &table : habitTables())
        merged(Rows(payload, table.key), table);
    tally.addTo(counts);
    return counts;
}

void VaultPayload::_mergeProfiles(const QJsonArray &profiles, ProfileMapping &mapping, MergeCounts &counts)
{
    // The live profiles as the store lists them, kept up to date as the
    // payload's profiles are merged: a later one may match an earlier one.
    QList<ProfileRecord> live = readRecords<ProfileRecord>(
        _db, QStringLiteral("profile"),
        QStringLiteral("SELECT * FROM profile WHERE deleted = 0 ORDER BY created_at ASC, rowid ASC"), {},
        &ProfileRecord::fromRow);
    const auto storedRow = [this](const QString &id) {
        return firstRow(_db, QStringLiteral("SELECT * FROM profile WHERE id = ?"), { id });
    };
    for (const QJsonValue &value : profiles) {
        QJsonObject profile = requireObject(value, QStringLiteral("profiles"));
        const std::optional<QString> id = optionalText(profile, QStringLiteral("id"));
        if (!id)
            continue;
        const std::optional<QString> rawName = optionalText(profile, QStringLiteral("name"));
        const QString name = rawName ? trim(*rawName) : QStringLiteral("Shared");
        const bool deleted = optionalNumber(profile, QStringLiteral("deleted")).value_or(0) == 1;
        const std::optional<QString> relation = optionalText(profile, QStringLiteral("relation"));
        const std::optional<QString> sex = optionalText(profile, QStringLiteral("sex"));
        const std::optional<QString> dob = optionalText(profile, QStringLiteral("dob"));
        const std::optional<QString> bloodGroup = optionalText(profile, QStringLiteral("blood_group"));
        const std::optional<double> heightCm = optionalNumber(profile, QStringLiteral("height_cm"));
        const qint64 now = _context.clock->nowMs();

        // A peer's profile is one saved version, with its write time and
        // stamp: it is taken whole when it stands over the stored one, with
        // the stamps it was sent with. An archive's profile carries neither
        // and only changes what it names.
        const QJsonValue sentTime = profile.value(kUpdatedAt);
        const bool versioned = sentTime.isDouble();
        const qint64 sentUpdatedAt = stampOf(sentTime);
        const QJsonValue sentHlcValue = profile.value(kHlc);
        const QString sentHlc
            = sentHlcValue.isString() ? sentHlcValue.toString() : WriteClock::textOf(sentUpdatedAt);
        const RowStamp sent = RowStamp::of(sentHlcValue.toString(), sentUpdatedAt);
        if (versioned)
            _context.stamps->observe(sent.ms);
        profile.insert(QStringLiteral("name"), name); // as it is stored
        const auto standsOver = [&](const DbRow &row) {
            const RowStamp local = RowStamp::of(row.value(kHlc).toString(), stampOf(row.value(kUpdatedAt)));
            return sent != local ? sent > local : compareContent(profile, row) > 0;
        };
        const auto versionOver = [&](const ProfileRecord &base) {
            return ProfileRecord {
                .id = base.id,
                .name = name.isEmpty() ? base.name : name,
                .relation = relation.value_or(base.relation),
                .sex = sex,
                .dob = dob,
                .bloodGroup = bloodGroup,
                .heightCm = heightCm,
            };
        };
        const auto writeVersion = [&](const ProfileRecord &version, bool tombstone) {
            _db.execute(QStringLiteral("UPDATE profile SET name = ?, relation = ?, sex = ?, dob = ?, "
                                       "blood_group = ?, height_cm = ?, updated_at = ?, hlc = ?, deleted = ? "
                                       "WHERE id = ?"),
                        { version.name, version.relation, nullableValue(version.sex),
                          nullableValue(version.dob), nullableValue(version.bloodGroup),
                          nullableValue(version.heightCm), sentUpdatedAt, sentHlc, tombstone ? 1 : 0,
                          version.id });
        };

        const QString lowerName = name.toLower();
        const auto found = std::find_if(live.cbegin(), live.cend(), [&](const ProfileRecord &local) {
            return local.id == *id || local.name.toLower() == lowerName;
        });
        const std::optional<ProfileRecord> match
            = found == live.cend() ? std::nullopt : std::optional<ProfileRecord>(*found);
        const std::optional<DbRow> stored = storedRow(*id);

        if (deleted) {
            if (match) {
                // The only profile stays; the deletion may arrive again later.
                // Otherwise a deletion wins over any live version, so that
                // both sides settle on it whichever syncs first.
                if (live.size() >= 2) {
                    if (versioned) {
                        writeVersion(versionOver(*match), true);
                    } else {
                        _db.execute(QStringLiteral("UPDATE profile SET deleted = 1, updated_at = ?, hlc = ? "
                                                   "WHERE id = ? AND deleted = 0"),
                                    { now, _context.stamps->stampFor(now), match->id });
                    }
                    live.removeAt(std::distance(live.cbegin(), found));
                }
                mapping.insert(*id, match->id);
            } else if (!stored) {
                // Rows of a profile deleted before this device ever saw it
                // still name it; keep it as a tombstone so that they can be stored.
                _db.execute(
                    QStringLiteral(
                        "INSERT INTO profile (id, name, relation, sex, dob, blood_group, height_cm, "
                        "created_at, updated_at, hlc, deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                    { *id, name, relation.value_or(QStringLiteral("other")), nullableValue(sex),
                      nullableValue(dob), nullableValue(bloodGroup), nullableValue(heightCm), now,
                      versioned ? sentUpdatedAt : now,
                      versioned ? sentHlc : _context.stamps->stampFor(now) });
            } else if (versioned && stored->value(QStringLiteral("deleted")).toLongLong() == 1
                       && standsOver(*stored)) {
                // Deleted on both devices: the later tombstone stands on both.
                writeVersion(versionOver(ProfileRecord::fromRow(*stored)), true);
            }
            continue;
        }

        if (!match) {
            if (stored) {
                // Deleted here, still live there: the deletion stands and
                // reaches the other device with the next push.
                mapping.insert(*id, *id);
                continue;
            }
            const ProfileRecord created {
                .id = *id,
                .name = name,
                .relation = relation.value_or(QStringLiteral("other")),
                .sex = sex,
                .dob = dob,
                .bloodGroup = bloodGroup,
                .heightCm = heightCm,
            };
            const QString hlc = versioned ? sentHlc : _context.stamps->stampFor(now);
            DbRow row = created.toRow(hlc, now);
            if (versioned)
                row.insert(kUpdatedAt, sentUpdatedAt);
            _db.execute(QStringLiteral("INSERT INTO profile (%1) VALUES (%2)")
                            .arg(row.columns().join(QStringLiteral(", ")),
                                 QStringLiteral("?, ").repeated(row.size() - 1) + QStringLiteral("?")),
                        row.values());
            _db.execute(
                QStringLiteral("INSERT OR IGNORE INTO local_device (device_id, hlc_last) VALUES (?, ?)"),
                { QStringLiteral("device-local"), hlc });
            live.append(created);
            ++counts.profilesAdded;
            mapping.insert(*id, *id);
            continue;
        }

        mapping.insert(*id, match->id);
        ProfileRecord updated;
        if (versioned) {
            const std::optional<DbRow> local = match->id == *id ? stored : storedRow(match->id);
            if (!local || !standsOver(*local))
                continue;
            updated = versionOver(*match);
            writeVersion(updated, false);
        } else {
            const bool differs = name != match->name
                || (bloodGroup && !bloodGroup->isEmpty() && bloodGroup != match->bloodGroup)
                || (heightCm && heightCm != match->heightCm) || (sex && sex != match->sex)
                || (dob && dob != match->dob) || (relation && *relation != match->relation);
            if (!differs)
                continue;
            updated = match->copyWith(name.isEmpty() ? match->name : name,
                                      { .relation = relation,
                                        .sex = sex,
                                        .dob = dob,
                                        .bloodGroup = bloodGroup,
                                        .heightCm = heightCm });
            _db.execute(QStringLiteral(
                            "UPDATE profile SET name = ?, relation = ?, sex = ?, dob = ?, blood_group = ?, "
                            "height_cm = ?, updated_at = ?, hlc = ? WHERE id = ?"),
                        { updated.name, updated.relation, nullableValue(updated.sex),
                          nullableValue(updated.dob), nullableValue(updated.bloodGroup),
                          nullableValue(updated.heightCm), now, _context.stamps->stampFor(now), match->id });
        }
        live[std::distance(live.cbegin(), found)] = updated;
    }
}

int VaultPayload::_mergeArchiveReports(const QJsonArray &reports, const QJsonArray &observations,
                                       const ProfileMapping &mapping)
{
    QSet<QString> known;
    for (const ReportRecord &report : _store->reports())
        known.insert(report.id);
    const QHash<QString, QList<QJsonObject>> linesByReport = archiveObservationsByReport(observations);

    int added = 0;
    for (const QJsonValue &value : reports) {
        const QJsonObject report = requireObject(value, kReports.key);
        const std::optional<QString> id = optionalText(report, QStringLiteral("id"));
        if (!id || known.contains(*id))
            continue;
        const std::optional<QString> sentProfile = optionalText(report, kProfileId);
        std::optional<QString> profileId = _store->activeProfileId();
        if (sentProfile && mapping.contains(*sentProfile))
            profileId = mapping.value(*sentProfile);
        if (!profileId)
            continue;

        QList<ManualObservationInput> lines;
        for (const QJsonObject &observation : linesByReport.value(*id))
            lines.append(archiveLine(observation, ArchiveLineUse::Merge));
        if (lines.isEmpty())
            continue;
        const std::optional<ReportRecord> stored = _store->addManualPanel(
            archiveCollectedAt(report, *_context.clock), *profileId,
            optionalText(report, QStringLiteral("title")).value_or(QStringLiteral("Synced report")), lines,
            *id, QStringLiteral("sync"));
        if (stored) {
            known.insert(*id);
            ++added;
        }
    }
    return added;
}

void VaultPayload::_ingestBlobFiles(const Payload &payload)
{
    const QByteArrayView value = payload.member(QStringLiteral("blob_files"));
    if (Payload::isAbsent(value))
        return;
    if (value.front() != '{')
        requireObject(QJsonValue(), QStringLiteral("blob_files")); // throws: not an object
    const QList<json_bytes::Member> files
        = json_bytes::objectMembers(value).value_or(QList<json_bytes::Member>());
    for (const json_bytes::Member &file : files) {
        if (!LocalStore::isSha256Name(file.first))
            continue;
        // Base64 is read straight from the payload's bytes; anything else
        // goes the way of a decoded value.
        std::optional<QByteArray> content;
        if (const std::optional<QByteArrayView> plain = json_bytes::plainString(file.second)) {
            content = json_bytes::fromBase64(*plain);
        } else {
            const QJsonValue value
                = QJsonDocument::fromJson("[" + file.second.toByteArray() + "]").array().at(0);
            content = json_bytes::fromBase64(
                (value.isString() ? value.toString() : jsonValueText(value)).toLatin1());
        }
        if (!content)
            continue;
        try {
            _context.blobs.ingest(*content, file.first);
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Corvane: could not store a received blob:") << error.what();
        }
    }
}

QList<VaultPayload::IncomingRow> VaultPayload::_incomingRows(const Rows &rows, const QString &table)
{
    QList<IncomingRow> incoming;
    incoming.reserve(rows.elements.size());
    qint64 latest = 0;
    for (const QByteArrayView element : rows.elements) {
        QJsonObject row = Rows::object(element, table);
        const QJsonValue idValue = row.value(QStringLiteral("id"));
        if (!idValue.isString())
            continue;
        // Kept as sent, however far ahead of this clock: every device then
        // orders the versions alike, and the write clock goes past them so
        // that a later edit here wins.
        const RowStamp stamp = RowStamp::of(row.value(kHlc).toString(), stampOf(row.value(kUpdatedAt)));
        latest = std::max(latest, stamp.ms);
        const qint64 deleted = deletedFlagOf(row, table);
        incoming.append({ idValue.toString(), std::move(row), deleted, stamp });
    }
    _context.stamps->observe(latest);
    return incoming;
}

void VaultPayload::_mergeRowsInSteps(const QList<IncomingRow> &rows, const QString &table, Tally &tally,
                                     const std::function<void()> &check, qint64 &committed)
{
    if (rows.isEmpty())
        return;
    TableMerge merge(_db, table);
    // The rows that may win, judged on one read of what is stored, without
    // the write lock; each is judged again as it is written.
    QList<const IncomingRow *> candidates;
    {
        const QHash<QString, StoredStamp> stored = _db.readTransaction([&merge] { return merge.storedStamps(); });
        for (const IncomingRow &row : rows) {
            const auto found = stored.constFind(row.id);
            if (judge(row, found == stored.cend() ? std::nullopt : std::optional(*found)) != Verdict::Stored)
                candidates.append(&row);
        }
    }
    qsizetype next = 0;
    while (next < candidates.size()) {
        const qint64 before = _db.totalChanges();
        // A step that fails stops the whole merge, so what it noted is never counted.
        _db.transaction([&] {
            check();
            QElapsedTimer took;
            took.start();
            do {
                tally.note(table, *candidates.at(next), merge.merge(*candidates.at(next)));
                ++next;
            } while (next < candidates.size() && took.elapsed() < kWriteStepMs);
            check();
        });
        committed += _db.totalChanges() - before;
        _db.letWaitingWritersIn();
    }
}

// ---- One table's merge

VaultPayload::TableMerge::TableMerge(Database &db, const QString &table)
    : _db(db)
    , _table(table)
    , _lookup(db.prepare(QStringLiteral("SELECT updated_at, hlc, deleted FROM %1 WHERE id = ?").arg(table)))
{
    const QStringList columns = columnsOf(db, table);
    _schema = QSet<QString>(columns.cbegin(), columns.cend());
}

namespace {

VaultPayload::StoredStamp storedStampOf(const Statement &row, int first)
{
    return { RowStamp::of(row.columnType(first + 1) == Statement::Type::Text ? row.columnText(first + 1)
                                                                             : QString(),
                          stampOf(row.columnValue(first))),
             stampOf(row.columnValue(first + 2)) };
}

// SQLite's order of kinds: null, then numbers (integer and real alike), text, blobs.
int kindRank(const QVariant &value)
{
    switch (DbRow::kindOf(value)) {
    case DbRow::Kind::Null:
        return 0;
    case DbRow::Kind::Integer:
    case DbRow::Kind::Real:
        return 1;
    case DbRow::Kind::Text:
        return 2;
    default:
        return 3;
    }
}

int compareCells(const QVariant &a, const QVariant &b)
{
    const int rankA = kindRank(a);
    if (const int kinds = rankA - kindRank(b); kinds != 0)
        return kinds < 0 ? -1 : 1;
    switch (rankA) {
    case 1:
        if (DbRow::kindOf(a) == DbRow::Kind::Integer && DbRow::kindOf(b) == DbRow::Kind::Integer)
            return a.toLongLong() < b.toLongLong() ? -1 : (a.toLongLong() > b.toLongLong() ? 1 : 0);
        return a.toDouble() < b.toDouble() ? -1 : (a.toDouble() > b.toDouble() ? 1 : 0);
    case 2:
        return QString::compare(a.toString(), b.toString());
    case 3: {
        const QByteArray bytesA = a.toByteArray();
        const QByteArray bytesB = b.toByteArray();
        return bytesA < bytesB ? -1 : (bytesB < bytesA ? 1 : 0);
    }
    default:
        return 0;
    }
}

} // namespace

QHash<QString, VaultPayload::StoredStamp> VaultPayload::TableMerge::storedStamps()
{
    QHash<QString, StoredStamp> stamps;
    Statement all = _db.prepare(QStringLiteral("SELECT id, updated_at, hlc, deleted FROM %1").arg(_table));
    while (all.step()) {
        if (all.columnType(0) != Statement::Type::Text)
            continue;
        stamps.insert(all.columnText(0), storedStampOf(all, 1));
    }
    return stamps;
}

VaultPayload::TableMerge::Written VaultPayload::TableMerge::merge(const IncomingRow &row)
{
    _lookup.reset();
    _lookup.bindAll({ row.id });
    std::optional<StoredStamp> stored;
    if (_lookup.step())
        stored = storedStampOf(_lookup, 0);
    _lookup.reset();
    const Verdict verdict = judge(row, stored);
    if (verdict == Verdict::Stored || (verdict == Verdict::Content && !_contentWins(row)))
        return Written::nothing;
    _write(row.cells, stored.has_value());
    return stored ? Written::updated : Written::added;
}

bool VaultPayload::TableMerge::_contentWins(const IncomingRow &row)
{
    if (!_whole)
        _whole.emplace(_db.prepare(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(_table)));
    _whole->reset();
    _whole->bindAll({ row.id });
    std::optional<DbRow> stored;
    if (_whole->step()) {
        DbRow read;
        for (int column = 0; column < _whole->columnCount(); ++column)
            read.insert(_whole->columnName(column), _whole->columnValue(column));
        stored = std::move(read);
    }
    _whole->reset();
    return !stored || compareContent(row.cells, *stored) > 0;
}

VaultPayload::Verdict VaultPayload::judge(const IncomingRow &row, const std::optional<StoredStamp> &stored)
{
    if (!stored)
        return Verdict::Incoming;
    if (const auto order = row.stamp <=> stored->stamp; order != 0)
        return order > 0 ? Verdict::Incoming : Verdict::Stored;
    // On equal stamps the deletion wins, whichever side holds it.
    if (row.deleted != stored->deleted)
        return row.deleted != 0 ? Verdict::Incoming : Verdict::Stored;
    return Verdict::Content;
}

int VaultPayload::compareContent(const QJsonObject &incoming, const DbRow &stored)
{
    // QJsonObject keeps its keys sorted; a column the stored row lacks is
    // passed by.
    for (auto cell = incoming.constBegin(); cell != incoming.constEnd(); ++cell) {
        if (cell.key() == QLatin1String("id") || !stored.columns().contains(cell.key()))
            continue;
        if (const int order = compareCells(jsonToSqlValue(cell.value()), stored.value(cell.key()));
            order != 0)
            return order;
    }
    return 0;
}

void VaultPayload::TableMerge::_write(const QJsonObject &row, bool update)
{
    // A payload's rows of one table share their columns: each statement is
    // prepared once and bound for every row, and the one the row before
    // used is found without writing its SQL again.
    LastWriter &reused = _last[update ? 1 : 0];
    QVariantList values;
    // A row with just the columns of the one before is read by looking
    // them up, which makes no text of its keys.
    bool sameColumns = reused.statement && row.size() == reused.columns.size();
    if (sameColumns) {
        values.reserve(reused.columns.size() + 1);
        for (const QString &column : std::as_const(reused.columns)) {
            const auto found = row.constFind(column);
            if (found == row.constEnd()) {
                sameColumns = false;
                break;
            }
            values.append(jsonToSqlValue(*found));
        }
    }
    if (!sameColumns) {
        values.clear();
        QStringList columns;
        for (auto member = row.constBegin(); member != row.constEnd(); ++member) {
            if (!_schema.contains(member.key()))
                continue;
            columns.append(member.key());
            values.append(jsonToSqlValue(member.value()));
        }
        QString sql;
        if (update) {
            sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?")
                      .arg(_table, columns.join(QStringLiteral(" = ?, ")));
        } else {
            const QString placeholders = QStringLiteral("?, ").repeated(columns.size() - 1) + QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(_table, columns.join(QStringLiteral(", ")), placeholders);
        }
        auto writer = _writers.find(sql);
        if (writer == _writers.end())
            writer = _writers.emplace(sql, _db.prepare(sql)).first;
        reused = { columns, &writer->second };
    }
    if (update)
        values.append(row.value(QStringLiteral("id")).toString());
    reused.statement->reset();
    reused.statement->bindAll(values);
    reused.statement->step();
}

bool VaultPayload::_isDbReportRow(const Rows &reports)
{
    return !reports.elements.isEmpty() && reports.elements.first().front() == '{'
        && Rows::object(reports.elements.first(), kReports.table)
               .value(QStringLiteral("collected_at"))
               .isDouble();
}

} // namespace corvane
