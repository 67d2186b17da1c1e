#include "sync/vault_payload.h"

#include "dart_date.h"
#include "data/db_query.h"
#include "data/json_archive.h"
#include "data/json_fields.h"
#include "data/local_store.h"
#include "data/peer_stamps.h"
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
// How far ahead of this device's clock a received write time may lie.
constexpr qint64 kFutureStampSlackMs = 24LL * 60 * 60 * 1000;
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

// The write stamp the store gives a time of this device.
QString hlcOf(qint64 ms)
{
    return QString::number(ms) + QStringLiteral("-0-local");
}

// A write time as the merge compares it: an integer as it is, a real cut to
// its integer part, anything else 0.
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
    return Context { store.blobFolder(), &store.clock(), store.activeProfileId() };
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
        _writeRows(out,
                   _exportSql(QStringLiteral("profile"),
                              profileColumns == ProfileColumns::All
                                  ? QString()
                                  : QStringLiteral("id, name, relation, sex, dob, blood_group, height_cm, "
                                                   "updated_at, deleted"),
                              profileColumns));
        QList<SyncedTable> tables { kReports, kObservations };
        tables += careTables();
        tables.append(kAttachments);
        for (const SyncedTable &table : std::as_const(tables)) {
            out.append(QByteArray(",\"" + table.key.toUtf8() + "\":"));
            _writeRows(out, _exportSql(table.table, QString(), profileColumns));
        }
        blobNames = _liveBlobNames();
        const Sink keep = [&habitRows](QByteArrayView piece) { habitRows += piece; };
        Pieces habits(keep);
        for (const SyncedTable &table : habitTables()) {
            habits.append(QByteArray(",\"" + table.key.toUtf8() + "\":"));
            _writeRows(habits, _exportSql(table.table, QString(), profileColumns));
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

QString VaultPayload::_exportSql(const QString &table, const QString &columns, ProfileColumns purpose)
{
    const QString asStored
        = QStringLiteral("SELECT %1 FROM %2").arg(columns.isEmpty() ? QStringLiteral("*") : columns, table);
    if (purpose == ProfileColumns::All
        || !firstRow(_db, QStringLiteral("SELECT 1 FROM %1 WHERE table_name = ? LIMIT 1").arg(kPeerStampTable),
                     { table }))
        return asStored;
    // A row edited here after it came from a clock far ahead goes out just
    // after the time that device sent, or its own later time: that device
    // takes the edit, which its own clock would otherwise judge older.
    QStringList cells;
    const QStringList names
        = columns.isEmpty() ? columnsOf(_db, table) : columns.split(QStringLiteral(", "), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        cells.append(name == QLatin1String("updated_at")
                         ? QStringLiteral("CASE WHEN m.merged_at IS NOT NULL AND t.updated_at > m.merged_at "
                                          "AND t.updated_at <= m.sent_updated_at THEN m.sent_updated_at + 1 "
                                          "ELSE t.updated_at END AS updated_at")
                         : QStringLiteral("t.\"%1\" AS \"%1\"").arg(name));
    }
    return QStringLiteral("SELECT %1 FROM %2 t LEFT JOIN %3 m ON m.table_name = '%2' AND m.row_id = t.id")
        .arg(cells.join(QStringLiteral(", ")), table, kPeerStampTable);
}

qint64 VaultPayload::_aheadMerged(const QString &table, const QString &id)
{
    const std::optional<DbRow> row
        = firstRow(_db,
                   QStringLiteral("SELECT sent_updated_at FROM %1 WHERE table_name = ? AND row_id = ?")
                       .arg(kPeerStampTable),
                   { table, id });
    return row ? stampOf(row->values().first()) : 0;
}

void VaultPayload::_rememberAhead(const QString &table, const QString &id, qint64 sent)
{
    _db.execute(QStringLiteral("INSERT OR REPLACE INTO %1 (table_name, row_id, sent_updated_at, merged_at) "
                               "SELECT ?, id, ?, updated_at FROM %2 WHERE id = ?")
                    .arg(kPeerStampTable, table),
                { table, sent, id });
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

    // The stored write time and deleted flag of every row, by id.
    QHash<QString, StoredStamp> storedStamps();
    // Writes the row unless the one stored (looked up now) is as new or
    // newer; true when it wrote.
    bool merge(const IncomingRow &row);

private:
    void _write(const QJsonObject &row, bool update);

    struct LastWriter
    {
        QStringList columns;
        Statement *statement = nullptr;
    };

    Database &_db;
    QString _table;
    QSet<QString> _schema;
    Statement _lookup;
    Statement _remember;
    std::map<QString, Statement> _writers;
    LastWriter _last[2];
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
    const qint64 nowStamp = _context.clock->nowMs();
    QList<Table> tables;
    for (const SyncedTable &table : std::as_const(order))
        tables.append({ table, _incomingRows(Rows(payload, table.key), table.table, nowStamp) });
    const QJsonArray profiles = payload.array(QStringLiteral("profiles"));

    // The profiles first, which the other rows are pointed at; then each
    // table in short steps, each its own transaction, so that a write of
    // the user waits for one step, never for the whole merge. The payload's
    // tables come in an order in which a row only points at rows of tables
    // before it, so every step leaves the vault whole.
    MergeCounts counts;
    ProfileMapping mapping;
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
            const int written = _mergeRowsInSteps(table.rows, table.synced.table, check, committed);
            if (table.synced.table == kReports.table)
                counts.reportsAdded = written;
            else if (table.synced.table != kObservations.table)
                counts.careRowsAdded += written;
        }
    } catch (...) {
        if (committed > 0)
            throw MergeStoppedPartWay(std::current_exception());
        throw;
    }
    return counts;
}

