/*
 * Moves a client's letter files from one folder and client number to another, rewriting the number
 * prefix of each name. The constructor plans one move per matching file. checkTargetsFree refuses
 * before anything changes if a target already exists. apply creates the target folder and renames
 * the files in order, undoing the renames already made if one fails. Wording supplies the verb and
 * the outcome sentence used in the French messages.
 */
#include "clients/ClientLetterFiles.h"

#include "store/StoreError.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace clients {

using store::refusal;

ClientLetterFiles::ClientLetterFiles(const QString &fromFolder, int fromNumber, const QString &toFolder, int toNumber,
                                     Wording wording)
    : m_toFolder(toFolder), m_wording(std::move(wording))
{
    // When the source folder is missing, nothing is planned and apply does nothing.
    if (!QFileInfo(fromFolder).isDir())
        return;
    // With fromNumber 12 and toNumber 40, "12_<yyyy-mm-dd>_lettre.docx" is planned as
    // "40_<yyyy-mm-dd>_lettre.docx". "112_…" and "1_…" do not match, because of the anchor and the
    // underscore.
    const QRegularExpression pattern(QStringLiteral("^%1_(\\d{4}-\\d{2}-\\d{2})_(.+)$").arg(fromNumber));
    const QDir dir(fromFolder);
    // Hidden and system files are included so they move with the rest; moves are planned in name
    // order.
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QRegularExpressionMatch m = pattern.match(fi.fileName());
        // A name whose date has the right shape but is not a real date, such as month 13, stays
        // where it is.
        if (!m.hasMatch() || !QDate::fromString(m.captured(1), Qt::ISODate).isValid())
            continue;
        m_planned.push_back(
            {fi.filePath(), QDir(toFolder).filePath(QStringLiteral("%1_%2_%3").arg(toNumber).arg(m.captured(1), m.captured(2)))});
    }
}

void ClientLetterFiles::checkTargetsFree() const
{
    const QString where = m_wording.namesTargetFolder ? QStringLiteral(" dans le dossier de destination") : QString();
    for (const Move &move : m_planned)
        if (QFileInfo::exists(move.to))
            throw refusal(QStringLiteral("Le courrier « %1 » existe déjà%2 : %3")
                              .arg(QFileInfo(move.to).fileName(), where, m_wording.outcome.at(0).toLower() + m_wording.outcome.mid(1)));
}

void ClientLetterFiles::apply()
{
    if (m_planned.isEmpty())
        return;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(m_toFolder))
        throw refusal(QStringLiteral("Impossible de créer le dossier %1 : %2")
                          .arg(m_toFolder, m_wording.outcome.at(0).toLower() + m_wording.outcome.mid(1)));
    for (const Move &move : m_planned) {
        if (!QFile::rename(move.from, move.to)) {
            // Renames already made are reversed before the refusal is thrown.
            undo();
            throw refusal(QStringLiteral("Le courrier « %1 » n'a pu être %2. Peut-être est-il ouvert par une autre "
                                         "application ou en lecture seule ? %3")
                              .arg(QFileInfo(move.from).fileName(), m_wording.verb, m_wording.outcome));
        }
        m_done.push_back(move);
    }
}

void ClientLetterFiles::undo()
{
    while (!m_done.isEmpty()) {
        // Moves are undone in reverse order of their renaming.
        const Move move = m_done.takeLast();
        QFile::rename(move.to, move.from);
    }
}

}
