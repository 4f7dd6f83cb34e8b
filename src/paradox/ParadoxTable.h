#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

struct px_doc;

namespace paradox {

// The field types of an old table, as its header gives them.
enum class OldType { Alpha, Date, Short, Long, Currency, Number, Logical, Memo, Blob, Time, Timestamp, AutoInc, Bcd, Bytes, Other };

struct OldField {
    QString name;   // upper case
    OldType type = OldType::Other;
    int length = 0;
    int decimals = 0;
    QString typeName() const;
};

// One old table read with pxlib: its fields, code page, counter and rows. Values come as
// the program handles them: text decoded from the table's code page, QDate, QTime,
// QDateTime, qint64, double (currency and numbers), bool, QByteArray; a value the
// engine would not have written (an impossible date) gives its French reason instead.
class ParadoxTable
{
public:
    ParadoxTable() = default;
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable &) = delete;
    ParadoxTable &operator=(const ParadoxTable &) = delete;

    // Empty on success, else the French reason the file cannot be read.
    QString open(const QString &path);

    const QVector<OldField> &fields() const { return m_fields; }
    int codePage() const { return m_codePage; }
    qint64 autoIncrement() const { return m_autoInc; }   // the last number the table gave
    int recordCount() const { return m_records; }

    // Reads record `index` (0-based). Gives false and the reason when the record cannot
    // be read; a field whose value cannot be converted gets a null value and its reason
    // in `problems` (field name -> reason).
    bool read(int index, QVector<QVariant> &values, QVector<QString> &problems, QString *error);

private:
    px_doc *m_doc = nullptr;
    bool m_hasBlobFile = false;
    QVector<OldField> m_fields;
    QVector<int> m_offsets;
    QByteArray m_record;
    int m_codePage = 0;
    qint64 m_autoInc = 0;
    int m_records = 0;
};

}  // namespace paradox