MergeCounts VaultPayload::_merge(const Payload &payload)
{
    MergeCounts counts;
    ProfileMapping mapping;
    _mergeProfiles(payload.array(QStringLiteral("profiles")), mapping, counts);

    const qint64 nowStamp = _context.clock->nowMs();
    const auto merged = [&](const Rows &rows, const SyncedTable &table) {
        QList<IncomingRow> incoming = _incomingRows(rows, table.table, nowStamp);
        if (table.remap != Remap::Never) {
            for (IncomingRow &row : incoming)
                remapProfile(row.cells, mapping, table.remap);
        }
        TableMerge merge(_db, table.table);
        int written = 0;
        for (const IncomingRow &row : std::as_const(incoming)) {
            if (merge.merge(row))
                ++written;
        }
        return written;
    };

    const Rows reports(payload, kReports.key);
    const Rows observations(payload, kObservations.key);
    if (_isDbReportRow(reports)) {
        counts.reportsAdded = merged(reports, kReports);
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
        counts.careRowsAdded += merged(Rows(payload, table.key), table);
    counts.careRowsAdded += merged(Rows(payload, kAttachments.key), kAttachments);
    for (const SyncedTable &table : habitTables())
        counts.careRowsAdded += merged(Rows(payload, table.key), table);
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
    for (const QJsonValue &value : profiles) {
        const QJsonObject profile = requireObject(value, QStringLiteral("profiles"));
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
        // A peer whose clock runs far ahead would win every later edit of
        // the profile: its time is brought back to now, as for other rows,
        // and each such version is taken only once.
        QJsonValue incomingStamp = profile.value(QStringLiteral("updated_at"));
        const qint64 nowStamp = _context.clock->nowMs();
        qint64 sentAhead = 0;
        if (incomingStamp.isDouble() && stampOf(incomingStamp) > nowStamp + kFutureStampSlackMs) {
            sentAhead = stampOf(incomingStamp);
            incomingStamp = QJsonValue(double(nowStamp));
        }

        const QString lowerName = name.toLower();
        const auto found = std::find_if(live.cbegin(), live.cend(), [&](const ProfileRecord &local) {
            return local.id == *id || local.name.toLower() == lowerName;
        });
        const std::optional<ProfileRecord> match
            = found == live.cend() ? std::nullopt : std::optional<ProfileRecord>(*found);
        const std::optional<DbRow> stored
            = firstRow(_db, QStringLiteral("SELECT updated_at, deleted FROM profile WHERE id = ?"), { *id });

        if (deleted) {
            if (match) {
                // The only profile stays; the deletion may arrive again later.
                if (live.size() >= 2) {
                    _db.execute(QStringLiteral("UPDATE profile SET deleted = 1, updated_at = ?, hlc = ? "
                                               "WHERE id = ? AND deleted = 0"),
                                { nowStamp, hlcOf(nowStamp), match->id });
                    live.removeAt(std::distance(live.cbegin(), found));
                }
                mapping.insert(*id, match->id);
            } else if (!stored) {
                // Rows of a profile deleted before this device ever saw it
                // still name it; keep it as a tombstone so that they can be stored.
                const qint64 now = nowStamp;
                _db.execute(
                    QStringLiteral(
                        "INSERT INTO profile (id, name, relation, sex, dob, blood_group, height_cm, "
                        "created_at, updated_at, hlc, deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                    { *id, name, relation.value_or(QStringLiteral("other")), nullableValue(sex),
                      nullableValue(dob), nullableValue(bloodGroup), nullableValue(heightCm), now,
                      stampOf(incomingStamp), hlcOf(now) });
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
            const QString hlc = hlcOf(nowStamp);
            const DbRow row = created.toRow(hlc, nowStamp);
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
            if (sentAhead)
                _rememberAhead(QStringLiteral("profile"), *id, sentAhead);
            continue;
        }

        mapping.insert(*id, match->id);
        if (sentAhead) {
            // Merged before: an edit made here since then stands.
            if (_aheadMerged(QStringLiteral("profile"), match->id) >= sentAhead)
                continue;
            _rememberAhead(QStringLiteral("profile"), match->id, sentAhead);
        }
        const bool differs = name != match->name
            || (bloodGroup && !bloodGroup->isEmpty() && bloodGroup != match->bloodGroup)
            || (heightCm && heightCm != match->heightCm) || (sex && sex != match->sex)
            || (dob && dob != match->dob) || (relation && *relation != match->relation);
        if (!differs)
            continue;
        // A profile edited here after the sender's version must keep the
        // edit; an archive carries no write time and always applies.
        if (incomingStamp.isDouble()) {
            const std::optional<DbRow> local
                = firstRow(_db, QStringLiteral("SELECT updated_at FROM profile WHERE id = ?"), { match->id });
            if (local && stampOf(incomingStamp) <= stampOf(local->value(QStringLiteral("updated_at"))))
                continue;
        }
        const ProfileRecord updated = match->copyWith(
            name.isEmpty() ? match->name : name,
            { .relation = relation, .sex = sex, .dob = dob, .bloodGroup = bloodGroup, .heightCm = heightCm });
        _db.execute(
            QStringLiteral("UPDATE profile SET name = ?, relation = ?, sex = ?, dob = ?, blood_group = ?, "
                           "height_cm = ?, updated_at = ?, hlc = ? WHERE id = ?"),
            { updated.name, updated.relation, nullableValue(updated.sex), nullableValue(updated.dob),
              nullableValue(updated.bloodGroup), nullableValue(updated.heightCm), nowStamp, hlcOf(nowStamp),
              match->id });
        if (sentAhead)
            _rememberAhead(QStringLiteral("profile"), match->id, sentAhead);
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

QList<VaultPayload::IncomingRow> VaultPayload::_incomingRows(const Rows &rows, const QString &table,
                                                              qint64 nowStamp)
{
    const qint64 latestAcceptedStamp = nowStamp + kFutureStampSlackMs;
    QList<IncomingRow> incoming;
    incoming.reserve(rows.elements.size());
    for (const QByteArrayView element : rows.elements) {
        QJsonObject row = Rows::object(element, table);
        const QJsonValue idValue = row.value(QStringLiteral("id"));
        if (!idValue.isString())
            continue;
        // A peer whose clock runs far ahead would win every later edit; its
        // time is brought back to now, and the time it sent kept to know the
        // version again.
        const QJsonValue rowStamp = row.value(QStringLiteral("updated_at"));
        qint64 sentAhead = 0;
        if (rowStamp.isDouble() && stampOf(rowStamp) > latestAcceptedStamp) {
            sentAhead = stampOf(rowStamp);
            row.insert(QStringLiteral("updated_at"), QJsonValue(nowStamp));
        }
        const qint64 deleted = deletedFlagOf(row, table);
        incoming.append({ idValue.toString(), std::move(row), deleted, sentAhead });
    }
    return incoming;
}

int VaultPayload::_mergeRowsInSteps(const QList<IncomingRow> &rows, const QString &table,
                                    const std::function<void()> &check, qint64 &committed)
{
    TableMerge merge(_db, table);
    // The rows that may win, judged on one read of what is stored, without
    // the write lock; each is judged again as it is written.
    QList<const IncomingRow *> candidates;
    {
        const QHash<QString, StoredStamp> stored = _db.readTransaction([&merge] { return merge.storedStamps(); });
        for (const IncomingRow &row : rows) {
            const auto found = stored.constFind(row.id);
            if (incomingWins(row, found == stored.cend() ? std::nullopt : std::optional(*found)))
                candidates.append(&row);
        }
    }
    int written = 0;
    qsizetype next = 0;
    while (next < candidates.size()) {
        const qint64 before = _db.totalChanges();
        written += _db.transaction([&] {
            check();
            int stepWritten = 0;
            QElapsedTimer step;
            step.start();
            do {
                if (merge.merge(*candidates.at(next)))
                    ++stepWritten;
                ++next;
            } while (next < candidates.size() && step.elapsed() < kWriteStepMs);
            check();
            return stepWritten;
        });
        committed += _db.totalChanges() - before;
        _db.letWaitingWritersIn();
    }
    return written;
}

// ---- One table's merge

VaultPayload::TableMerge::TableMerge(Database &db, const QString &table)
    : _db(db)
    , _table(table)
    , _lookup(db.prepare(QStringLiteral("SELECT t.updated_at, t.deleted, m.sent_updated_at FROM %1 t "
                                        "LEFT JOIN %2 m ON m.table_name = '%1' AND m.row_id = t.id "
                                        "WHERE t.id = ?")
                             .arg(table, kPeerStampTable)))
    , _remember(db.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (table_name, row_id, sent_updated_at, "
                                          "merged_at) VALUES ('%2', ?, ?, ?)")
                               .arg(kPeerStampTable, table)))
{
    const QStringList columns = columnsOf(db, table);
    _schema = QSet<QString>(columns.cbegin(), columns.cend());
}

QHash<QString, VaultPayload::StoredStamp> VaultPayload::TableMerge::storedStamps()
{
    QHash<QString, StoredStamp> stamps;
    Statement all = _db.prepare(QStringLiteral("SELECT id, updated_at, deleted FROM %1").arg(_table));
    while (all.step()) {
        if (all.columnType(0) != Statement::Type::Text)
            continue;
        stamps.insert(all.columnText(0), { stampOf(all.columnValue(1)), stampOf(all.columnValue(2)) });
    }
    // Rarely any: only rows that came from a clock far ahead.
    Statement ahead = _db.prepare(
        QStringLiteral("SELECT row_id, sent_updated_at FROM %1 WHERE table_name = ?").arg(kPeerStampTable));
    ahead.bindAll({ _table });
    while (ahead.step()) {
        const auto found = stamps.find(ahead.columnText(0));
        if (found != stamps.end())
            found->aheadMerged = stampOf(ahead.columnValue(1));
    }
    return stamps;
}

bool VaultPayload::TableMerge::merge(const IncomingRow &row)
{
    _lookup.reset();
    _lookup.bindAll({ row.id });
    std::optional<StoredStamp> stored;
    if (_lookup.step())
        stored = StoredStamp { stampOf(_lookup.columnValue(0)), stampOf(_lookup.columnValue(1)),
                               stampOf(_lookup.columnValue(2)) };
    _lookup.reset();
    if (!incomingWins(row, stored))
        return false;
    _write(row.cells, stored.has_value());
    if (row.sentAhead) {
        _remember.reset();
        _remember.bindAll({ row.id, row.sentAhead, stampOf(row.cells.value(QStringLiteral("updated_at"))) });
        _remember.step();
    }
    return true;
}

bool VaultPayload::incomingWins(const IncomingRow &row, const std::optional<StoredStamp> &stored)
{
    if (!stored)
        return true;
    // A version from a clock far ahead that was merged before: what was
    // done to the row here since stands.
    if (row.sentAhead && stored->aheadMerged >= row.sentAhead)
        return false;
    const qint64 incoming = stampOf(row.cells.value(QStringLiteral("updated_at")));
    if (incoming < stored->updatedAt)
        return false;
    // On a tie the deletion wins, so both sides settle on the same row
    // whichever pulls first.
    return !(incoming == stored->updatedAt && (row.deleted == stored->deleted || row.deleted == 0));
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
