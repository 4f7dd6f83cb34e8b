#pragma once

#include "store/Catalogue.h"
#include "store/StoreError.h"

#include <QHash>
#include <QObject>
#include <QVariant>
#include <QVector>
#include <functional>

namespace store {

class Database;
class Money;

// A cursor over one table: an order, an optional master/detail link and filter, the
// current row, and an edit buffer. Rows are identified by the engine's row id; the
// cursor holds only the ordered ids of its range and reads rows in small pages, so a
// 100,000-row table scrolls without being loaded.
class Table : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum LocateOption { NoOptions = 0, CaseInsensitive = 1, PartialKey = 2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    Table(Database &db, const QString &database, const QString &tableName, QObject *parent = nullptr);
    // A cursor on a table of another database with the structure of `tableName` in
    // `catalogueDatabase` (archive copies, term-run folders).
    Table(Database &db, const QString &database, const QString &catalogueDatabase,
          const QString &tableName, QObject *parent = nullptr);
    ~Table() override;

    Database &database() const { return m_db; }
    const TableDef &def() const { return *m_def; }
    QString databaseName() const { return m_database; }
    QString tableName() const { return m_def->name; }
    QString qualifiedName() const;

    // Order: an index name of the catalogue or a field list "NOM;PRENOM".
    void setIndexName(const QString &indexOrFields);
    QStringList orderFields() const { return m_orderFields; }

    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    // Master/detail: the rows whose `detailFields` equal the master's `masterFields` on its
    // current row. Without detail fields, the leading fields of the order are used.
    void setMaster(Table *master, const QString &masterFields, const QString &detailFields = {});
    void clearMaster();
    Table *master() const { return m_master; }
    void setLinkEnabled(bool enabled);   // cut and restore the link without forgetting it
    bool isLinkEnabled() const { return m_linkEnabled; }

    // A range on the leading order fields, independent of any master.
    void setRange(const QVariantList &values);
    void cancelRange();
    bool hasRange() const { return m_hasRange; }

    // Navigation.
    bool first();
    bool last();
    bool next();
    bool prior();
    bool eof() const;
    bool bof() const;
    bool isEmpty();
    int recordCount();
    int recNo();   // 0-based position, -1 when there is no current row
    bool moveTo(int position);
    qint64 bookmark() const { return m_currentId; }
    bool gotoBookmark(qint64 bookmark);
    void refresh();

    // Search.
    bool locate(const QString &fields, const QVariantList &values, LocateOptions options = NoOptions);
    bool locate(const QString &field, const QVariant &value, LocateOptions options = NoOptions)
    {
        return locate(field, QVariantList{value}, options);
    }
    bool findKey(const QVariantList &values);       // exact, on the leading order fields
    void findNearest(const QVariantList &values);   // first row at or after the values

    // Filters: an expression of the form FIELD = 'value' [AND FIELD = 'value' ...], and a
    // per-row callback; both apply while filtering is on.
    void setFilter(const QString &expression);
    void setFilterCallback(std::function<bool(const Table &)> accept);
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    // Fields of the current row (or of the edit buffer).
    QVariant value(const QString &field) const;
    QVariant value(int fieldIndex) const;
    QString text(const QString &field) const { return value(field).toString(); }
    int integer(const QString &field) const { return value(field).toInt(); }
    double real(const QString &field) const { return value(field).toDouble(); }
    bool isNull(const QString &field) const { return value(field).isNull(); }
    void setValue(const QString &field, const QVariant &value);
    int fieldIndex(const QString &field) const;   // throws when unknown
    bool isModified() const { return m_modified; }

    // Row values at a position without moving the cursor (for grids).
    QVariant valueAt(int position, int fieldIndex);

    // Editing.
    void insert();
    void append() { insert(); }
    void edit();
    void post();
    void cancel();
    void remove();
    void checkBrowse();   // posts a pending edit

    // Hooks, as the data modules set them. beforeDelete and beforePost may refuse by
    // throwing store::refusal(message).
    std::function<void(Table &)> afterOpen;
    std::function<void(Table &)> afterInsert;
    std::function<void(Table &)> afterEdit;
    std::function<void(Table &)> beforePost;
    std::function<void(Table &)> afterPost;
    std::function<void(Table &)> beforeDelete;
    std::function<void(Table &)> afterDelete;
    std::function<void(Table &)> afterScroll;

    // Event journal: category and texts written on insert, post and delete.
    void setEventTexts(const QString &category, const QString &insertText, const QString &postText,
                       const QString &deleteText);

    // While controls are disabled, no signal is sent; enabling sends one currentChanged.
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

Q_SIGNALS:
    void currentChanged();                  // another row, or the same row re-read
    void rowsChanged();                     // the set of rows or their order changed
    void stateChanged();
    void fieldChanged(const QString &field);

private:
    struct Row {
        QVector<QVariant> values;
    };

    void init(const QString &catalogueDatabase, const QString &tableName);
    void ensureCurrent();                      // follows the master and reloads stale ids
    void reloadIds(qint64 keepId);
    QString whereClause(QVariantList &binds) const;
    QString orderClause() const;
    QString columnList() const;
    const Row *rowFor(qint64 id, int position = -1);
    void convertAll() const;
    void fetchPage(int position);
    QVariantList masterValues() const;
    void setCurrentPosition(int position);
    void notifyScroll();
    void requireOpen() const;
    void recordEvent(const QString &text);
    QString keyText() const;
    void readCurrentIntoBuffer();

    Database &m_db;
    const TableDef *m_def = nullptr;
    QString m_database;
    QStringList m_orderFields;
    QVector<bool> m_orderDescending;
    State m_state = State::Inactive;

    Table *m_master = nullptr;
    QStringList m_masterFields;
    QStringList m_detailFields;
    bool m_linkEnabled = true;
    QVariantList m_usedMasterValues;
    QVariantList m_range;
    bool m_hasRange = false;

    QString m_filterExpression;
    QStringList m_filterFields;
    QVariantList m_filterValues;
    std::function<bool(const Table &)> m_filterCallback;
    bool m_filtered = false;

    QVector<qint64> m_ids;
    bool m_idsStale = true;
    bool m_reloading = false;
    int m_position = -1;
    qint64 m_currentId = -1;
    bool m_eof = true;
    bool m_bof = true;

    QHash<qint64, Row> m_cache;
    // Edit/insert buffer, or the current row in browse, converted from the stored values
    // field by field as they are read: moving through rows reads few of their fields.
    mutable QVector<QVariant> m_buffer;
    mutable QVector<bool> m_converted;
    QVector<QVariant> m_original;   // values as read, to detect changes by other copies
    bool m_modified = false;
    int m_controlsDisabled = 0;

    QString m_eventCategory;
    QString m_eventInsert;
    QString m_eventPost;
    QString m_eventDelete;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Table::LocateOptions)

}  // namespace store
