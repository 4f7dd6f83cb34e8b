/*
 * Turns a result into a printable report: layout() gives the title, page header and one text
 * column per result column sized from the grid widths, and rows() gives a source that prints each
 * row as display text followed by a totals line. The totals come from a full pass over the rows
 * before the printing pass.
 */
#include "quarvel/ResultReport.h"

#include <QDateTime>

namespace quarvel {

namespace {

// A column never shown in the grid counts as 64 pixels.
int gridWidth(const ColumnDefinition &c) { return c.width > 0 ? c.width : 64; }

// The rows as the texts the report prints, then the totals line. The totals come from a
// pass of their own over the rows, made on the first open().
class PrintedRows : public printing::RowSource
{
public:
    PrintedRows(ResultRows &rows, int decimals) : m_rows(rows), m_decimals(decimals) {}

    void open() override
    {
        const auto &columns = m_rows.query().columns;
        if (!m_totalled) {
            std::vector<double> sums(columns.size(), 0);
            qint64 count = 0;
            m_rows.open();
            QVector<QVariant> row;
            while (m_rows.next(row)) {
                ++count;
                for (std::size_t i = 0; i < columns.size(); ++i)
                    if (columns[i].isNumber())
                        sums[i] += row[int(i)].toDouble();
            }
            m_rows.close();
            m_totals.resize(int(columns.size()));
            for (std::size_t i = 0; i < columns.size(); ++i)
                m_totals[int(i)] = columns[i].isNumber() ? QString::number(sums[i], 'f', m_decimals)
                                                         : QString::number(count);
            m_totalled = true;
        }
        // The rows are reopened for printing after the totals pass closed them.
        m_rows.open();
        m_done = false;
    }

    bool next(printing::Row &row) override
    {
        if (m_done)
            return false;
        const auto &columns = m_rows.query().columns;
        QVector<QVariant> values;
        if (m_rows.next(values)) {
            row.resize(values.size());
            for (int i = 0; i < values.size(); ++i)
                row[i] = displayText(values[i], columns[std::size_t(i)].kind, m_decimals);
            return true;
        }
        m_rows.close();
        m_done = true;
        // The totals line comes once, after the last row, and the next call gives false; an empty
        // result still yields a totals line of zeros.
        row = m_totals;
        return true;
    }

private:
    ResultRows &m_rows;
    int m_decimals;
    bool m_totalled = false;
    bool m_done = false;
    printing::Row m_totals;
};

}  // namespace

ResultReport::ResultReport(ResultRows &rows, const QueryDefinition &definition, QPageLayout::Orientation orientation)
    : m_rows(rows), m_definition(definition), m_orientation(orientation)
{
}

QPageLayout::Orientation ResultReport::fittingOrientation(const QueryDefinition &definition)
{
    int total = 0;
    for (const ColumnDefinition &c : definition.columns)
        total += gridWidth(c) + 5;
    // A4 portrait holds about 700 pixels of a 96 dpi screen between its margins.
    return total > 700 ? QPageLayout::Landscape : QPageLayout::Portrait;
}

printing::ReportLayout ResultReport::layout() const
{
    printing::ReportLayout l;
    l.title = QStringLiteral("Etat - ") + m_definition.name;
    l.orientation = m_orientation;
    l.headerLeft = QString();
    l.headerCenter = m_definition.name;
    // The date is taken when the layout is asked for.
    l.headerRight = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    l.emptyText = QStringLiteral("Aucune ligne");
    const auto &columns = m_rows.query().columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        printing::Column c;
        c.caption = columns[i].caption;
        // Widths pair with the definition's columns by position.
        c.width = i < m_definition.columns.size() ? gridWidth(m_definition.columns[i]) : 64;
        // Values arrive already formatted by PrintedRows, so every cell is plain text.
        c.format = printing::CellFormat::Text;
        c.wrap = true;
        c.alignment = columns[i].isNumber() ? Qt::AlignRight : Qt::AlignLeft;
        l.columns.push_back(c);
    }
    return l;
}

std::unique_ptr<printing::RowSource> ResultReport::rows()
{
    // Each call makes a new source, whose first open() totals the rows again.
    return std::make_unique<PrintedRows>(m_rows, m_definition.decimals);
}

}  // namespace quarvel
