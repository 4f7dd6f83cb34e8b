/*
 * Lays out and paints a Report on a paged device in two passes of the same Pass class. The first
 * pass, with no painter, walks every row to count the total pages and the pages of each numbered
 * group. The second paints with those counts so that footers can read "Page n/N". Pass tracks a
 * vertical position between the page header and footer bands, breaks pages through ensureRoom, and
 * switches the columns in use between the report's own and each detail list's. Rows go through
 * addRow, which opens and closes group levels and adds up Money sums, or through addMaster, which
 * prints each record's blocks and detail lists. renderCopies prints one copy per name, and
 * renderCopiesToPdf wraps it in an A4, 600 dpi PDF saved through a QSaveFile.
 */
#include "printing/ReportRenderer.h"

#include "store/Money.h"
#include "store/StoreError.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace printing {

namespace {

QFont baseFont(double pointSize)
{
    QFont f;
    // DejaVu Sans and its kin carry every letter of French and the euro sign.
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setStyleHint(QFont::SansSerif);
    // No shaping: no ligature ("ﬁ") stands in for its letters, so that the text of a PDF
    // reads and searches as printed; Latin text needs nothing more, and it is faster.
    f.setStyleStrategy(QFont::PreferNoShaping);
    f.setPointSizeF(pointSize);
    return f;
}

QFont bolded(QFont f)
{
    f.setBold(true);
    return f;
}

QFont titleFont(const ReportLayout &layout)
{
    // A titlePointSize of 0 or less falls back to the body size plus six: a body of 8.5 points
    // gives a bold 14.5-point title.
    QFont f = bolded(baseFont(layout.titlePointSize > 0 ? layout.titlePointSize : layout.fontPointSize + 6));
    f.setItalic(layout.titleItalic);
    return f;
}

bool isNumeric(CellFormat f) { return f == CellFormat::Integer || f == CellFormat::Amount; }

Qt::Alignment alignmentOf(const Column &c)
{
    // An explicit alignment wins. Otherwise Integer and Amount columns align right and all others
    // align left.
    if (c.alignment)
        return c.alignment;
    return isNumeric(c.format) ? Qt::AlignRight : Qt::AlignLeft;
}

// What the first pass learns and the second pass prints.
struct PageCounts {
    // Pages of the whole copy, used for "Page n/N" outside numbered page groups.
    int total = 0;
    std::vector<int> ofGroup;   // pages of each numbered page group, in order
};

// One pass over the report. Without a painter it only measures; both passes take exactly
// the same decisions, so the pages they count are the pages painted.
class Pass
{
public:
    Pass(const ReportLayout &layout, const ReportParameters &params, QPagedPaintDevice &device, QPainter *painter,
         const PageCounts *known)
        : m_layout(layout), m_params(params), m_device(device), m_painter(painter), m_known(known),
          m_body(baseFont(layout.fontPointSize)), m_bold(bolded(m_body)), m_small(baseFont(layout.fontPointSize - 1.5)),
          m_title(titleFont(layout)), m_heading(bolded(baseFont(layout.fontPointSize + 1))),
          m_fmBody(m_body, &device), m_fmBold(m_bold, &device), m_fmSmall(m_small, &device),
          m_fmTitle(m_title, &device), m_fmHeading(m_heading, &device)
    {
        // Device units per millimetre. At 600 dpi one millimetre is 600/25.4, about 23.6 units, so
        // every millimetre distance below scales with the device.
        m_mm = device.logicalDpiY() / 25.4;
        m_width = device.width();
        m_height = device.height();
        m_pad = 0.8 * m_mm;
        // One body line is the font height plus 0.35 mm above and below.
        m_line = m_fmBody.height() + 2 * 0.35 * m_mm;

        // The main grid and one grid per detail list are computed once. m_grid starts on the main
        // grid, and drawDetailList switches it for the length of a list.
        m_mainGrid = makeGrid(m_layout.columns, m_layout.summedColumns);
        m_grid = &m_mainGrid;
        for (const DetailList &d : m_layout.master.details)
            m_detailGrids.push_back(makeGrid(d.columns, d.summedColumns));
        // One Level per group level, and one zero sum per report column, indexed by column even
        // for columns that are not summed.
        m_levels.resize(m_layout.groups.size());
        for (Level &l : m_levels)
            l.sums.assign(m_layout.columns.size(), store::Money());
        m_grandSums.assign(m_layout.columns.size(), store::Money());
    }

