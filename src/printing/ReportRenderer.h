#pragma once

#include "printing/Report.h"

#include <QStringList>

class QPagedPaintDevice;

// Lays a report out on pages and paints it through QPainter, on any paged device: a PDF
// writer, a printer, the print preview. The rows are read twice, never kept: a first pass
// measures every band without painting and counts the pages (of the report and of each
// page group), so that the second pass, which paints, can print "Page n/N". Memory stays
// that of one row and one page whatever the number of rows.

namespace printing {

struct RenderSummary {
    int pages = 0;
    int rows = 0;   // detail rows printed
};

// Gives the device the report's orientation and margins (its paper size stays, A4 unless
// the user chose another in the printer setup).
void applyPageFormat(const ReportLayout &layout, QPagedPaintDevice &device);

// Paints the report on the device, which must not be painted on yet; the device's page
// format is set first (applyPageFormat). Store errors of the rows' queries travel.
RenderSummary renderReport(Report &report, QPagedPaintDevice &device);

// Writes the report as a PDF file: under a temporary name, renamed to `path` when
// complete (an existing file is replaced only then). Throws store::StoreError with a
// French message when the file cannot be written.
RenderSummary renderToPdf(Report &report, const QString &path);

// Several copies of one report in one print job, one after the other, each beginning on a
// new page and numbering its own pages: before each copy the parameter `copyParameter`
// takes the copy's name ("CABINET", then "COMPAGNIE"), so that a heading naming it
// differs from one copy to the next. The summary adds up the copies.
RenderSummary renderCopies(Report &report, QPagedPaintDevice &device, const QString &copyParameter,
                           const QStringList &copyNames);
RenderSummary renderCopiesToPdf(Report &report, const QString &path, const QString &copyParameter,
                                const QStringList &copyNames);

}  // namespace printing
