/*
 * Reads old Paradox table files through pxlib for the importer. open loads the header's code page,
 * auto-increment counter, record count and field layout, and attaches the memo file found beside
 * the table. read then turns one record at a time into Qt values. The field byte offsets are
 * summed during open and used by read with one reusable record buffer, so read needs a successful
 * open first. pxlib's errors are silenced and become French reasons, either for the whole record
 * or for one field.
 */
#include "paradox/ParadoxTable.h"

#include "paradox/CodePages.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <mutex>

namespace paradox {

namespace {

// Days are counted from 1 January of year 1 (day 1); the Julian day of day 0.
constexpr qint64 JulianDayOfDayZero = 1721425;
constexpr qint64 MillisecondsPerDay = 86400000;

// pxlib is booted once per process, whichever thread opens the first table.
void ensureBooted()
{
    static std::once_flag once;
    std::call_once(once, [] { PX_boot(); });
}

// pxlib reports its errors through this handler; they are turned into results instead.
void quietErrors(pxdoc_t *, int, const char *, void *) {}

// The memo types collapse into Memo and the binary ones into Blob. Any type code not listed
// becomes Other, which read reports as an unknown field type.
OldType typeOf(char t)
{
    switch (t) {
    case pxfAlpha: return OldType::Alpha;
    case pxfDate: return OldType::Date;
    case pxfShort: return OldType::Short;
    case pxfLong: return OldType::Long;
    case pxfCurrency: return OldType::Currency;
    case pxfNumber: return OldType::Number;
    case pxfLogical: return OldType::Logical;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb: return OldType::Memo;
    case pxfBLOb:
    case pxfOLE:
    case pxfGraphic: return OldType::Blob;
    case pxfTime: return OldType::Time;
    case pxfTimestamp: return OldType::Timestamp;
    case pxfAutoInc: return OldType::AutoInc;
    case pxfBCD: return OldType::Bcd;
    case pxfBytes: return OldType::Bytes;
    default: return OldType::Other;
    }
}

// A day of 0 or less means no date and gives an invalid QDate. Day 1 maps to Julian day 1721426,
// which is 1 January of year 1.
QDate dayOf(long day) { return day > 0 ? QDate::fromJulianDay(day + JulianDayOfDayZero) : QDate(); }

// A memo's file sits beside its table with the extension ".MB" in any case.
QString blobFileOf(const QString &path)
{
    // Scans the table's folder and returns the first file whose base name matches the table's and
    // whose suffix is mb, both ignoring case. Returns empty when there is none, and the table is
    // then read without a memo file.
    const QFileInfo fi(path);
    const QDir dir = fi.absoluteDir();
    for (const QString &name : dir.entryList(QDir::Files))
        if (QFileInfo(name).completeBaseName().compare(fi.completeBaseName(), Qt::CaseInsensitive) == 0
            && QFileInfo(name).suffix().compare(QLatin1String("mb"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return {};
}

}  // namespace

// names follows the declaration order of OldType and is indexed by the enum's value, so a new
// OldType needs its name at the same position.
QString OldField::typeName() const
{
    static const char *names[] = {"alpha", "date", "short", "long", "currency", "number", "logical", "memo",
                                  "blob", "time", "timestamp", "autoinc", "bcd", "bytes", "autre"};
    return QString::fromLatin1(names[int(type)]);
}

// m_doc is null after a failed open, so only a document that was really opened is closed and
// deleted.
ParadoxTable::~ParadoxTable()
{
    if (m_doc) {
        PX_close(m_doc);
        PX_delete(m_doc);
    }
}

QString ParadoxTable::open(const QString &path)
{
    ensureBooted();
    // On an open failure the document is deleted and m_doc reset to null, which leaves the
    // destructor nothing to release.
    m_doc = PX_new();
    if (!m_doc)
        return QStringLiteral("mémoire insuffisante");
    m_doc->errorhandler = quietErrors;
    if (PX_open_file(m_doc, QFile::encodeName(path).constData()) < 0) {
        PX_delete(m_doc);
        m_doc = nullptr;
        return QStringLiteral("fichier illisible ou qui n'est pas une table Paradox");
    }
    const pxhead_t *head = m_doc->px_head;
    m_codePage = head->px_doscodepage;
    m_autoInc = head->px_autoinc;
    m_records = PX_get_num_records(m_doc);
    const int n = PX_get_num_fields(m_doc);
    pxfield_t *f = PX_get_fields(m_doc);
    // Offsets are the running sum of the field lengths, so lengths 20, 4 and 8 give offsets 0, 20
    // and 24.
    int offset = 0;
    for (int i = 0; i < n; ++i) {
        OldField field;
        field.name = decodeText(QByteArray(f[i].px_fname), m_codePage).trimmed().toUpper();
        field.type = typeOf(f[i].px_ftype);
        field.length = f[i].px_flen;
        field.decimals = f[i].px_fdc;
        m_fields << field;
        m_offsets << offset;
        offset += f[i].px_flen;
    }
    // The buffer takes the larger of pxlib's record size and the summed lengths, so every field's
    // bytes lie inside it.
    m_record.resize(qMax(PX_get_recordsize(m_doc), offset));
    // The memo file is optional; m_hasBlobFile becomes true only when pxlib accepts it.
    if (const QString blob = blobFileOf(path); !blob.isEmpty())
        m_hasBlobFile = PX_set_blob_file(m_doc, QFile::encodeName(blob).constData()) >= 0;
    return {};
}

bool ParadoxTable::read(int index, QVector<QVariant> &values, QVector<QString> &problems, QString *error)
{
    // values and problems are resized to the field count and cleared on each call, so the caller
    // can reuse the same vectors for every record. Zeroing the buffer keeps no byte of the
    // previous record.
    values.fill(QVariant(), m_fields.size());
    problems.fill(QString(), m_fields.size());
    m_record.fill('\0');
    if (!PX_get_record(m_doc, index, m_record.data())) {
        *error = QStringLiteral("enregistrement illisible");
        return false;
    }
    for (int i = 0; i < m_fields.size(); ++i) {
        const OldField &f = m_fields.at(i);
        char *data = m_record.data() + m_offsets.at(i);
        // A field whose bytes are all zero is empty, whatever its type.
        if (std::all_of(data, data + f.length, [](char c) { return c == 0; }))
            continue;
        switch (f.type) {
        case OldType::Alpha: {
            char *text = nullptr;
            // Text that pxlib allocates is released with the document's own free function once it
            // has been decoded.
            if (PX_get_data_alpha(m_doc, data, f.length, &text) > 0 && text) {
                values[i] = decodeText(QByteArray(text), m_codePage);
                m_doc->free(m_doc, text);
            }
            break;
        }
        case OldType::Date: {
            long day = 0;
            if (PX_get_data_long(m_doc, data, 4, &day) > 0) {
                const QDate d = dayOf(day);
                // A day outside years 1 to 9999 is reported as a problem instead of being given as
                // a value.
                if (d.isValid() && d.year() >= 1 && d.year() <= 9999)
                    values[i] = d;
                else
                    problems[i] = QStringLiteral("date impossible (%1)").arg(day);
            }
            break;
        }
        case OldType::Time: {
            long ms = 0;
            if (PX_get_data_long(m_doc, data, 4, &ms) > 0) {
                // The value is milliseconds since midnight, so 45000000 gives 12:30:00; anything
                // outside one day is a problem.
                if (ms >= 0 && ms < MillisecondsPerDay)
                    values[i] = QTime::fromMSecsSinceStartOfDay(int(ms));
                else
                    problems[i] = QStringLiteral("heure impossible (%1)").arg(ms);
            }
            break;
        }
        case OldType::Timestamp: {
            double ms = 0;
            if (PX_get_data_double(m_doc, data, 8, &ms) > 0) {
                // The total is split into whole days and a remainder. For example, 2 × 86400000 +
                // 3600000 gives day 2 at 01:00.
                const qint64 total = qint64(ms);
                const QDate d = dayOf(long(total / MillisecondsPerDay));
                if (d.isValid() && total >= 0)
                    values[i] = QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(total % MillisecondsPerDay)));
                else
                    problems[i] = QStringLiteral("date et heure impossibles");
            }
            break;
        }
        case OldType::Short: {
            short v = 0;
            if (PX_get_data_short(m_doc, data, 2, &v) > 0)
                values[i] = qint64(v);
            break;
        }
        case OldType::Long:
        case OldType::AutoInc: {
            long v = 0;
            if (PX_get_data_long(m_doc, data, 4, &v) > 0)
                values[i] = qint64(v);
            break;
        }
        case OldType::Currency:
        case OldType::Number: {
            double v = 0;
            if (PX_get_data_double(m_doc, data, 8, &v) > 0)
                values[i] = v;
            break;
        }
        case OldType::Logical: {
            char v = 0;
            if (PX_get_data_byte(m_doc, data, 1, &v) > 0)
                values[i] = v != 0;
            break;
        }
        case OldType::Bcd: {
            char *text = nullptr;
            // BCD is given as Latin-1 text, which convert's number parsing reads later.
            if (PX_get_data_bcd(m_doc, reinterpret_cast<unsigned char *>(data), f.decimals, &text) > 0 && text) {
                values[i] = QString::fromLatin1(text);
                m_doc->free(m_doc, text);
            }
            break;
        }
        case OldType::Memo:
        case OldType::Blob: {
            // Without a memo file, fields of 10 bytes or less are left null with no problem.
            // Longer ones are still tried, and only a failed read then reports the missing .MB
            // file.
            if (!m_hasBlobFile && f.length <= 10)
                break;
            char *blob = nullptr;
            int mod = 0, size = 0;
            if (PX_get_data_blob(m_doc, data, f.length, &mod, &size, &blob) > 0 && blob) {
                const QByteArray bytes(blob, size);
                // A memo is decoded from the table's code page, while a blob keeps its raw bytes.
                values[i] = f.type == OldType::Memo ? QVariant(decodeText(bytes, m_codePage)) : QVariant(bytes);
                m_doc->free(m_doc, blob);
            } else if (!m_hasBlobFile) {
                problems[i] = QStringLiteral("fichier des mémos (.MB) absent");
            }
            break;
        }
        case OldType::Bytes: {
            char *bytes = nullptr;
            if (PX_get_data_bytes(m_doc, data, f.length, &bytes) > 0 && bytes) {
                // The bytes are copied at the field's full length.
                values[i] = QByteArray(bytes, f.length);
                m_doc->free(m_doc, bytes);
            }
            break;
        }
        case OldType::Other:
            // This problem rejects the row only when importTable maps the field to a catalogue
            // column.
            problems[i] = QStringLiteral("type de champ inconnu");
            break;
        }
    }
    return true;
}

}  // namespace paradox