    RenderSummary run(RowSource &source)
    {
        // The header and footer heights fix the body band for every page. The first page starts
        // before the title is drawn.
        m_headerBottom = pageHeaderHeight();
        m_footerTop = m_height - pageFooterHeight();
        startPage();
        drawTitle();

        // Reopening the source is what lets one source serve both the measuring and the painting
        // pass.
        source.open();
        Row row;
        const bool masters = m_layout.master.isActive();
        while (source.next(row)) {
            if (masters)
                addMaster(row);
            else
                addRow(row);
        }

        // With no record or row, the empty text prints. Otherwise every open group is closed,
        // innermost first, so that group footers come before the grand total.
        if (masters) {
            if (m_rows == 0)
                drawEmptyText();
        } else if (m_rows == 0) {
            drawEmptyText();
        } else {
            closeLevels(0);
            drawGrandTotal();
        }
        // The last page is finished here so that its footer prints. The last page group's count is
        // added only if a group was ever begun.
        finishPage();
        m_counts.total = m_page;
        if (m_groupIndex >= 0)
            m_counts.ofGroup.push_back(m_pageInGroup);
        // For master reports the row count is the number of records, for others the number of
        // detail rows.
        return {m_page, m_rows};
    }

    const PageCounts &counts() const { return m_counts; }

private:
    // The columns of one list: the report's own, or a detail list's.
    struct Grid {
        std::vector<Column> columns;
        std::vector<double> colX, colW;
        std::vector<bool> isSummed;
        double headersH = 0;
    };

    Grid makeGrid(const std::vector<Column> &columns, const std::vector<int> &summed) const
    {
        Grid g;
        g.columns = columns;
        double shares = 0;
        for (const Column &c : columns)
            shares += std::max(0.0, c.width);
        double x = 0;
        for (const Column &c : columns) {
            // Widths are shares of the printable width. Columns of width 2, 1 and 1 on a 1000-unit
            // page get 500, 250 and 250. Negative widths count as zero, and if every share is zero
            // every column gets zero width.
            const double w = shares > 0 ? m_width * std::max(0.0, c.width) / shares : 0;
            g.colX.push_back(x);
            g.colW.push_back(w);
            x += w;
        }
        g.isSummed.assign(columns.size(), false);
        // Summed indexes outside the columns are ignored.
        for (int c : summed)
            if (c >= 0 && c < int(columns.size()))
                g.isSummed[c] = true;
        // Captions too long for their column go on two lines or more.
        double captionH = m_fmBold.height();
        // The header height fits the tallest wrapped caption, never less than one bold line, plus
        // padding above and below. A grid with no columns has no header at all.
        for (std::size_t c = 0; c < columns.size(); ++c)
            captionH = std::max(captionH, m_fmBold.boundingRect(QRectF(0, 0, std::max(1.0, g.colW[c] - 2 * m_pad), 1e9),
                                                                Qt::TextWordWrap, columns[c].caption)
                                              .height());
        g.headersH = columns.empty() ? 0 : captionH + 2 * m_pad;
        return g;
    }

    // One open group: its key, its first row (passed to the footer), its number of detail rows and
    // its per-column sums.
    struct Level {
        QString key;
        Row first;
        int count = 0;
        std::vector<store::Money> sums;
        bool open = false;
    };

    // --- pages -------------------------------------------------------------------------

    double pageHeaderHeight() const { return m_fmSmall.height() + 2.5 * m_mm; }
    double pageFooterHeight() const { return m_fmSmall.height() + 2.5 * m_mm; }

    void startPage()
    {
        // The page counts both in the whole copy and in the current page group. Column headers
        // become due so that they repeat on each page. m_pageHasBody starts false so the first
        // band is placed even if it is too tall.
        ++m_page;
        ++m_pageInGroup;
        m_y = m_headerBottom;
        m_pageHasBody = false;
        m_columnHeadersDue = true;
        // The page takes the header text of the record printing when it starts.
        m_pageHeader = m_masterHeader;
        // A page of master records names the record it begins with, known only once the
        // page is filled: its header is painted when the page is finished.
        if (!m_layout.master.isActive())
            drawPageHeader();
    }

    void drawPageHeader()
    {
        // The measuring pass paints nothing.
        if (!m_painter)
            return;
        m_painter->setFont(m_small);
        m_painter->setPen(Qt::black);
        const QRectF band(0, 0, m_width, m_fmSmall.height());
        const QString center = m_layout.headerCenter.isEmpty() ? m_layout.title : m_layout.headerCenter;
        m_painter->drawText(band, Qt::AlignLeft | Qt::AlignVCenter,
                            m_pageHeader.isEmpty() ? m_params.expand(m_layout.headerLeft) : m_pageHeader);
        m_painter->drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, m_params.expand(center));
        m_painter->drawText(band, Qt::AlignRight | Qt::AlignVCenter, m_params.expand(m_layout.headerRight));
        const double ruleY = m_fmSmall.height() + 0.8 * m_mm;
        m_painter->setPen(QPen(Qt::black, 0.2 * m_mm));
        m_painter->drawLine(QPointF(0, ruleY), QPointF(m_width, ruleY));
    }

