/*
 * A cursor over one table of the store. It keeps the ordered list of row ids that pass the master
 * link, the range and the filter, reads rows a page at a time into a cache, and holds the current
 * row in a buffer through the Browse, Edit and Insert states. Navigation, locate and value calls
 * first run ensureCurrent, which reloads the id list when it is stale or when the master's key
 * values moved. post and remove write inside a Transaction and detect rows changed by another user
 * since they were read. Hooks run around these steps, and signals are held back while controls are
 * disabled.
 */
#include "store/Table.h"

#include "store/Database.h"
#include "store/FrenchText.h"
#include "store/RowGuard.h"

#include <QRegularExpression>

namespace store {

namespace {

// Number of ids read by one fetchPage statement. Missing ids are padded up to exactly this count.
constexpr int PageSize = 128;
// When the cache holds more than this many rows, fetchPage empties it completely before reading
// the next page.
constexpr int CacheLimit = 8192;

// Double quotes keep catalogue names as written. On PostgreSQL, SqlDialect folds them to lower
// case.
QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

bool isText(const FieldDef &f) { return f.type == FieldType::Text || f.type == FieldType::Memo; }

// For example, " nom; prenom;;" gives NOM and PRENOM: empty parts are dropped, and each part is
// trimmed and upper-cased.
QStringList splitFields(const QString &fields)
{
    QStringList result;
    for (const QString &f : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        result << f.trimmed().toUpper();
    return result;
}

}  // namespace

// The database name is lower-cased once. It is used as the table's qualifier in SQL and as the
// name given to attach.
Table::Table(Database &db, const QString &database, const QString &tableName, QObject *parent)
    : QObject(parent), m_db(db), m_database(database.toLower())
{
    init(database, tableName);
}

// Reads the table's definition from one catalogue database while querying another database.
Table::Table(Database &db, const QString &database, const QString &catalogueDatabase,
             const QString &tableName, QObject *parent)
    : QObject(parent), m_db(db), m_database(database.toLower())
{
    init(catalogueDatabase, tableName);
}

Table::~Table() = default;

// A ".db" suffix is dropped, so "CLIENTS.db" and "CLIENTS" find the same definition. An unknown
// table throws NoDatabase. The first order comes from the definition's default order.
void Table::init(const QString &catalogueDatabase, const QString &tableName)
{
    QString name = tableName;
    if (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        name.chop(3);
    m_def = Catalogue::instance().table(catalogueDatabase, name);
    if (!m_def)
        throw StoreError(StoreError::NoDatabase,
                         QStringLiteral("Table inconnue : %1.%2").arg(catalogueDatabase, tableName));
    setIndexName(m_def->defaultOrder);
}

QString Table::qualifiedName() const { return m_database + QLatin1Char('.') + quoted(m_def->name); }

int Table::fieldIndex(const QString &field) const
{
    const int i = m_def->fieldIndex(field);
    if (i < 0)
        throw StoreError(StoreError::Usage, QStringLiteral("Champ inconnu : %1.%2").arg(m_def->name, field));
    return i;
}

// Accepts an index name, a ';' field list, or an empty text meaning the primary key. Names are
// resolved to the catalogue's spelling, so an unchanged order returns early. Otherwise an open
// table first posts a pending edit, then reloads its ids while keeping the current row, then
// signals.
void Table::setIndexName(const QString &indexOrFields)
{
    QList<OrderField> order;
    if (const IndexDef *ix = m_def->index(indexOrFields))
        order = parseFieldList(ix->fields);
    else if (!indexOrFields.trimmed().isEmpty())
        order = parseFieldList(indexOrFields);
    else if (!m_def->primaryKey.isEmpty())
        order = parseFieldList(m_def->primaryKey);
    QStringList fields;
    QVector<bool> descending;
    for (const OrderField &f : order) {
        // fieldIndex throws Usage for an unknown field, so a bad order leaves the previous order
        // in place.
        fields << m_def->fields[size_t(fieldIndex(f.name))].name;
        descending << f.descending;
    }
    if (fields == m_orderFields && descending == m_orderDescending)
        return;
    m_orderFields = fields;
    m_orderDescending = descending;
    if (isOpen()) {
        checkBrowse();
        m_idsStale = true;
        ensureCurrent();
        if (!controlsDisabled()) {
            Q_EMIT rowsChanged();
            Q_EMIT currentChanged();
        }
    }
}

void Table::requireOpen() const
{
    if (m_state == State::Inactive)
        throw StoreError(StoreError::Usage, QStringLiteral("La table %1 n'est pas ouverte").arg(m_def->name));
}

// attach makes the database reachable under its name before the first query. ensureCurrent then
// loads the ids and places the cursor on the first row, if there is one.
void Table::open()
{
    if (isOpen())
        return;
    m_db.attach(m_database);
    m_state = State::Browse;
    m_idsStale = true;
    m_currentId = -1;
    ensureCurrent();
    if (!m_ids.isEmpty())
        setCurrentPosition(0);
    if (afterOpen)
        afterOpen(*this);
    if (!controlsDisabled()) {
        Q_EMIT stateChanged();
        Q_EMIT rowsChanged();
        Q_EMIT currentChanged();
    }
}

// A pending edit is discarded, not posted. Every list, cache and buffer is emptied, so reopening
// reads everything again.
void Table::close()
{
    if (!isOpen())
        return;
    m_state = State::Inactive;
    m_ids.clear();
    m_cache.clear();
    m_buffer.clear();
    m_original.clear();
    m_position = -1;
    m_currentId = -1;
    m_idsStale = true;
    if (!controlsDisabled())
        Q_EMIT stateChanged();
}

// When detailFields is empty, it defaults to as many leading order fields as there are master
// fields. For example, master NUM_CLIENT with order NUM_CLIENT;DATE links on NUM_CLIENT. Each
// detail field must exist, or fieldIndex throws.
void Table::setMaster(Table *master, const QString &masterFields, const QString &detailFields)
{
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterFields = splitFields(masterFields);
    m_detailFields = detailFields.isEmpty() ? m_orderFields.mid(0, m_masterFields.size()) : splitFields(detailFields);
    if (m_detailFields.size() != m_masterFields.size())
        throw StoreError(StoreError::Usage, QStringLiteral("Lien maître/détail incorrect sur %1").arg(m_def->name));
    for (const QString &f : m_detailFields)
        fieldIndex(f);
    m_usedMasterValues.clear();
    m_idsStale = true;
    if (m_master) {
        // On each master move the detail reloads only if the master's values differ from those
        // last used. rowsChanged is sent only when the row count or the current row changed.
        connect(m_master, &Table::currentChanged, this, [this] {
            if (!isOpen() || !m_linkEnabled)
                return;
            const int before = m_ids.size();
            const qint64 id = m_currentId;
            ensureCurrent();
            if (afterScroll)
                afterScroll(*this);
            if (!controlsDisabled()) {
                if (before != m_ids.size() || id != m_currentId)
                    Q_EMIT rowsChanged();
                Q_EMIT currentChanged();
            }
        });
        // Once the master is gone, whereClause stops adding link conditions and the next access
        // reloads.
        connect(m_master, &QObject::destroyed, this, [this] { m_master = nullptr; m_idsStale = true; });
    }
    if (isOpen())
        refresh();
}

void Table::clearMaster() { setMaster(nullptr, {}, {}); }

void Table::setLinkEnabled(bool enabled)
{
    if (enabled == m_linkEnabled)
        return;
    m_linkEnabled = enabled;
    m_idsStale = true;
    if (isOpen())
        refresh();
}

// Values match the order fields by position. Values beyond the number of order fields are ignored
// by whereClause and insert.
void Table::setRange(const QVariantList &values)
{
    m_range = values;
    m_hasRange = true;
    m_idsStale = true;
    if (isOpen())
        refresh();
}

void Table::cancelRange()
{
    m_range.clear();
    m_hasRange = false;
    m_idsStale = true;
    if (isOpen())
        refresh();
}

// Requires a master; every caller checks m_master first.
QVariantList Table::masterValues() const
{
    QVariantList values;
    for (const QString &f : m_masterFields)
        values << m_master->value(f);
    return values;
}

// Conditions from the master link, the range and the filter are joined with AND. Binds are
// appended in the same order as their ? marks. A value stored as null is tested with IS NULL,
// because "= ?" never matches null.
QString Table::whereClause(QVariantList &binds) const
{
    QStringList conditions;
    auto equals = [&](const QString &fieldName, const QVariant &v) {
        const FieldDef &f = m_def->fields[size_t(fieldIndex(fieldName))];
        const QVariant stored = Database::toStorage(f, v);
        if (stored.isNull()) {
            conditions << quoted(f.name) + QStringLiteral(" IS NULL");
            return;
        }
        // Link and range texts compare under the FR collation, ignoring case and accents. Filter
        // texts further down compare exactly.
        conditions << quoted(f.name) + (isText(f) ? QStringLiteral(" = ? COLLATE FR") : QStringLiteral(" = ?"));
        binds << stored;
    };
    if (m_master && m_linkEnabled) {
        const QVariantList values = masterValues();
        // A browsing master with no current row gives an empty detail. A master in Insert still
        // passes its buffer values.
        if (m_master->m_currentId < 0 && m_master->m_state == State::Browse)
            conditions << QStringLiteral("1 = 0");   // no master row, no detail rows
        else
            for (int i = 0; i < m_detailFields.size(); ++i)
                equals(m_detailFields.at(i), values.at(i));
    }
    if (m_hasRange)
        for (int i = 0; i < m_range.size() && i < m_orderFields.size(); ++i)
            equals(m_orderFields.at(i), m_range.at(i));
    if (m_filtered)
        for (int i = 0; i < m_filterFields.size(); ++i) {
            const FieldDef &f = m_def->fields[size_t(fieldIndex(m_filterFields.at(i)))];
            const QVariant stored = Database::toStorage(f, m_filterValues.at(i));
            if (stored.isNull()) {
                conditions << quoted(f.name) + QStringLiteral(" IS NULL");
            } else {
                conditions << quoted(f.name) + QStringLiteral(" = ?");
                binds << stored;
            }
        }
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

QString Table::orderClause() const
{
    QStringList parts;
    for (int i = 0; i < m_orderFields.size(); ++i) {
        const FieldDef &f = m_def->fields[size_t(fieldIndex(m_orderFields.at(i)))];
        parts << quoted(f.name) + (isText(f) ? QStringLiteral(" COLLATE FR") : QString())
                     + (m_orderDescending.value(i) ? QStringLiteral(" DESC") : QString());
    }
    parts << QStringLiteral("rowid");
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString Table::columnList() const
{
    QStringList cols{QStringLiteral("rowid")};
    for (const FieldDef &f : m_def->fields)
        cols << quoted(f.name);
    return cols.join(QStringLiteral(", "));
}

// m_reloading stops ensureCurrent, which hooks or value() may call, from starting a nested reload.
// With a filter callback, every row in the range is read in full and loaded into the buffer, so
// the callback can read it through value(). The buffer, conversion flags and state are restored
// afterwards.
void Table::reloadIds(qint64 keepId)
{
    const int oldPosition = m_position;
    m_reloading = true;
    const auto done = qScopeGuard([this] { m_reloading = false; });
    m_ids.clear();
    m_cache.clear();
    QVariantList binds;
    const QString where = whereClause(binds);
    if (m_filtered && m_filterCallback) {
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT ") + columnList() + QStringLiteral(" FROM ")
                                    + qualifiedName() + where + orderClause(),
                                binds);
        const QVector<QVariant> saved = m_buffer;
        const QVector<bool> savedConverted = m_converted;
        const State savedState = m_state;
        m_state = State::Browse;
        // Every flag is set because the loop below writes values that are already converted.
        m_converted = QVector<bool>(int(m_def->fields.size()), true);
        while (q.next()) {
            m_buffer.resize(int(m_def->fields.size()));
            for (int i = 0; i < m_buffer.size(); ++i)
                m_buffer[i] = Database::fromStorage(m_def->fields[size_t(i)], q.value(i + 1));
            if (m_filterCallback(*this))
                m_ids << q.value(0).toLongLong();
        }
        m_buffer = saved;
        m_converted = savedConverted;
        m_state = savedState;
    } else {
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT rowid FROM ") + qualifiedName() + where + orderClause(), binds);
        while (q.next())
            m_ids << q.value(0).toLongLong();
    }
    if (m_master && m_linkEnabled)
        m_usedMasterValues = masterValues();
    m_idsStale = false;

    // If keepId is still in the list, the cursor goes to its new position. If it is gone, the old
    // position is kept, clamped (old position 5 with 3 rows gives 2). Without a row to keep, the
    // cursor goes to the first row.
    int position = keepId >= 0 ? int(m_ids.indexOf(keepId)) : -1;
    if (position < 0 && !m_ids.isEmpty())
        position = keepId >= 0 ? std::clamp(oldPosition, 0, int(m_ids.size()) - 1) : 0;
    // Outside Browse the buffer holds an edit in progress, so only the position moves.
    if (m_state == State::Browse)
        setCurrentPosition(position);
    else
        m_position = position;
}

void Table::ensureCurrent()
{
    if (m_state == State::Inactive || m_reloading)
        return;
    if (!m_idsStale && m_master && m_linkEnabled && masterValues() != m_usedMasterValues)
        m_idsStale = true;
    if (m_idsStale)
        reloadIds(m_currentId);
}

// position is only a hint; when it does not hold id, indexOf searches. The page read from that
// position also caches the following rows for scrolling.
const Table::Row *Table::rowFor(qint64 id, int position)
{
    auto it = m_cache.constFind(id);
    if (it != m_cache.constEnd())
        return &*it;
    if (position < 0 || position >= m_ids.size() || m_ids.at(position) != id)
        position = int(m_ids.indexOf(id));
    if (position >= 0)
        fetchPage(position);
    it = m_cache.constFind(id);
    if (it == m_cache.constEnd()) {
        // Not in the range (a row just posted outside it): read it alone.
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT ") + columnList() + QStringLiteral(" FROM ") + qualifiedName()
                                    + QStringLiteral(" WHERE rowid = ?"),
                                {id});
        if (!q.next())
            return nullptr;
        Row row;
        row.values.resize(int(m_def->fields.size()));
        for (int i = 0; i < row.values.size(); ++i)
            row.values[i] = q.value(i + 1);
        it = m_cache.insert(id, row);
    }
    return &*it;
}

void Table::fetchPage(int position)
{
    if (m_cache.size() > CacheLimit)
        m_cache.clear();
    const int end = std::min(int(m_ids.size()), position + PageSize);
    QVariantList binds;
    for (int i = position; i < end; ++i)
        if (!m_cache.contains(m_ids.at(i)))
            binds << m_ids.at(i);
    if (binds.isEmpty())
        return;
    // One statement for every page: the missing ids are padded with an id no row has.
    static const QString marks = QStringLiteral("?,").repeated(PageSize - 1) + QLatin1Char('?');
    // For example, 3 missing ids get 125 copies of -1, so the SQL text never varies.
    while (binds.size() < PageSize)
        binds << qlonglong(-1);
    const int n = int(m_def->fields.size());
    m_db.forEachRow(QStringLiteral("SELECT ") + columnList() + QStringLiteral(" FROM ") + qualifiedName()
                        + QStringLiteral(" WHERE rowid IN (") + marks + QLatin1Char(')'),
                    binds, [&](const QVector<QVariant> &values) {
                        Row row;
                        // Column 0 is rowid; the next n columns are the fields in catalogue order.
                        row.values = values.mid(1, n);
                        m_cache.insert(values.at(0).toLongLong(), row);
                    });
}

// m_original keeps the stored form as read. post compares the buffer with it to find the changed
// fields, and the update-if-unchanged and delete-if-unchanged checks use it too.
void Table::readCurrentIntoBuffer()
{
    const int n = int(m_def->fields.size());
    const Row *row = m_currentId < 0 ? nullptr : rowFor(m_currentId, m_position);
    if (!row) {
        m_currentId = -1;
        m_buffer = QVector<QVariant>(n);
        m_original = QVector<QVariant>(n);
        m_converted = QVector<bool>(n, true);
        return;
    }
    // Moving row to row: the buffer keeps its storage; nothing is converted until read.
    m_original = row->values;
    if (m_buffer.size() != n)
        m_buffer.resize(n);
    // Each entry is converted by value() on its first read. This makes scrolling cheap when few
    // fields are shown.
    m_converted.fill(false, n);
}

// Forces every lazy conversion, so m_buffer holds a complete converted row before it is edited or
// written.
void Table::convertAll() const
{
    for (int i = 0; i < m_buffer.size(); ++i)
        value(i);
}

// A position outside the list leaves no current row and an empty buffer. Moving always clears the
// modified flag.
void Table::setCurrentPosition(int position)
{
    if (position < 0 || position >= m_ids.size()) {
        m_position = -1;
        m_currentId = -1;
    } else {
        m_position = position;
        m_currentId = m_ids.at(position);
    }
    readCurrentIntoBuffer();
    m_modified = false;
}

void Table::notifyScroll()
{
    if (afterScroll)
        afterScroll(*this);
    if (!controlsDisabled())
        Q_EMIT currentChanged();
}

// Sets bof even when rows exist, so a loop on prior() stops at once.
bool Table::first()
{
    requireOpen();
    checkBrowse();
    ensureCurrent();
    m_bof = true;
    m_eof = m_ids.isEmpty();
    setCurrentPosition(m_ids.isEmpty() ? -1 : 0);
    notifyScroll();
    return !m_ids.isEmpty();
}

bool Table::last()
{
    requireOpen();
    checkBrowse();
    ensureCurrent();
    m_eof = true;
    m_bof = m_ids.isEmpty();
    setCurrentPosition(int(m_ids.size()) - 1);
    notifyScroll();
    return !m_ids.isEmpty();
}

// At the last row this returns false and sets eof without moving. No scroll notification is sent.
bool Table::next()
{
    requireOpen();
    checkBrowse();
    ensureCurrent();
    m_bof = false;
    if (m_position + 1 >= m_ids.size()) {
        m_eof = true;
        return false;
    }
    m_eof = false;
    setCurrentPosition(m_position + 1);
    notifyScroll();
    return true;
}

bool Table::prior()
{
    requireOpen();
    checkBrowse();
    ensureCurrent();
    m_eof = false;
    if (m_position <= 0) {
        m_bof = true;
        return false;
    }
    m_bof = false;
    setCurrentPosition(m_position - 1);
    notifyScroll();
    return true;
}

// Although const, this may reload stale ids. An empty range is both eof and bof.
bool Table::eof() const
{
    const_cast<Table *>(this)->ensureCurrent();
    return m_ids.isEmpty() || m_eof;
}

bool Table::bof() const
{
    const_cast<Table *>(this)->ensureCurrent();
    return m_ids.isEmpty() || m_bof;
}

bool Table::isEmpty() { return recordCount() == 0; }

int Table::recordCount()
{
    requireOpen();
    ensureCurrent();
    return int(m_ids.size());
}

// Zero-based. It is -1 when there is no current row, or when a posted row left the range.
int Table::recNo()
{
    requireOpen();
    ensureCurrent();
    return m_position;
}

bool Table::moveTo(int position)
{
    requireOpen();
    checkBrowse();
    ensureCurrent();
    if (position < 0 || position >= m_ids.size())
        return false;
    m_eof = m_bof = false;
    setCurrentPosition(position);
    notifyScroll();
    return true;
}

// A bookmark is a rowid. It fails when that row is not in the current range.
bool Table::gotoBookmark(qint64 bookmark)
{
    requireOpen();
    checkBrowse();
    ensureCurrent();
    const int position = int(m_ids.indexOf(bookmark));
    if (position < 0)
        return false;
    m_eof = m_bof = false;
    setCurrentPosition(position);
    notifyScroll();
    return true;
}

// Also empties the cache, so rows already read are read again from the database.
void Table::refresh()
{
    requireOpen();
    checkBrowse();
    m_idsStale = true;
    m_cache.clear();
    ensureCurrent();
    if (!controlsDisabled()) {
        Q_EMIT rowsChanged();
        Q_EMIT currentChanged();
    }
}

// With a filter callback, SQL cannot express the range, so rows are compared one by one in cursor
// order. Otherwise one query adds the search to the range conditions and returns the first
// matching rowid in cursor order. The cursor moves only if that id is in m_ids.
bool Table::locate(const QString &fields, const QVariantList &values, LocateOptions options)
{
    requireOpen();
    checkBrowse();
    ensureCurrent();
    const QStringList names = splitFields(fields);
    if (names.size() != values.size())
        throw StoreError(StoreError::Usage, QStringLiteral("Recherche incorrecte sur %1").arg(m_def->name));
    const bool ignoreCase = options.testFlag(CaseInsensitive);
    const bool partial = options.testFlag(PartialKey);

    int found = -1;
    if (m_filtered && m_filterCallback) {
        // The range is already filtered in memory; compare row by row.
        QVector<int> indexes;
        for (const QString &n : names)
            indexes << fieldIndex(n);
        for (int pos = 0; pos < m_ids.size() && found < 0; ++pos) {
            bool match = true;
            for (int i = 0; i < indexes.size() && match; ++i) {
                const QVariant v = valueAt(pos, indexes.at(i));
                const FieldDef &f = m_def->fields[size_t(indexes.at(i))];
                if (isText(f)) {
                    const QString a = v.toString(), b = values.at(i).toString();
                    if (partial)
                        match = ignoreCase ? startsWithFrench(a, b) : a.startsWith(b);
                    else
                        match = ignoreCase ? compareFrench(a, b) == 0 : a == b;
                } else {
                    match = Database::toStorage(f, v) == Database::toStorage(f, values.at(i));
                }
            }
            if (match)
                found = pos;
        }
    } else {
        QVariantList binds;
        QString where = whereClause(binds);
        QStringList conditions;
        for (int i = 0; i < names.size(); ++i) {
            const FieldDef &f = m_def->fields[size_t(fieldIndex(names.at(i)))];
            const QString col = quoted(f.name);
            const QVariant stored = Database::toStorage(f, values.at(i));
            // A null value, or an empty text in a full match, matches both NULL and '' in a text
            // field.
            if (stored.isNull() || (isText(f) && stored.toString().isEmpty() && !partial)) {
                conditions << (isText(f) ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col) : col + QStringLiteral(" IS NULL"));
                continue;
            }
            if (isText(f) && partial) {
                // An empty prefix adds no condition, so any row matches.
                if (stored.toString().isEmpty())
                    continue;
                if (ignoreCase) {
                    // The prefix becomes a range under the FR collation: values at least the
                    // prefix and below the prefix followed by U+FFFF. For example, "DUP" bounds
                    // "Dupont".
                    conditions << col + QStringLiteral(" >= ? COLLATE FR AND ") + col + QStringLiteral(" < ? COLLATE FR");
                    binds << stored << stored.toString() + QChar(0xFFFF);
                } else {
                    // Compares the first length characters exactly. For example, "Dup" binds 3 and
                    // "Dup".
                    conditions << QStringLiteral("substr(%1, 1, ?) = ?").arg(col);
                    binds << int(stored.toString().size()) << stored;
                }
            } else if (isText(f) && ignoreCase) {
                conditions << col + QStringLiteral(" = ? COLLATE FR");
                binds << stored;
            } else {
                conditions << col + QStringLiteral(" = ?");
                binds << stored;
            }
        }
        if (!conditions.isEmpty())
            where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + conditions.join(QStringLiteral(" AND "));
        const QVariant id = m_db.scalar(QStringLiteral("SELECT rowid FROM ") + qualifiedName() + where + orderClause()
                                            + QStringLiteral(" LIMIT 1"),
                                        binds);
        if (id.isValid())
            found = int(m_ids.indexOf(id.toLongLong()));
    }
    if (found < 0)
        return false;
    m_eof = m_bof = false;
    setCurrentPosition(found);
    notifyScroll();
    return true;
}

// Searches the leading order fields, one per value, as a full case-insensitive match.
bool Table::findKey(const QVariantList &values)
{
    return locate(m_orderFields.mid(0, values.size()).join(QLatin1Char(';')), values, CaseInsensitive);
}

// Moves to the first row whose first order field is not less than values.first(); the other values
// are ignored. Text compares with compareFrench, other types as doubles of their stored form. For
// example, NOM [Albert, Bernard, Martin] searched with "Dupont" gives lo 2, Martin. A value past
// the end gives the last row, and an empty range gives no current row.
void Table::findNearest(const QVariantList &values)
{
    requireOpen();
    checkBrowse();
    ensureCurrent();
    if (values.isEmpty() || m_orderFields.isEmpty()) {
        first();
        return;
    }
    const FieldDef &f = m_def->fields[size_t(fieldIndex(m_orderFields.first()))];
    int found = -1;
    for (int pos = 0; pos < m_ids.size(); ++pos) {
        // Binary search over the ordered range on the first order field.
        int lo = pos, hi = int(m_ids.size());
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            const QVariant v = valueAt(mid, fieldIndex(f.name));
            bool less;
            if (isText(f))
                less = compareFrench(v.toString(), values.first().toString()) < 0;
            else
                less = Database::toStorage(f, v).toDouble() < Database::toStorage(f, values.first()).toDouble();
            if (less)
                lo = mid + 1;
            else
                hi = mid;
        }
        found = lo;
        break;
    }
    if (found >= m_ids.size())
        found = int(m_ids.size()) - 1;
    m_eof = m_bof = false;
    setCurrentPosition(found);
    notifyScroll();
}

// Accepts only clauses of the form FIELD = 'text' or FIELD = word-or-number, joined by AND.
// Doubled quotes inside a text are undoubled. For example, "VILLE = 'l''Isle' AND CP = 84800"
// gives VILLE = l'Isle and CP = "84800". Values stay strings until whereClause stores them. Any
// bad clause or unknown field throws before the filter changes.
void Table::setFilter(const QString &expression)
{
    static const QRegularExpression clause(
        QStringLiteral("^\\s*(\\w+)\\s*=\\s*(?:'((?:[^']|'')*)'|([-+]?[\\w.]+))\\s*$"));
    QStringList fields;
    QVariantList values;
    const QString trimmed = expression.trimmed();
    if (!trimmed.isEmpty()) {
        // Splits only at an AND outside quotes: the lookahead requires an even number of quotes
        // after it.
        static const QRegularExpression andSplit(QStringLiteral("\\s+AND\\s+(?=(?:[^']*'[^']*')*[^']*$)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        for (const QString &part : trimmed.split(andSplit)) {
            const QRegularExpressionMatch m = clause.match(part);
            if (!m.hasMatch())
                throw StoreError(StoreError::Usage, QStringLiteral("Filtre incorrect : %1").arg(expression));
            const QString field = m.captured(1).toUpper();
            fieldIndex(field);
            fields << field;
            values << (m.capturedStart(2) >= 0 ? QVariant(m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'")))
                                               : QVariant(m.captured(3)));
        }
    }
    m_filterExpression = expression;
    m_filterFields = fields;
    m_filterValues = values;
    if (m_filtered && isOpen())
        refresh();
}

void Table::setFilterCallback(std::function<bool(const Table &)> accept)
{
    m_filterCallback = std::move(accept);
    if (m_filtered && isOpen())
        refresh();
}

void Table::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (isOpen())
        refresh();
}

// An index out of range gives an invalid value. The first read of a field converts its stored form
// into the buffer.
QVariant Table::value(int index) const
{
    if (index < 0 || index >= m_buffer.size())
        return {};
    if (!m_converted.at(index)) {
        m_buffer[index] = Database::fromStorage(m_def->fields[size_t(index)], m_original.at(index));
        m_converted[index] = true;
    }
    return m_buffer.at(index);
}

// In Browse, a stale range is reloaded first. In Edit and Insert the buffer is left untouched.
QVariant Table::value(const QString &field) const
{
    const int i = fieldIndex(field);
    if (m_state == State::Browse)
        const_cast<Table *>(this)->ensureCurrent();
    return value(i);
}

// Reads any position in the range without moving the cursor. The current row in Edit or Insert
// gives its buffer value.
QVariant Table::valueAt(int position, int index)
{
    requireOpen();
    ensureCurrent();
    if (position < 0 || position >= m_ids.size() || index < 0 || index >= int(m_def->fields.size()))
        return {};
    if (position == m_position && m_state != State::Browse)
        return value(index);
    if (!m_cache.contains(m_ids.at(position)))
        fetchPage(std::max(0, position));
    const Row *row = rowFor(m_ids.at(position));
    return row ? Database::fromStorage(m_def->fields[size_t(index)], row->values.at(index)) : QVariant();
}

void Table::setValue(const QString &field, const QVariant &v)
{
    const int i = fieldIndex(field);
    if (m_state != State::Edit && m_state != State::Insert)
        throw StoreError(StoreError::Usage,
                         QStringLiteral("La table %1 n'est pas en modification").arg(m_def->name));
    const FieldDef &f = m_def->fields[size_t(i)];
    if (f.type == FieldType::AutoInc)
        throw StoreError(StoreError::Usage, QStringLiteral("Le champ %1 est en lecture seule").arg(f.name));
    // The round trip through storage makes the buffer hold exactly what will be written. An equal
    // value with the same null-ness changes nothing and sends no fieldChanged.
    const QVariant normalised = Database::fromStorage(f, Database::toStorage(f, v));
    const QVariant current = value(i);
    if (current == normalised && current.isNull() == normalised.isNull())
        return;
    m_buffer[i] = normalised;
    m_modified = true;
    if (!controlsDisabled())
        Q_EMIT fieldChanged(f.name);
}

// Float fields start at 0.0. The master link and range values are preset, so the new row lands
// inside the range. The cursor's position and id are kept, so cancel returns to the same row.
void Table::insert()
{
    requireOpen();
    checkBrowse();
    ensureCurrent();
    m_state = State::Insert;
    m_buffer = QVector<QVariant>(int(m_def->fields.size()));
    m_original = QVector<QVariant>(int(m_def->fields.size()));
    m_converted = QVector<bool>(int(m_def->fields.size()), true);
    for (int i = 0; i < m_buffer.size(); ++i)
        if (m_def->fields[size_t(i)].type == FieldType::Float)
            m_buffer[i] = 0.0;
    if (m_master && m_linkEnabled) {
        const QVariantList values = masterValues();
        for (int i = 0; i < m_detailFields.size(); ++i)
            m_buffer[fieldIndex(m_detailFields.at(i))] = values.at(i);
    }
    if (m_hasRange)
        for (int i = 0; i < m_range.size() && i < m_orderFields.size(); ++i)
            m_buffer[fieldIndex(m_orderFields.at(i))] = m_range.at(i);
    m_modified = false;
    if (afterInsert)
        afterInsert(*this);
    if (!controlsDisabled()) {
        Q_EMIT stateChanged();
        Q_EMIT currentChanged();
    }
}

// Calling this while already editing does nothing. The cached row is dropped and read again from
// the database. If the row is gone, the range is reloaded and NotFound is thrown. If afterEdit
// throws, the table goes back to Browse.
void Table::edit()
{
    requireOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    ensureCurrent();
    if (m_currentId < 0)
        throw StoreError(StoreError::NotFound, QStringLiteral("Aucun enregistrement à modifier."));
    // Edit what is stored now, not what was read earlier.
    m_cache.remove(m_currentId);
    readCurrentIntoBuffer();
    if (m_currentId < 0) {
        m_idsStale = true;
        ensureCurrent();
        if (!controlsDisabled())
            Q_EMIT rowsChanged();
        throw StoreError(StoreError::NotFound,
                         QStringLiteral("Cet enregistrement a été supprimé par un autre utilisateur."));
    }
    convertAll();
    m_state = State::Edit;
    m_modified = false;
    if (afterEdit) {
        try {
            afterEdit(*this);
        } catch (...) {
            // A refused edit leaves the row as it was read.
            m_state = State::Browse;
            readCurrentIntoBuffer();
            m_modified = false;
            throw;
        }
    }
    if (!controlsDisabled())
        Q_EMIT stateChanged();
}

// Any navigation or order change therefore posts a pending edit first, and can throw whatever post
// throws.
void Table::checkBrowse()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

// Joins the values of the primary key fields, or of the auto-increment field when there is no
// primary key, with ';'.
QString Table::keyText() const
{
    QStringList parts;
    const QString key = m_def->primaryKey.isEmpty() ? m_def->autoIncField() : m_def->primaryKey;
    for (const QString &f : splitFields(key))
        parts << value(fieldIndex(f)).toString();
    return parts.join(QLatin1Char(';'));
}

void Table::recordEvent(const QString &text)
{
    if (!m_eventCategory.isEmpty() && !text.isEmpty())
        m_db.recordEvent(m_eventCategory, text, m_def->name, keyText());
}

void Table::setEventTexts(const QString &category, const QString &insertText, const QString &postText,
                          const QString &deleteText)
{
    m_eventCategory = category;
    m_eventInsert = insertText;
    m_eventPost = postText;
    m_eventDelete = deleteText;
}

// beforePost may throw to refuse the post before anything is written. The insert, or the update of
// only the changed fields, runs in one Transaction, which is committed only when no conflict was
// found. On a conflict the buffer is replaced by the stored row and Conflict is thrown. After a
// post, ids are reloaded when the row may have moved in the order or left the range.
void Table::post()
{
    requireOpen();
    if (m_state == State::Browse)
        return;
    if (beforePost)
        beforePost(*this);
    convertAll();
    const int n = int(m_def->fields.size());
    bool orderMoved = false;
    bool conflict = false;
    {
    Transaction tx(m_db, {m_database});
    if (m_state == State::Insert) {
        QStringList cols, marks;
        QVariantList binds;
        for (int i = 0; i < n; ++i) {
            const FieldDef &f = m_def->fields[size_t(i)];
            // Null columns are left out, so the table's defaults apply. Float columns are always
            // written, even when null.
            if (m_buffer.at(i).isNull() && f.type != FieldType::Float)
                continue;
            cols << quoted(f.name);
            marks << QStringLiteral("?");
            binds << Database::toStorage(f, m_buffer.at(i));
        }
        const QString sql = cols.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(qualifiedName())
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(qualifiedName(), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        QSqlQuery q = m_db.exec(sql, binds);
        m_currentId = m_db.insertedId(q).toLongLong();
        q.finish();
        const QString autoInc = m_def->autoIncField();
        // The new rowid is also the auto-increment value (SqlDialect), so it goes into that field.
        if (!autoInc.isEmpty())
            m_buffer[fieldIndex(autoInc)] = int(m_currentId);
        orderMoved = true;
        recordEvent(m_eventInsert);
    } else {
        QStringList sets;
        QVariantList setBinds;
        for (int i = 0; i < n; ++i) {
            const FieldDef &f = m_def->fields[size_t(i)];
            const QVariant stored = Database::toStorage(f, m_buffer.at(i));
            const QVariant before = m_original.at(i);
            // Compares the stored buffer with the original taken through fromStorage and back to
            // storage. A difference that comes only from conversion is not counted as a change.
            const bool changed = stored.isNull() != before.isNull()
                                 || (!stored.isNull() && stored != Database::toStorage(f, Database::fromStorage(f, before)));
            if (changed) {
                sets << quoted(f.name) + QStringLiteral(" = ?");
                setBinds << stored;
                // Any change under a filter counts as a move, because the row may no longer pass
                // the filter.
                if (m_orderFields.contains(f.name) || m_detailFields.contains(f.name) || m_filtered)
                    orderMoved = true;
            }
        }
        if (!sets.isEmpty()) {
            const int changed =
                updateIfUnchanged(m_db, *m_def, qualifiedName(), m_currentId, sets, setBinds, m_original);
            // 0 rows changed means the stored row no longer matches m_original.
            if (changed == 0)
                conflict = true;
            else
            recordEvent(m_eventPost);
        }
    }
    if (!conflict)
        tx.commit();
    }
    if (conflict) {
        m_state = State::Browse;
        m_modified = false;
        m_cache.remove(m_currentId);
        m_idsStale = true;
        ensureCurrent();
        readCurrentIntoBuffer();
        if (!controlsDisabled()) {
            Q_EMIT stateChanged();
            Q_EMIT rowsChanged();
            Q_EMIT currentChanged();
        }
        throw StoreError(StoreError::Conflict,
                         QStringLiteral("Cet enregistrement a été modifié par un autre utilisateur depuis "
                                        "que vous l'avez lu. Vos modifications ne sont pas enregistrées : "
                                        "l'enregistrement à jour va être affiché."));
    }
    m_state = State::Browse;
    m_modified = false;
    m_cache.remove(m_currentId);
    if (orderMoved)
        m_idsStale = true;
    ensureCurrent();
    if (m_position < 0 || m_ids.value(m_position) != m_currentId) {
        // The row left the range: stay on it as a lone current row.
        m_position = int(m_ids.indexOf(m_currentId));
    }
    readCurrentIntoBuffer();
    if (afterPost)
        afterPost(*this);
    if (!controlsDisabled()) {
        Q_EMIT stateChanged();
        if (orderMoved)
            Q_EMIT rowsChanged();
        Q_EMIT currentChanged();
    }
}

// Discards the buffer and reads the current row again as stored. After an insert, stale ids are
// reloaded first.
void Table::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const bool wasInsert = m_state == State::Insert;
    m_state = State::Browse;
    m_modified = false;
    if (wasInsert)
        ensureCurrent();
    readCurrentIntoBuffer();
    if (!controlsDisabled()) {
        Q_EMIT stateChanged();
        Q_EMIT currentChanged();
    }
}

// An Edit is cancelled first, so the delete checks the stored row, not the edited buffer.
// beforeDelete may throw to refuse. The event is recorded inside the transaction, while the buffer
// still holds the key for keyText.
void Table::remove()
{
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    ensureCurrent();
    if (m_currentId < 0)
        throw StoreError(StoreError::NotFound, QStringLiteral("Aucun enregistrement à supprimer."));
    if (beforeDelete)
        beforeDelete(*this);
    {
        Transaction tx(m_db, {m_database});
        recordEvent(m_eventDelete);
        const int removed = deleteIfUnchanged(m_db, *m_def, qualifiedName(), m_currentId, m_original);
        // The row was changed or deleted elsewhere. The buffer is read again and the transaction
        // is left without commit.
        if (removed == 0) {
            m_cache.remove(m_currentId);
            readCurrentIntoBuffer();
            throw StoreError(StoreError::Conflict,
                             QStringLiteral("Cet enregistrement a été modifié ou supprimé par un autre utilisateur "
                                            "depuis que vous l'avez lu : il n'est pas supprimé."));
        }
        tx.commit();
    }
    m_cache.remove(m_currentId);
    const int position = m_position;
    m_ids.removeAll(m_currentId);
    m_currentId = -1;
    // Keeps the same position, or the new last row. For example, deleting position 4 of 5 leaves 4
    // rows and position 3.
    setCurrentPosition(std::min(position, int(m_ids.size()) - 1));
    if (afterDelete)
        afterDelete(*this);
    if (!controlsDisabled()) {
        Q_EMIT rowsChanged();
        Q_EMIT currentChanged();
    }
}

// Disabling is counted. Signals are sent once, when the count drops back to zero, so views refresh
// a single time. A call at zero is ignored.
void Table::enableControls()
{
    if (m_controlsDisabled == 0)
        return;
    if (--m_controlsDisabled == 0) {
        Q_EMIT rowsChanged();
        Q_EMIT currentChanged();
    }
}

}  // namespace store
