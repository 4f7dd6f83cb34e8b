#pragma once

#include "printing/Report.h"
#include "quarvel/QueryDefinition.h"
#include "quarvel/ResultRows.h"

#include <QPageLayout>
#include <vector>

// The printed result: one column per result field, as wide (in share of the page) as its
// grid column, numbers right-aligned with the definition's decimals, and a last line with
// the total of each number column and the count of rows under every other column.

namespace quarvel {

class ResultReport : public printing::Report
{
public:
    // `widths`: the grid widths in pixels (0 or missing: 64).
    ResultReport(ResultRows &rows, const QueryDefinition &definition, QPageLayout::Orientation orientation);

    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;

    // Portrait unless the grid columns are wider than a portrait page holds.
    static QPageLayout::Orientation fittingOrientation(const QueryDefinition &definition);

private:
    ResultRows &m_rows;
    QueryDefinition m_definition;
    QPageLayout::Orientation m_orientation;
};

}  // namespace quarvel