    void finishPage()
    {
        if (!m_painter)
            return;
        if (m_layout.master.isActive())
            drawPageHeader();
        const QRectF band(0, m_height - m_fmSmall.height(), m_width, m_fmSmall.height());
        m_painter->setPen(QPen(Qt::black, 0.2 * m_mm));
        m_painter->drawLine(QPointF(0, band.top() - 0.8 * m_mm), QPointF(m_width, band.top() - 0.8 * m_mm));
        m_painter->setFont(m_small);
        m_painter->drawText(band, Qt::AlignLeft | Qt::AlignVCenter,
                            m_layout.footerLeft.isEmpty()
                                ? QStringLiteral("Imprimé le %1").arg(m_printedOn.toString(QStringLiteral("dd/MM/yyyy")))
                                : m_params.expand(m_layout.footerLeft));
        m_painter->drawText(band, Qt::AlignRight | Qt::AlignVCenter, pageNumberText());
    }

    QString pageNumberText() const
    {
        // The measuring pass has no counts and prints no number. Inside a numbered page group the
        // number counts that group's pages, for example "Page 2/3". Otherwise it counts the whole
        // copy, for example "Page 5/12".
        if (!m_known)
            return {};
        if (m_groupIndex >= 0 && m_groupIndex < int(m_known->ofGroup.size()))
            return QStringLiteral("Page %1/%2").arg(m_pageInGroup).arg(m_known->ofGroup[m_groupIndex]);
        return QStringLiteral("Page %1/%2").arg(m_page).arg(m_known->total);
    }

    void newPage()
    {
        // The device advances only when painting, but both passes count the page, so their
        // numbering matches.
        finishPage();
        if (m_painter)
            m_device.newPage();
        startPage();
    }

    double room() const { return m_footerTop - m_y; }

    // Starts a new page unless `height` fits under what the page holds (a band taller
    // than a whole page is printed from the top of a fresh page and cut).
    void ensureRoom(double height)
    {
        // On a page that holds nothing yet the band is placed anyway. This keeps a band taller
        // than the page from breaking page after page without end.
        if (height > room() && m_pageHasBody)
            newPage();
    }

    // --- title and empty report -------------------------------------------------------

    void drawTitle()
    {
        // Title and subtitle take space only when they expand to non-empty text. run draws them
        // once, so they appear only on the first page.
        const QString title = m_params.expand(m_layout.title);
        if (!title.isEmpty()) {
            const double h = m_fmTitle.height() + 1.5 * m_mm;
            if (m_painter) {
                m_painter->setFont(m_title);
                m_painter->setPen(Qt::black);
                m_painter->drawText(QRectF(0, m_y, m_width, h), Qt::AlignHCenter | Qt::AlignVCenter, title);
            }
            m_y += h;
        }
        const QString subtitle = m_params.expand(m_layout.subtitle);
        if (!subtitle.isEmpty()) {
            const double h = m_fmHeading.height() + 1 * m_mm;
            if (m_painter) {
                m_painter->setFont(m_heading);
                m_painter->drawText(QRectF(0, m_y, m_width, h), Qt::AlignHCenter | Qt::AlignVCenter, subtitle);
            }
            m_y += h;
        }
        // A 2 mm gap, then the intro blocks, which break the page like any other block.
        m_y += 2 * m_mm;
        for (const KeyValueBlock &b : m_layout.introBlocks)
            drawBlock(b);
    }

    void drawEmptyText()
    {
        const double h = m_fmBold.height() + 6 * m_mm;
        // The empty text moves to a new page as one band if it does not fit.
        ensureRoom(h);
        if (m_painter) {
            m_painter->setFont(m_bold);
            m_painter->drawText(QRectF(0, m_y, m_width, h), Qt::AlignHCenter | Qt::AlignVCenter,
                                m_params.expand(m_layout.emptyText));
        }
        m_y += h;
    }

    // --- key/value blocks ----------------------------------------------------------------

    double blockHeight(const KeyValueBlock &b) const
    {
        // An optional block whose values are all blank takes no space, and drawBlock then skips
        // it. Entries are laid out in rows of `columns` cells, each row as tall as its tallest
        // wrapped value. For example, 5 entries in 2 columns make 3 rows.
        if (b.optional && b.isEmpty())
            return 0;
        double h = b.heading.isEmpty() ? 0 : m_fmBold.height() + 1.2 * m_mm;
        // A column count below 1 counts as 1.
        const int cols = std::max(1, b.columns);
        const double cellW = m_width / cols;
        for (int i = 0; i < b.entries.size(); i += cols) {
            double rowH = m_fmBody.height();
            for (int j = i; j < std::min<int>(i + cols, b.entries.size()); ++j)
                rowH = std::max(rowH, valueHeight(b.entries.at(j).second, cellW * (1 - b.labelShare) - m_pad));
            h += rowH + 0.5 * m_mm;
        }
        return h + 2 * m_mm;
    }

