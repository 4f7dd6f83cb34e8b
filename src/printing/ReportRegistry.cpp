/*
 * Keeps reports by name in an ordered std::map, so names() comes out sorted. add() replaces any
 * entry with the same name. create() calls the stored factory and returns null for an unknown name
 * or an empty factory.
 */
#include "printing/ReportRegistry.h"

namespace printing {

void ReportRegistry::add(const QString &name, const QString &description, ReportFactory factory)
{
    m_entries[name] = {description, std::move(factory)};
}

QStringList ReportRegistry::names() const
{
    QStringList result;
    for (const auto &[name, entry] : m_entries)
        result << name;
    return result;
}

bool ReportRegistry::contains(const QString &name) const { return m_entries.count(name) > 0; }

QString ReportRegistry::description(const QString &name) const
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? QString() : it->second.description;
}

std::unique_ptr<Report> ReportRegistry::create(const QString &name, store::Database &db,
                                               const ReportRequest &request) const
{
    const auto it = m_entries.find(name);
    if (it == m_entries.end() || !it->second.factory)
        return nullptr;
    return it->second.factory(db, request);
}

}  // namespace printing
