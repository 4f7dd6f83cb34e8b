#pragma once

#include "printing/Report.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace store {
class Database;
}

// The reports that can be printed by name (`ardo-admin report`), each registered by the
// subsystem that owns it.
namespace printing {

// What a caller gives a report: a period (invalid dates: the report's defaults) and
// options by name.
struct ReportRequest {
    QDate from;
    QDate to;
    QHash<QString, QString> options;
};

using ReportFactory = std::function<std::unique_ptr<Report>(store::Database &db, const ReportRequest &request)>;

class ReportRegistry
{
public:
    void add(const QString &name, const QString &description, ReportFactory factory);
    QStringList names() const;   // in name order
    bool contains(const QString &name) const;
    QString description(const QString &name) const;
    // The report of that name, or null when there is none. Throws what the report's
    // construction throws (store::StoreError).
    std::unique_ptr<Report> create(const QString &name, store::Database &db, const ReportRequest &request) const;

private:
    struct Entry {
        QString description;
        ReportFactory factory;
    };
    std::map<QString, Entry> m_entries;
};

// Every report of the program, registered on first use (ReportCatalogue.cpp).
const ReportRegistry &reportRegistry();

}  // namespace printing