    double valueHeight(const QString &text, double width) const
    {
        // Single-line text that fits skips the costlier wrapped measurement.
        if (m_fmBody.horizontalAdvance(text) <= width && !text.contains(QLatin1Char('\n')))
            return m_fmBody.height();
        return m_fmBody.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap, text).height();
    }

    void drawBlock(const KeyValueBlock &b)
    {
        // The whole block is measured before ensureRoom so that it moves to a new page as one
        // piece. The rows below must lay out as blockHeight measured them.
        const double total = blockHeight(b);
        if (total <= 0)
            return;
        ensureRoom(total);
        const int cols = std::max(1, b.columns);
        const double cellW = m_width / cols;
        if (!b.heading.isEmpty()) {
            const double h = m_fmBold.height() + 1.2 * m_mm;
            if (m_painter) {
                m_painter->setFont(m_bold);
                m_painter->drawText(QRectF(0, m_y, m_width, h), Qt::AlignLeft | Qt::AlignVCenter, b.heading);
                m_painter->setPen(QPen(Qt::black, 0.15 * m_mm));
                m_painter->drawLine(QPointF(0, m_y + h - 0.3 * m_mm), QPointF(m_width, m_y + h - 0.3 * m_mm));
            }
            m_y += h;
        }
        for (int i = 0; i < b.entries.size(); i += cols) {
            double rowH = m_fmBody.height();
            for (int j = i; j < std::min<int>(i + cols, b.entries.size()); ++j)
                rowH = std::max(rowH, valueHeight(b.entries.at(j).second, cellW * (1 - b.labelShare) - m_pad));
            if (m_painter) {
                for (int j = i; j < std::min<int>(i + cols, b.entries.size()); ++j) {
                    const double x = (j - i) * cellW;
                    const auto &[label, value] = b.entries.at(j);
                    m_painter->setFont(m_bold);
                    // Each label gets " :" appended and is cut with an ellipsis to its labelShare
                    // of the cell; the value wraps in the rest.
                    m_painter->drawText(QRectF(x, m_y, cellW * b.labelShare - m_pad, rowH), Qt::AlignLeft | Qt::AlignTop,
                                        m_fmBold.elidedText(label + QStringLiteral(" :"), Qt::ElideRight,
                                                            cellW * b.labelShare - m_pad));
                    m_painter->setFont(m_body);
                    m_painter->drawText(QRectF(x + cellW * b.labelShare, m_y, cellW * (1 - b.labelShare) - m_pad, rowH),
                                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, value);
                }
            }
            m_y += rowH + 0.5 * m_mm;
        }
        m_y += 2 * m_mm;
    }

    // --- column headers and rows -----------------------------------------------------------

    double columnHeadersHeight() const { return m_grid->headersH; }

    void drawColumnHeadersIfDue()
    {
        // Nothing is drawn when headers are not due or the grid has no columns. Drawn headers
        // count as body, so a page that holds only headers counts as started.
        if (!m_columnHeadersDue || m_grid->columns.empty())
            return;
        m_columnHeadersDue = false;
        const double h = columnHeadersHeight();
        if (m_painter) {
            m_painter->fillRect(QRectF(0, m_y, m_width, h), QColor(0xE4, 0xE4, 0xE4));
            m_painter->setFont(m_bold);
            m_painter->setPen(Qt::black);
            for (std::size_t c = 0; c < m_grid->columns.size(); ++c) {
                const Column &col = m_grid->columns[c];
                const QRectF r(m_grid->colX[c] + m_pad, m_y, m_grid->colW[c] - 2 * m_pad, h);
                m_painter->drawText(r, alignmentOf(col) | Qt::AlignVCenter | Qt::TextWordWrap, col.caption);
            }
            m_painter->setPen(QPen(Qt::black, 0.2 * m_mm));
            m_painter->drawLine(QPointF(0, m_y + h), QPointF(m_width, m_y + h));
        }
        m_y += h + 0.3 * m_mm;
        m_pageHasBody = true;
    }

    double rowHeight(const QStringList &cells) const
    {
        // Only wrapping columns can make a row taller. Text that does not wrap is cut with an
        // ellipsis when drawn. The row adds the same vertical padding as m_line.
        double h = m_fmBody.height();
        for (std::size_t c = 0; c < m_grid->columns.size(); ++c) {
            if (!m_grid->columns[c].wrap)
                continue;
            const QString &t = cells.at(int(c));
            const double w = m_grid->colW[c] - 2 * m_pad;
            if (m_fmBody.horizontalAdvance(t) <= w && !t.contains(QLatin1Char('\n')))
                continue;
            h = std::max(h, m_fmBody.boundingRect(QRectF(0, 0, w, 1e9), Qt::TextWordWrap, t).height());
        }
        return h + (m_line - m_fmBody.height());
    }

    void drawDetail(const Row &row)
    {
        QStringList cells;
        cells.reserve(int(m_grid->columns.size()));
        for (std::size_t c = 0; c < m_grid->columns.size(); ++c)
            cells << formatCell(c < std::size_t(row.size()) ? row.at(int(c)) : QVariant(), m_grid->columns[c]);
        const double h = rowHeight(cells);
        // Room is asked for the row plus the headers if they are still due, so headers never sit
        // alone at the bottom of a page.
        ensureRoom(h + (m_columnHeadersDue ? columnHeadersHeight() : 0));
        drawColumnHeadersIfDue();
        if (m_painter) {
            m_painter->setFont(m_body);
            // Text starts half the line padding below m_y, which centres a one-line row.
            const double top = m_y + (m_line - m_fmBody.height()) / 2;
            for (std::size_t c = 0; c < m_grid->columns.size(); ++c) {
                const Column &col = m_grid->columns[c];
                const QString &t = cells.at(int(c));
                // Empty cells draw nothing.
                if (t.isEmpty())
                    continue;
                const double w = m_grid->colW[c] - 2 * m_pad;
                const QRectF r(m_grid->colX[c] + m_pad, top, w, h);
                if (col.wrap)
                    m_painter->drawText(r, alignmentOf(col) | Qt::AlignTop | Qt::TextWordWrap, t);
                else if (m_fmBody.horizontalAdvance(t) > w)
                    m_painter->drawText(r, alignmentOf(col) | Qt::AlignTop, m_fmBody.elidedText(t, Qt::ElideRight, w));
                else
                    m_painter->drawText(r, alignmentOf(col) | Qt::AlignTop, t);
            }
        }
        m_y += h;
        m_pageHasBody = true;
    }

    // --- groups and totals -----------------------------------------------------------------

    void addRow(const Row &row)
    {
        // The outermost level whose key changed closes every level inside it, then opens.
        int changed = int(m_levels.size());
        // Take levels keyed by agency, then client. A row with the same agency and a new client
        // gives changed = 1, which closes and reopens only the client group. The first row finds
        // no level open and opens them all.
        for (std::size_t i = 0; i < m_levels.size(); ++i) {
            const QString key = m_layout.groups[i].key ? m_layout.groups[i].key(row) : QString();
            if (!m_levels[i].open || m_levels[i].key != key) {
                changed = int(i);
                break;
            }
        }
        // changed equals the level count when every key matches, and the row simply joins the
        // groups already open.
        if (changed < int(m_levels.size())) {
            closeLevels(changed);
            for (std::size_t i = changed; i < m_levels.size(); ++i)
                openLevel(int(i), row);
        }

        drawDetail(row);
        // Here m_rows and m_grandCount both count detail rows.
        ++m_rows;
        ++m_grandCount;
        for (Level &l : m_levels)
            ++l.count;
        // Summed values are added as Money to the grand sums and to every open level. A null adds
        // zero, and a column missing from the row is skipped.
        for (std::size_t c = 0; c < m_grid->columns.size(); ++c) {
            if (!m_grid->isSummed[c] || c >= std::size_t(row.size()))
                continue;
            const QVariant &v = row.at(int(c));
            const store::Money m = v.isNull() ? store::Money() : store::Money::fromDouble(v.toDouble());
            m_grandSums[c] += m;
            for (Level &l : m_levels)
                l.sums[c] += m;
        }
    }

    // --- master records and their detail lists ----------------------------------------

    void addMaster(const Row &row)
    {
        const MasterSections &m = m_layout.master;
        // The record's header text is worked out first, so a page started for this record already
        // carries it.
        m_masterHeader = m.pageHeader ? m.pageHeader(row) : QString();
        // With startsNewPage each record after the first begins a fresh page. The first record's
        // header is copied onto the page already started.
        if (m.startsNewPage && m_rows > 0)
            newPage();
        else if (m_rows == 0)
            m_pageHeader = m_masterHeader;
        // m_rows counts records here, which is how run tells that a report is empty.
        ++m_rows;
        if (m.blocks)
            for (const KeyValueBlock &b : m.blocks(row)) {
                if (blockHeight(b) > 0)
                    m_pageHasBody = true;
                drawBlock(b);
            }
        // Detail lists print in order, each with the grid prepared for it in the constructor.
        for (std::size_t i = 0; i < m.details.size(); ++i)
            drawDetailList(m.details[i], m_detailGrids[i], row);
        if (m.closingRule) {
            // The closing rule is a 2.5 mm band with a line across its middle.
            const double h = 2.5 * m_mm;
            ensureRoom(h);
            if (m_painter) {
                m_painter->setPen(QPen(Qt::black, 0.35 * m_mm));
                m_painter->drawLine(QPointF(0, m_y + h / 2), QPointF(m_width, m_y + h / 2));
            }
            m_y += h;
            m_pageHasBody = true;
        }
    }

    void drawDetailList(const DetailList &list, const Grid &grid, const Row &master)
    {
        // Switches the columns now printing. The main grid comes back at the end of the list.
        m_grid = &grid;
        // The title never ends a page: it keeps the column heads and one row with it.
        const double titleH = list.title.isEmpty() ? 0 : m_fmHeading.height() + 1.5 * m_mm;
        ensureRoom(titleH + grid.headersH + m_line);
        if (titleH > 0) {
            if (m_painter) {
                m_painter->setFont(m_heading);
                m_painter->setPen(Qt::black);
                m_painter->drawText(QRectF(0, m_y, m_width, titleH), Qt::AlignLeft | Qt::AlignVCenter,
                                    m_fmHeading.elidedText(list.title, Qt::ElideRight, m_width));
            }
            m_y += titleH;
            m_pageHasBody = true;
        }
        // The column heads print at once, even when the list has no rows.
        m_columnHeadersDue = true;
        drawColumnHeadersIfDue();

        // Sums of this list alone, indexed by its own columns, for its total line.
        std::vector<store::Money> sums(grid.columns.size(), store::Money());
        int count = 0;
        if (list.rows) {
            // A new source for each master record, opened once in each pass.
            std::unique_ptr<RowSource> source = list.rows(master);
            if (source) {
                source->open();
                Row r;
                while (source->next(r)) {
                    drawDetail(r);
                    ++count;
                    for (std::size_t c = 0; c < grid.columns.size(); ++c)
                        if (grid.isSummed[c] && c < std::size_t(r.size()))
                            sums[c] += r.at(int(c)).isNull() ? store::Money() : store::Money::fromDouble(r.at(int(c)).toDouble());
                }
            }
        }
        // The total label receives the row count, which may be zero.
        if (list.total)
            drawTotalLine(list.total(count), sums, false);
        m_y += 1.5 * m_mm;
        // Column heads of a finished list are not repeated on the next page.
        m_columnHeadersDue = false;
        m_grid = &m_mainGrid;
    }

    void openLevel(int i, const Row &row)
    {
        const GroupLevel &g = m_layout.groups[i];
        Level &l = m_levels[i];
        // The level is reset from this row before its header and blocks are built from the same
        // row.
        l.open = true;
        l.key = g.key ? g.key(row) : QString();
        l.first = row;
        l.count = 0;
        std::fill(l.sums.begin(), l.sums.end(), store::Money());

        const QString header = g.header ? g.header(row) : QString();
        const std::vector<KeyValueBlock> blocks = g.blocks ? g.blocks(row) : std::vector<KeyValueBlock>();

        // A group that starts a new page breaks only when the page already holds something. On a
        // page that is still empty it only begins a page group there.
        if (g.startsNewPage) {
            if (m_pageHasBody) {
                newPageForGroup(g);
            } else if (g.numbersPagesOfGroup) {
                // The group begins on the page already started (the first page).
                beginPageGroup();
            }
        }

        double h = header.isEmpty() ? 0 : m_fmHeading.height() + 1.5 * m_mm;
        for (const KeyValueBlock &b : blocks)
            h += blockHeight(b);
        // A heading never ends a page: it keeps the column headers and one row with it.
        ensureRoom(h + columnHeadersHeight() + m_line);
        if (!header.isEmpty()) {
            const double hh = m_fmHeading.height() + 1.5 * m_mm;
            if (m_painter) {
                m_painter->setFont(m_heading);
                m_painter->setPen(Qt::black);
                m_painter->drawText(QRectF(m_pad, m_y, m_width - 2 * m_pad, hh), Qt::AlignLeft | Qt::AlignVCenter,
                                    m_fmHeading.elidedText(header, Qt::ElideRight, m_width - 2 * m_pad));
            }
            m_y += hh;
            m_pageHasBody = true;
        }
        for (const KeyValueBlock &b : blocks) {
            if (blockHeight(b) > 0)
                m_pageHasBody = true;
            drawBlock(b);
        }
        // Under a master record's blocks the column headers come again.
        if (!blocks.empty())
            m_columnHeadersDue = true;
    }

    void newPageForGroup(const GroupLevel &g)
    {
        // Unlike newPage, the page group begins between finishing the old page and starting the
        // new one, so startPage counts the new page as the group's first.
        finishPage();
        if (m_painter)
            m_device.newPage();
        if (g.numbersPagesOfGroup)
            beginPageGroup();
        startPage();
    }

    // The pages from here on count as a new group (the page about to start is its first).
    void beginPageGroup()
    {
        // The group being left records its page count. When the current page is still empty it
        // belongs to the new group, so one page is taken off. For example, a group on pages 1 to 3
        // with an empty page 4 already started records 3, and page 4 becomes page 1 of the next
        // group.
        if (m_groupIndex >= 0)
            m_counts.ofGroup.push_back(m_pageInGroup - (m_pageHasBody ? 0 : 1));
        ++m_groupIndex;
        // The count is 0 when the next startPage will count the group's first page, and 1 when the
        // empty current page is already that first page.
        m_pageInGroup = m_pageHasBody ? 0 : 1;
    }

    void closeLevels(int from)
    {
        // Closing runs innermost first, so a client's footer prints before its agency's. Levels
        // never opened are skipped.
        for (int i = int(m_levels.size()) - 1; i >= from; --i) {
            Level &l = m_levels[i];
            if (!l.open)
                continue;
            const GroupLevel &g = m_layout.groups[i];
            if (g.footer)
                drawTotalLine(g.footer(l.first, l.count), l.sums, false);
            l.open = false;
        }
    }

    void drawGrandTotal()
    {
        // Without a grandTotal function there is no grand total line.
        if (m_layout.grandTotal)
            drawTotalLine(m_layout.grandTotal(m_grandCount), m_grandSums, true);
    }

    void drawTotalLine(const QString &label, const std::vector<store::Money> &sums, bool grand)
    {
        const double h = m_line + 0.8 * m_mm;
        // Room is asked as for a detail row, with the headers included when they are due.
        ensureRoom(h + (m_columnHeadersDue ? columnHeadersHeight() : 0));
        drawColumnHeadersIfDue();
        if (m_painter) {
            // The label runs from the left edge to the first summed column.
            double labelEnd = m_width;
            // If the summed columns are at indexes 3 and 4, the label spans columns 0 to 2. With
            // no summed column it spans the whole width.
            for (std::size_t c = 0; c < m_grid->columns.size(); ++c)
                if (m_grid->isSummed[c]) {
                    labelEnd = m_grid->colX[c];
                    break;
                }
            if (grand)
                m_painter->fillRect(QRectF(0, m_y, m_width, h), QColor(0xEE, 0xEE, 0xEE));
            m_painter->setPen(QPen(Qt::black, (grand ? 0.35 : 0.15) * m_mm));
            m_painter->drawLine(QPointF(0, m_y + 0.2 * m_mm), QPointF(m_width, m_y + 0.2 * m_mm));
            m_painter->setFont(m_bold);
            const QRectF lr(m_pad, m_y, std::max(0.0, labelEnd - 2 * m_pad), h);
            m_painter->drawText(lr, Qt::AlignLeft | Qt::AlignVCenter,
                                m_fmBold.elidedText(label, Qt::ElideRight, lr.width()));
            for (std::size_t c = 0; c < m_grid->columns.size(); ++c) {
                if (!m_grid->isSummed[c])
                    continue;
                const Column &col = m_grid->columns[c];
                // Integer totals show whole units (Money's units divided by UnitsPerEuro). Amount
                // totals show two decimals.
                const QString t = col.format == CellFormat::Integer ? QString::number(sums[c].units() / store::Money::UnitsPerEuro)
                                                                    : sums[c].toString(2);
                m_painter->drawText(QRectF(m_grid->colX[c] + m_pad, m_y, m_grid->colW[c] - 2 * m_pad, h),
                                    alignmentOf(col) | Qt::AlignVCenter, t);
            }
        }
        // Group footers leave a 1.5 mm gap after them; the grand total does not.
        m_y += h + (grand ? 0 : 1.5 * m_mm);
        m_pageHasBody = true;
    }

    const ReportLayout &m_layout;
    const ReportParameters &m_params;
    QPagedPaintDevice &m_device;
    QPainter *m_painter;
    const PageCounts *m_known;
    // Read once per pass for the default footer.
    const QDate m_printedOn = QDate::currentDate();

    QFont m_body, m_bold, m_small, m_title, m_heading;
    QFontMetricsF m_fmBody, m_fmBold, m_fmSmall, m_fmTitle, m_fmHeading;

    double m_mm = 1, m_width = 0, m_height = 0, m_pad = 0, m_line = 0;
    double m_headerBottom = 0, m_footerTop = 0, m_y = 0;
    Grid m_mainGrid;
    std::vector<Grid> m_detailGrids;
    const Grid *m_grid = nullptr;   // the columns now printing
    QString m_masterHeader;         // the page header of the record now printing
    QString m_pageHeader;           // the page header of the page now printing

    std::vector<Level> m_levels;
    std::vector<store::Money> m_grandSums;
    int m_grandCount = 0;
    int m_rows = 0;

    int m_page = 0;
    int m_pageInGroup = 0;
    int m_groupIndex = -1;
    bool m_pageHasBody = false;
    bool m_columnHeadersDue = true;
    PageCounts m_counts;
};

}  // namespace

