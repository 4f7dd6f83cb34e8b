#pragma once

#include "printing/Report.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace printing {
class ReportRegistry;
}
namespace store {
class Database;
}

// The printed files of a client and of a policy: an identity block, then the sections the
// user ticks. Every section is read from the tables by its own bound statement for the
// record printed, so that printing never moves or filters the cursors of the screens.

namespace sheets {

enum class SheetKind { Client, Policy };

// Which records are printed: the one in the window, those marked "Sél." (SELECTION), or
// every record (`ardo-admin report` only).
enum class SheetScope { Current, Selected, All };

struct SheetSection {
    const char *field;     // the field of IMPR_CLIENT / IMPR_POLICE holding its default
    const char *caption;   // its check box
};

// The sections in the order they print.
const std::vector<SheetSection> &sheetSections(SheetKind kind);

struct SheetRequest {
    SheetKind kind = SheetKind::Client;
    SheetScope scope = SheetScope::Current;
    QString current;            // the current client's number, or the policy's
    QSet<QString> sections;     // ticked sections, by field name
    bool clientVersion = false;   // "Pour le client"
    bool positiveOnly = false;    // "Quittances positives"
    QString printedBy;            // UTILISATEUR of the user printing
};

// How many records the request prints.
int sheetCount(store::Database &db, const SheetRequest &request);

// "Fiche Client", "Fiches Clients", "Fiche Police" or "Fiches Polices".
QString sheetTitle(const SheetRequest &request);

class SheetReport : public printing::Report
{
public:
    SheetReport(store::Database &db, SheetRequest request);

    const SheetRequest &request() const { return m_request; }
    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;

private:
    printing::ReportLayout clientLayout() const;
    printing::ReportLayout policyLayout() const;
    bool ticked(const char *field) const { return m_request.sections.contains(QString::fromLatin1(field)); }

    store::Database &m_db;
    SheetRequest m_request;
};

// Registers "FicheClient" (option client=N, or selection=oui, or tous=oui) and
// "FichePolice" (police=N, selection=oui or tous=oui), with sections=A,B (field names;
// default: the ticks of IMPR_CLIENT / IMPR_POLICE; "toutes"), version=client and
// positives=oui.
void registerSheetReports(printing::ReportRegistry &registry);

}  // namespace sheets
