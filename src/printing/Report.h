#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QMarginsF>
#include <QPageLayout>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace store {
class Database;
}

// The banded report model every printed list, statement and sheet is described with:
// a page format, a title printed once, a page header and footer on every page, column
// headers repeated on every page, detail rows, nested groups with headers and footers,
// grand totals and key/value blocks. A report only describes; ReportRenderer lays it out
// and paints it. Rows are read from a RowSource one at a time, never held all at once.

namespace printing {

// How a cell shows its value.
enum class CellFormat {
    Text,
    Integer,   // whole number, no grouping
    Amount,    // "0.00": two decimals, "." as separator, computed through Money
    Date,      // dd/mm/yyyy, from a date, a date-time or their stored ISO text
};

struct Column {
    QString caption;
    double width = 1;                 // share of the printable width
    CellFormat format = CellFormat::Text;
    bool wrap = false;                // long text goes on further lines instead of being cut
    bool blankZero = false;           // an amount of exactly zero prints nothing
    Qt::Alignment alignment = {};     // default: right for numbers and amounts, else left
};

using Row = QVector<QVariant>;

// The rows of a report, read forward. open() starts (again) from the first row: the
// renderer reads the rows twice, once to measure the pages, once to paint them.
class RowSource
{
public:
    virtual ~RowSource() = default;
    virtual void open() = 0;
    virtual bool next(Row &row) = 0;
};

// Rows of a bound select, streamed from the engine (the statement runs again on each
// open()). Each result row becomes one report row, column by column, unless `convert`
// builds it.
class QueryRowSource : public RowSource
{
public:
    using Converter = std::function<Row(const QSqlQuery &)>;
    QueryRowSource(store::Database &db, QString sql, QVariantList values, Converter convert = {});
    void open() override;
    bool next(Row &row) override;

private:
    store::Database &m_db;
    QString m_sql;
    QVariantList m_values;
    Converter m_convert;
    QSqlQuery m_query;
    bool m_open = false;
};

// Rows already in memory: short lists built by a routine.
class ListRowSource : public RowSource
{
public:
    explicit ListRowSource(std::vector<Row> rows) : m_rows(std::move(rows)) {}
    void open() override { m_next = 0; }
    bool next(Row &row) override;

private:
    std::vector<Row> m_rows;
    std::size_t m_next = 0;
};

// Labelled values printed as a block ("Nom : DUPONT"), in one or more columns: the
// identity of a master record, or a section of a client or policy sheet. An optional
// block whose values are all empty is left out, heading included.
struct KeyValueBlock {
    QString heading;
    QList<std::pair<QString, QString>> entries;
    int columns = 2;
    bool optional = false;
    double labelShare = 0.38;   // the part of each column its labels take

    bool isEmpty() const;
};

// One level of grouping: consecutive rows with the same key form a group. The source
// must deliver its rows ordered by the keys of every level, outermost first.
struct GroupLevel {
    std::function<QString(const Row &)> key;
    // The heading line above the group's rows (empty: none) and the master record's
    // blocks under it, both from the group's first row.
    std::function<QString(const Row &)> header;
    std::function<std::vector<KeyValueBlock>(const Row &)> blocks;
    // The footer's label, from the group's first row and its number of detail rows; the
    // summed columns of the report are added up beside it. Empty function: no footer.
    std::function<QString(const Row &, int count)> footer;
    bool startsNewPage = false;       // each group begins on a fresh page
    bool numbersPagesOfGroup = false; // with startsNewPage: "Page n/N" counts the group's pages
};

// A list printed under each master record (a section of a client's file): its title,
// its own columns with their heads, its rows read for that record, and optionally a
// total line with its summed columns. Its title and column heads print even when the
// record has no rows, so that the reader sees the section was asked for.
struct DetailList {
    QString title;
    std::vector<Column> columns;
    std::vector<int> summedColumns;                  // Amount or Integer columns added up
    // The total line's label from the number of rows; empty function: no total line.
    std::function<QString(int count)> total;
    // The rows of the master record, ordered as they print; read once per pass.
    std::function<std::unique_ptr<RowSource>(const Row &master)> rows;
};

// Master records with their sections: each row of the report's source is one record,
// printed as its blocks and then its detail lists, in order. The report's own columns,
// groups and grand total are then not used.
struct MasterSections {
    static constexpr int MaxDetailLists = 11;

    std::function<std::vector<KeyValueBlock>(const Row &)> blocks;
    std::vector<DetailList> details;                 // at most MaxDetailLists
    bool startsNewPage = false;                      // each record after the first on a new page
    bool closingRule = true;                         // a rule under each record
    // The page header's left text on the pages a record begins or runs on (empty
    // function: the layout's headerLeft).
    std::function<QString(const Row &)> pageHeader;

    bool isActive() const { return bool(blocks) || !details.empty(); }
};

// The named values a report prints in its headers: "{firm}" (the firm's name, NOM of
// INFOS_CAB), "{du}" and "{au}" (a period, dd/mm/yyyy), and any a report adds.
class ReportParameters
{
public:
    void set(const QString &name, const QString &value) { m_values.insert(name, value); }
    QString value(const QString &name) const { return m_values.value(name); }
    bool contains(const QString &name) const { return m_values.contains(name); }
    // The text with every "{name}" of a known parameter replaced by its value.
    QString expand(const QString &text) const;

    // "du" and "au" as dd/mm/yyyy.
    void setPeriod(const QDate &from, const QDate &to);

private:
    QMap<QString, QString> m_values;
};

// The firm's name, NOM of the INFOS_CAB row (empty when there is none).
QString firmName(store::Database &db);

// "du 01/01/2024 au 31/01/2024".
QString periodText(const QDate &from, const QDate &to);

struct ReportLayout {
    QString title;                                  // printed once, at the top of the first page
    QString subtitle;                               // under the title, e.g. "du {du} au {au}"
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{12, 10, 12, 10};            // left, top, right, bottom
    double fontPointSize = 8.5;
    // Page header: left, middle, right texts on every page (parameters expanded).
    QString headerLeft = QStringLiteral("{firm}");
    QString headerCenter;                            // empty: the title
    QString headerRight = QStringLiteral("{period}");
    std::vector<Column> columns;
    std::vector<GroupLevel> groups;                  // outermost first
    std::vector<int> summedColumns;                  // Amount or Integer columns added up
    std::vector<KeyValueBlock> introBlocks;          // under the title
    // The grand total's label from the number of detail rows; empty: no grand total.
    std::function<QString(int count)> grandTotal;
    QString emptyText = QStringLiteral("Aucune donnée à imprimer sur cette période");
    // Master records with sections in place of detail rows (see MasterSections).
    MasterSections master;
    // The page footer's left text (parameters expanded); empty: "Imprimé le" and the date.
    QString footerLeft;
    // The title's type: its size in points (0: the body's size plus six) and slant.
    double titlePointSize = 0;
    bool titleItalic = false;
};

// A report: its layout, its parameters and its rows. Subclasses are one small class per
// printed list, in the subsystem that owns the data, reading their rows with their own
// bound queries.
class Report
{
public:
    virtual ~Report() = default;
    virtual ReportLayout layout() const = 0;
    virtual std::unique_ptr<RowSource> rows() = 0;

    ReportParameters &parameters() { return m_parameters; }
    const ReportParameters &parameters() const { return m_parameters; }

private:
    ReportParameters m_parameters;
};

// The text a cell shows for a value.
QString formatCell(const QVariant &value, const Column &column);

}  // namespace printing