void applyPageFormat(const ReportLayout &layout, QPagedPaintDevice &device)
{
    QPageLayout page = device.pageLayout();
    // A device without a valid page size gets A4. Its minimum margins are cleared so that the
    // layout's millimetre margins can apply.
    if (!page.pageSize().isValid())
        page.setPageSize(QPageSize(QPageSize::A4));
    page.setUnits(QPageLayout::Millimeter);
    page.setOrientation(layout.orientation);
    page.setMinimumMargins(QMarginsF());
    page.setMargins(layout.marginsMm);
    if (!device.setPageLayout(page)) {
        // A printer whose own margins are wider keeps them; the orientation still applies.
        device.setPageOrientation(layout.orientation);
        device.setPageMargins(layout.marginsMm, QPageLayout::Millimeter);
    }
}

namespace {

// One copy: measured, then painted with `painter`, already begun on the device.
RenderSummary paintOne(Report &report, const ReportLayout &layout, QPagedPaintDevice &device, QPainter &painter)
{
    // A report without a source prints as an empty report, through an empty list source.
    std::unique_ptr<RowSource> rows = report.rows();
    if (!rows)
        rows = std::make_unique<ListRowSource>(std::vector<Row>());
    // The measuring pass needs no painter. Its counts drive the painting pass, which reopens the
    // same source.
    Pass measure(layout, report.parameters(), device, nullptr, nullptr);
    measure.run(*rows);
    const PageCounts counts = measure.counts();
    Pass paint(layout, report.parameters(), device, &painter, &counts);
    return paint.run(*rows);
}

}  // namespace

RenderSummary renderReport(Report &report, QPagedPaintDevice &device)
{
    // One copy, with no parameter set.
    return renderCopies(report, device, {}, {QString()});
}

RenderSummary renderCopies(Report &report, QPagedPaintDevice &device, const QString &copyParameter,
                           const QStringList &copyNames)
{
    const ReportLayout layout = report.layout();
    // A layout with more than MaxDetailLists detail lists is refused before anything is printed.
    if (layout.master.details.size() > std::size_t(MasterSections::MaxDetailLists))
        throw store::StoreError(store::StoreError::Usage,
                                QStringLiteral("Un état ne peut imprimer plus de %1 listes par fiche.")
                                    .arg(MasterSections::MaxDetailLists));
    applyPageFormat(layout, device);

    QPainter painter;
    // One painter serves all the copies.
    if (!painter.begin(&device))
        throw store::StoreError(store::StoreError::Engine, QStringLiteral("Impossible de commencer l'impression."));
    painter.setRenderHint(QPainter::TextAntialiasing);
    RenderSummary summary;
    // If an exception is thrown, the painter is still ended before the exception travels on.
    try {
        bool first = true;
        for (const QString &name : copyNames) {
            // Each name is set as the copy parameter before that copy is measured. A copyParameter
            // of "copy" makes "{copy}" expand to each name in turn.
            if (!copyParameter.isEmpty())
                report.parameters().set(copyParameter, name);
            // Each copy begins on a page of its own and numbers its own pages.
            if (!first)
                device.newPage();
            first = false;
            const RenderSummary one = paintOne(report, layout, device, painter);
            // Pages and rows add up over all copies.
            summary.pages += one.pages;
            summary.rows += one.rows;
        }
    } catch (...) {
        painter.end();
        throw;
    }
    painter.end();
    return summary;
}

RenderSummary renderToPdf(Report &report, const QString &path)
{
    return renderCopiesToPdf(report, path, {}, {QString()});
}

RenderSummary renderCopiesToPdf(Report &report, const QString &path, const QString &copyParameter,
                                const QStringList &copyNames)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw store::StoreError(store::StoreError::Engine,
                                QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(path, file.errorString()));
    RenderSummary summary;
    {
        QPdfWriter writer(&file);
        // At 600 dpi one millimetre of the layout is about 23.6 device units. A4 is set here, so
        // applyPageFormat keeps it.
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(report.parameters().expand(report.layout().title));
        writer.setCreator(QStringLiteral("Ardane"));
        summary = renderCopies(report, writer, copyParameter, copyNames);
    }
    // Only a successful commit replaces the target PDF.
    if (!file.commit())
        throw store::StoreError(store::StoreError::Engine,
                                QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(path, file.errorString()));
    return summary;
}

}  // namespace printing
