/*
 * Archives, unarchives and permanently deletes clients and policies. Each archive or unarchive
 * first requires write rights and resumes any interrupted store::ArchiveMove, then builds a move
 * over source and target aliases. Its sourceSide rechecks the conditions and carries rows between
 * live and archive_ tables. Its targetSide checks the result, repairs references and moves letter
 * files, while undoSourceSide restores client links. Letter files are checked for free names
 * before a client moves and are undone when the move throws. Permanent deletion uses a plain
 * transaction over the archive aliases and removes letter files after the commit. The problem
 * functions return a French reason, or an empty string when the operation is allowed.
 */
#include "archives/Archives.h"

#include "clients/ClientLetterFiles.h"
#include "clients/RoutinesClients.h"
#include "firm/Session.h"
#include "policies/RoutinesPolices.h"
#include "store/ArchiveMove.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/Money.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace archives {

namespace {

using store::Database;
using store::refusal;

const QString Clients = QStringLiteral("clients");
const QString Famille = QStringLiteral("famille");
const QString Banques = QStringLiteral("banques");
const QString Polices = QStringLiteral("polices");
const QString Compta = QStringLiteral("compta");
const QString Animation = QStringLiteral("animation");
const QString Configuration = QStringLiteral("configuration");
const QString Sinistres = QStringLiteral("sinistres");
const QString Evenements = QStringLiteral("evenements");

// Prefixes "archive_": "compta" becomes "archive_compta".
QString archiveOf(const QString &alias) { return QStringLiteral("archive_") + alias; }

QStringList withArchives(const QStringList &aliases)
{
    QStringList out;
    for (const QString &a : aliases)
        out << archiveOf(a);
    return out;
}

// The tables of a policy file other than POLICES, in the order they leave.
const char *const PolicyDetails[] = {"GARANTIES", "POLLICIT", "AVENANTS", "HISTORIQUE_AVTS", "HISTORIQUE_BONUS"};
// The receipt tables, found in the compta alias or its archive.
const char *const Receipts[] = {"COMPTA", "COMPTAR"};
// The client detail tables, carried by NUM_CLIENT before the CLIENTS row itself.
const char *const ClientDetails[] = {"PERMIS", "CONTACT", "DISPONIBILITES", "RELATIONS", "PARRAIN"};
// The follow-up tables of the animation alias, keyed by NUM_CLIENT.
const char *const FollowUp[] = {"contacts", "courriers", "actions"};

QString s(const char *text) { return QString::fromUtf8(text); }

// The stamps written on an archived row: the typed user name of the current session, the type code
// and the current date and time.
QVariantMap archiveFields(ArchiveType type)
{
    return {{QStringLiteral("ARCHIVE_PAR"), firm::session().currentUser.typedUserName},
            {QStringLiteral("TYPE_ARCH"), archiveTypeCode(type)},
            {QStringLiteral("DATE_ARCH"), QDateTime::currentDateTime()}};
}


clients::ClientLetterFiles::Wording lettersMoveWording()
{
    return {s("déplacé"), s("Rien n'a été déplacé."), true};
}

// The live letters folder, resolved under the data root.
QString liveLettersFolder(const QString &dataRoot) { return store::DataRoot::resolve(dataRoot, QStringLiteral("courriers")); }

// Numbers of the client's live policies, sorted, used both for checks and for carrying.
QStringList livePoliciesOf(Database &db, int client)
{
    QStringList numbers;
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_POLICE FROM polices.POLICES WHERE NUM_CLIENT = ? ORDER BY NUM_POLICE"),
                          {client});
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}

QString liveAccountOf(Database &db, int client)
{
    const QString account =
        db.scalar(QStringLiteral("SELECT NUM_COMPTE FROM clients.CLIENTS WHERE NUM_CLIENT = ?"), {client}).toString().trimmed();
    // A blank NUM_COMPTE falls back to the account number computed from the client number.
    return account.isEmpty() ? clients::clientAccountNumber(client) : account;
}

bool liveClientExists(Database &db, int client)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM clients.CLIENTS WHERE NUM_CLIENT = ?)"), {client}).toBool();
}

bool archivedClientExists(Database &db, int client)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM archive_clients.CLIENTS WHERE NUM_CLIENT = ?)"), {client})
        .toBool();
}

// The carries of one policy file, details first, the policy row last.
void carryPolicy(store::ArchiveMove &move, const QString &from, const QString &to, const QString &policy,
                 const QVariantMap &policyOverrides, const QVariantMap &detailOverrides,
                 const QVariantMap &receiptOverrides)
{
    // An empty from or to means the live alias; any other value means the archive alias, and only
    // whether it is empty matters.
    const QString polFrom = from.isEmpty() ? Polices : archiveOf(Polices);
    const QString polTo = to.isEmpty() ? Polices : archiveOf(Polices);
    const QString cptFrom = from.isEmpty() ? Compta : archiveOf(Compta);
    const QString cptTo = to.isEmpty() ? Compta : archiveOf(Compta);
    // Policy numbers are compared under the FR collation in every carry.
    const QString byPolicy = QStringLiteral("NUM_POLICE = ? COLLATE FR");
    // Each group gets its own overrides: details take detailOverrides, receipts take
    // receiptOverrides, and only the POLICES row takes policyOverrides.
    for (const char *table : PolicyDetails)
        move.carry(polFrom, QLatin1String(table), polTo, byPolicy, {policy}, detailOverrides);
    for (const char *table : Receipts)
        move.carry(cptFrom, QLatin1String(table), cptTo, byPolicy, {policy}, receiptOverrides);
    move.carry(polFrom, QStringLiteral("POLICES"), polTo, byPolicy, {policy}, policyOverrides);
}

}  // namespace

QString archiveTypeCode(ArchiveType type)
{
    // Every type other than Deleted is recorded as ARCHIV.
    return type == ArchiveType::Deleted ? QStringLiteral("SUPPR") : QStringLiteral("ARCHIV");
}

QString archivedLettersFolder(const QString &dataRoot)
{
    return store::DataRoot::resolve(dataRoot, QStringLiteral("archives/courriers"));
}

// The checks run in order: the policy exists, its situation trimmed is RESI in any case, and no
// receipt is in situation I. The first failure is returned, and messages use the number as it is
// stored.
QString policyArchiveProblem(Database &db, const QString &policy)
{
    QSqlQuery p = db.exec(QStringLiteral("SELECT NUM_POLICE, SITUATION FROM polices.POLICES WHERE NUM_POLICE = ? COLLATE FR"),
                          {policy});
    if (!p.next())
        return s("La police %1 n'existe pas.").arg(policy);
    const QString number = p.value(0).toString();
    if (p.value(1).toString().trimmed().compare(QLatin1String("RESI"), Qt::CaseInsensitive) != 0)
        return s("Opération impossible : la police ") + number + s(" n'est pas résiliée.");
    // The first query is finished before the next one is executed.
    p.finish();
    QSqlQuery r = db.exec(QStringLiteral("SELECT NUM_SERIE FROM compta.COMPTA WHERE NUM_POLICE = ? COLLATE FR"
                                         " AND UPPER(TRIM(SITUATION)) = 'I' ORDER BY NUM_SERIE"),
                          {policy});
    if (r.next())
        return s("Opération impossible : la quittance ") + r.value(0).toString() + s(" de la police ") + number
               + s(" est impayée.");
    return {};
}

// The checks run in order: the client exists, each live policy passes policyArchiveProblem, the
// account balance is zero when an NCOMPTE row exists, and no deposit on the account is in
// situation D.
QString clientArchiveProblem(Database &db, int client)
{
    if (!liveClientExists(db, client))
        return s("Le client %1 n'existe pas.").arg(client);
    for (const QString &policy : livePoliciesOf(db, client))
        if (const QString problem = policyArchiveProblem(db, policy); !problem.isEmpty())
            return problem;
    const QString account = liveAccountOf(db, client);
    const QVariant balance =
        db.scalar(QStringLiteral("SELECT SOLDE FROM compta.NCOMPTE WHERE NUM_COMPTE = ? COLLATE FR"), {account});
    // Without an NCOMPTE row for the account, no balance check is made.
    if (balance.isValid()) {
        const store::Money solde = store::Money::fromDouble(balance.toDouble());
        if (!solde.isZero())
            return s("Opération impossible : le compte %1 du client %2 n'est pas soldé (solde %3).")
                .arg(account)
                .arg(client)
                .arg(solde.toString());
    }
    const QVariant deposit =
        db.scalar(QStringLiteral("SELECT NUM_SERIE FROM compta.ACOMPTES WHERE NUM_COMPTE = ? COLLATE FR"
                                 " AND UPPER(TRIM(SITUATION)) = 'D' ORDER BY NUM_SERIE"),
                  {account});
    // Only the lowest numbered available deposit is named.
    if (deposit.isValid())
        return s("Opération impossible : l'acompte %1 du client %2 est encore disponible.")
            .arg(deposit.toString())
            .arg(client);
    return {};
}

// The problem check sits inside sourceSide, so it runs as part of the move rather than ahead of
// it.
void ArchiverPolice(Database &db, const QString &policy, ArchiveType type)
{
    policies::requirePoliciesWrite();
    store::ArchiveMove::resumeInterrupted(db);
    // Rows leave polices and compta for their archive aliases; evenements takes part for the
    // recorded event.
    store::ArchiveMove move(db, {Polices, Compta, Evenements}, withArchives({Polices, Compta}));
    move.sourceSide = [&](store::ArchiveMove &m) {
        if (const QString problem = policyArchiveProblem(db, policy); !problem.isEmpty())
            throw refusal(problem);
        // The archive stamps go on the POLICES row only; details and receipts are carried
        // unchanged.
        carryPolicy(m, {}, QStringLiteral("archive"), policy, archiveFields(type), {}, {});
        db.recordEvent(QStringLiteral("Polices"),
                       type == ArchiveType::Deleted ? s("Suppression de la police") : s("Archivage de la police"),
                       QStringLiteral("POLICES"), policy);
    };
    move.run();
}

// Letter files are checked before the move and applied on the target side; a failure anywhere
// undoes the files and rethrows.
void ArchiverClient(Database &db, int client, ArchiveType type)
{
    clients::requireClientsWrite();
    store::ArchiveMove::resumeInterrupted(db);
    const QStringList live{Clients, Famille, Banques, Polices, Compta, Animation};

    // Questions are the caller's; the letter files are looked at first so that a name
    // already taken in the archived folder refuses before anything moves.
    clients::ClientLetterFiles letters(liveLettersFolder(db.dataRoot()), client, archivedLettersFolder(db.dataRoot()), client,
                                       lettersMoveWording());
    letters.checkTargetsFree();

    // Collects the clients whose link is cleared, so undoSourceSide can restore exactly those
    // links.
    QList<int> unlinked;
    store::ArchiveMove move(db, live + QStringList{Evenements}, withArchives(live));
    move.sourceSide = [&](store::ArchiveMove &m) {
        if (const QString problem = clientArchiveProblem(db, client); !problem.isEmpty())
            throw refusal(problem);
        // The account is read while the client's CLIENTS row is still live.
        const QString account = liveAccountOf(db, client);
        const QVariantList byClient{client};
        for (const char *table : ClientDetails)
            m.carry(Clients, QLatin1String(table), archiveOf(Clients), QStringLiteral("NUM_CLIENT = ?"), byClient);
        // HOBBIES.NUM_CLI holds the client; the members' NUM are only unique within it.
        m.carry(Famille, QStringLiteral("HOBBIES"), archiveOf(Famille), QStringLiteral("NUM_CLI = ?"), byClient);
        m.carry(Famille, QStringLiteral("FAMILLE"), archiveOf(Famille), QStringLiteral("NUM_CLIENT = ?"), byClient);
        // Bank policies are carried before BANQUES because their subquery finds accounts in
        // banques.BANQUES by client; carried after, it would find nothing.
        m.carry(Banques, QStringLiteral("POLICES"), archiveOf(Banques),
                QStringLiteral("NUM_COMPTE IN (SELECT COMPTE FROM banques.BANQUES WHERE NUM_CLIENT = ?)"), byClient);
        m.carry(Banques, QStringLiteral("BANQUES"), archiveOf(Banques), QStringLiteral("NUM_CLIENT = ?"), byClient);
        for (const QString &policy : livePoliciesOf(db, client))
            carryPolicy(m, {}, QStringLiteral("archive"), policy, archiveFields(type), {}, {});
        // The account stays live while live lines use it: the ledger needs it.
        m.carry(Compta, QStringLiteral("NCOMPTE"), archiveOf(Compta),
                QStringLiteral("NUM_CLIENT = ? AND NOT EXISTS (SELECT 1 FROM compta.PAIEMENT"
                               " WHERE NUM_COMPTE = ? COLLATE FR)"),
                {client, account});
        for (const char *table : FollowUp)
            m.carry(Animation, QLatin1String(table), archiveOf(Animation), QStringLiteral("NUM_CLIENT = ?"), byClient);
        // Every client linked to this one loses the link, whatever this one's own link.
        QSqlQuery linked = db.exec(QStringLiteral("SELECT NUM_CLIENT FROM clients.CLIENTS WHERE NUM_CLI_LIE = ?"
                                                  " AND NUM_CLIENT <> ?"),
                                   {client, client});
        // The linked clients are listed before the UPDATE clears their link.
        while (linked.next())
            unlinked << linked.value(0).toInt();
        linked.finish();
        db.exec(QStringLiteral("UPDATE clients.CLIENTS SET NUM_CLI_LIE = NULL WHERE NUM_CLI_LIE = ? AND NUM_CLIENT <> ?"),
                {client, client});
        // The CLIENTS row goes last, after everything keyed on it, and only it gets the archive
        // stamps.
        m.carry(Clients, QStringLiteral("CLIENTS"), archiveOf(Clients), QStringLiteral("NUM_CLIENT = ?"), byClient,
                archiveFields(type));
        db.recordEvent(QStringLiteral("Clients"),
                       type == ArchiveType::Deleted ? s("Suppression du client") : s("Archivage du client"),
                       QStringLiteral("CLIENTS"), QString::number(client));
    };
    // Restores NUM_CLI_LIE to this client on each client that the source side unlinked.
    move.undoSourceSide = [&](store::ArchiveMove &) {
        for (int other : std::as_const(unlinked))
            db.exec(QStringLiteral("UPDATE clients.CLIENTS SET NUM_CLI_LIE = ? WHERE NUM_CLIENT = ?"), {client, other});
    };
    // Files last: they go back when the target side or its commit fails.
    move.targetSide = [&](store::ArchiveMove &) { letters.apply(); };
    move.finishWhenInterrupted = true;
    try {
        move.run();
    } catch (...) {
        // The letter files are put back whatever failed, then the original exception is rethrown.
        letters.undo();
        throw;
    }
}

bool isLiveClient(Database &db, int client) { return liveClientExists(db, client); }

bool isLivePolicy(Database &db, const QString &policy) { return policies::isPolicyNumberUsed(db, policy, false); }

QStringList archivedPoliciesOfClient(Database &db, int client)
{
    QStringList numbers;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT NUM_POLICE FROM archive_polices.POLICES WHERE NUM_CLIENT = ? ORDER BY NUM_POLICE"), {client});
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}

// Refuses before anything moves when the client is not archived, when its number is live and
// renumber is off, or when any of its archived policy numbers is live again. Returns the number
// the client gets back.
int DesarchiverClient(Database &db, int client, bool renumber)
{
    clients::requireClientsWrite();
    store::ArchiveMove::resumeInterrupted(db);
    if (!archivedClientExists(db, client))
        throw refusal(s("Le client %1 n'est pas dans les archives.").arg(client));
    if (liveClientExists(db, client) && !renumber)
        throw refusal(s("%1 : ce numéro de client existe déjà.").arg(client));
    const QStringList policies = archivedPoliciesOfClient(db, client);
    for (const QString &policy : policies)
        if (isLivePolicy(db, policy))
            throw refusal(s("Opération impossible : la police %1 du client %2 existe déjà dans le fichier.").arg(policy).arg(client));

    // The account comes from the archived row, or is computed from the client number when that
    // field is blank.
    const QString oldAccount = [&] {
        const QString a = db.scalar(QStringLiteral("SELECT NUM_COMPTE FROM archive_clients.CLIENTS WHERE NUM_CLIENT = ?"),
                                    {client})
                              .toString()
                              .trimmed();
        return a.isEmpty() ? clients::clientAccountNumber(client) : a;
    }();
    // The new number is taken first, as a question's answer would be: the counter it
    // consumes stays consumed should the move fail.
    const int number = renumber ? clients::NextClientNumber(db) : client;
    // A renumbered client gets the account computed from its new number; otherwise it keeps the
    // old account.
    const QString account = renumber ? clients::clientAccountNumber(number) : oldAccount;

    clients::ClientLetterFiles letters(archivedLettersFolder(db.dataRoot()), client, liveLettersFolder(db.dataRoot()), number,
                                       lettersMoveWording());
    letters.checkTargetsFree();

    const QStringList live{Clients, Famille, Banques, Polices, Compta, Animation};
    // configuration and sinistres are targets here because the target side may update sinistres;
    // evenements receives the event.
    store::ArchiveMove move(db, withArchives(live), live + QStringList{Configuration, Sinistres, Evenements});
    move.finishWhenInterrupted = false;
    move.sourceSide = [&](store::ArchiveMove &m) {
        // Rechecked inside the move, since the check above ran before it started.
        if (!archivedClientExists(db, client))
            throw refusal(s("Le client %1 n'est pas dans les archives.").arg(client));
        const QVariantList byClient{client};
        // The overrides stay empty without renumber, so rows come back under their archived
        // numbers. HOBBIES is renumbered through NUM_CLI, not NUM_CLIENT.
        QVariantMap newClient, newAccount, newBoth, newHobby;
        if (renumber) {
            newClient = {{QStringLiteral("NUM_CLIENT"), number}};
            newAccount = {{QStringLiteral("NUM_COMPTE"), account}};
            newBoth = {{QStringLiteral("NUM_CLIENT"), number}, {QStringLiteral("NUM_COMPTE"), account}};
            newHobby = {{QStringLiteral("NUM_CLI"), number}};
        }
        for (const char *table : ClientDetails)
            m.carry(archiveOf(Clients), QLatin1String(table), Clients, QStringLiteral("NUM_CLIENT = ?"), byClient, newClient);
        m.carry(archiveOf(Famille), QStringLiteral("HOBBIES"), Famille, QStringLiteral("NUM_CLI = ?"), byClient, newHobby);
        m.carry(archiveOf(Famille), QStringLiteral("FAMILLE"), Famille, QStringLiteral("NUM_CLIENT = ?"), byClient, newClient);
        m.carry(archiveOf(Banques), QStringLiteral("POLICES"), Banques,
                QStringLiteral("NUM_COMPTE IN (SELECT COMPTE FROM archive_banques.BANQUES WHERE NUM_CLIENT = ?)"), byClient);
        m.carry(archiveOf(Banques), QStringLiteral("BANQUES"), Banques, QStringLiteral("NUM_CLIENT = ?"), byClient, newClient);
        for (const char *table : FollowUp)
            m.carry(archiveOf(Animation), QLatin1String(table), Animation, QStringLiteral("NUM_CLIENT = ?"), byClient,
                    newClient);
        // Payments are found by the old account and take the new account, if any.
        m.carry(archiveOf(Compta), QStringLiteral("PAIEMENT"), Compta, QStringLiteral("NUM_COMPTE = ? COLLATE FR"),
                {oldAccount}, newAccount);
        m.carry(archiveOf(Compta), QStringLiteral("NCOMPTE"), Compta, QStringLiteral("NUM_CLIENT = ?"), byClient, newBoth);
        // Policies come back under their own numbers; the policy row takes the client and account
        // overrides, and the receipts take the account override.
        for (const QString &policy : policies)
            carryPolicy(m, QStringLiteral("archive"), {}, policy, newBoth, {}, newAccount);
        m.carry(archiveOf(Clients), QStringLiteral("CLIENTS"), Clients, QStringLiteral("NUM_CLIENT = ?"), byClient, newBoth);
    };
    move.targetSide = [&](store::ArchiveMove &) {
        // The row just put back is the only one with its number.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM clients.CLIENTS WHERE NUM_CLIENT = ?"), {number}).toInt() != 1)
            throw refusal(s("%1 : ce numéro de client existe déjà.").arg(number));
        if (renumber) {
            // A client that was linked to its own old number is relinked to its new one.
            db.exec(QStringLiteral("UPDATE clients.CLIENTS SET NUM_CLI_LIE = ? WHERE NUM_CLIENT = ? AND NUM_CLI_LIE = ?"),
                    {number, number, client});
            // What stayed live under the old number is this client's, unless a live
            // client holds that number now.
            if (!liveClientExists(db, client)) {
                // Entries still under the old account in these four live compta tables move to the
                // new account.
                for (const char *table : {"PAIEMENT", "ACOMPTES", "COMPTA", "COMPTAR"})
                    db.exec(QStringLiteral("UPDATE compta.\"%1\" SET NUM_COMPTE = ? WHERE NUM_COMPTE = ? COLLATE FR")
                                .arg(QLatin1String(table)),
                            {account, oldAccount});
                // The live NCOMPTE row is renamed only when no row already holds the new account.
                if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM compta.NCOMPTE WHERE NUM_COMPTE = ? COLLATE FR)"),
                               {account})
                         .toBool())
                    db.exec(QStringLiteral("UPDATE compta.NCOMPTE SET NUM_COMPTE = ?, NUM_CLIENT = ? WHERE NUM_COMPTE = ? COLLATE FR"),
                            {account, number, oldAccount});
                db.exec(QStringLiteral("UPDATE sinistres.SINISTRES SET NUM_CLIENT = ? WHERE NUM_CLIENT = ?"), {number, client});
                db.exec(QStringLiteral("UPDATE clients.PARRAIN SET NUM_PAR_CLI = ? WHERE NUM_PAR_CLI = ?"), {number, client});
            }
        }
        db.recordEvent(QStringLiteral("Clients"),
                       renumber ? s("Désarchivage du client %1 sous le numéro %2").arg(client).arg(number)
                                : s("Désarchivage du client"),
                       QStringLiteral("CLIENTS"), QString::number(number));
        // The letter files move last on the target side; a later failure still reaches
        // letters.undo through the catch below.
        letters.apply();
    };
    try {
        move.run();
    } catch (...) {
        letters.undo();
        throw;
    }
    return number;
}

// Refuses when the policy is not archived, when its client is not live, or when its number is live
// and renumber is off. With renumber, the new number is proposed before the move. Returns the
// number used.
QString DesarchiverPolice(Database &db, const QString &policy, bool renumber)
{
    policies::requirePoliciesWrite();
    store::ArchiveMove::resumeInterrupted(db);
    QSqlQuery p = db.exec(QStringLiteral("SELECT NUM_POLICE, NUM_CLIENT FROM archive_polices.POLICES"
                                         " WHERE NUM_POLICE = ? COLLATE FR"),
                          {policy});
    if (!p.next())
        throw refusal(s("La police %1 n'est pas dans les archives.").arg(policy));
    const QString oldNumber = p.value(0).toString();
    const int client = p.value(1).toInt();
    p.finish();
    if (!liveClientExists(db, client))
        throw refusal(s("Opération impossible : le client %1 de la police %2 n'est pas dans le fichier. Désarchivez "
                        "d'abord le client.")
                          .arg(client)
                          .arg(oldNumber));
    if (isLivePolicy(db, oldNumber) && !renumber)
        throw refusal(s("%1 : ce numéro de police existe déjà.").arg(oldNumber));
    const QString number = renumber ? policies::proposePolicyNumber(db) : oldNumber;

    store::ArchiveMove move(db, withArchives({Polices, Compta}), {Polices, Compta, Banques, Sinistres, Clients, Evenements});
    move.finishWhenInterrupted = false;
    move.sourceSide = [&](store::ArchiveMove &m) {
        // The account is the client's as it is now (it may have been renumbered since).
        const QString account = liveAccountOf(db, client);
        QVariantMap detail, receipt, row;
        // The receipts and the policy row take the client's current account; the details keep
        // theirs.
        receipt.insert(QStringLiteral("NUM_COMPTE"), account);
        row.insert(QStringLiteral("NUM_COMPTE"), account);
        if (renumber) {
            detail.insert(QStringLiteral("NUM_POLICE"), number);
            receipt.insert(QStringLiteral("NUM_POLICE"), number);
            row.insert(QStringLiteral("NUM_POLICE"), number);
        }
        // The POLICES row is carried first and must be exactly one row; any other count refuses
        // the move.
        if (m.carry(archiveOf(Polices), QStringLiteral("POLICES"), Polices, QStringLiteral("NUM_POLICE = ? COLLATE FR"),
                    {oldNumber}, row)
            != 1)
            throw refusal(s("La police %1 n'est pas dans les archives.").arg(oldNumber));
        const QString byPolicy = QStringLiteral("NUM_POLICE = ? COLLATE FR");
        for (const char *table : PolicyDetails)
            m.carry(archiveOf(Polices), QLatin1String(table), Polices, byPolicy, {oldNumber}, detail);
        for (const char *table : Receipts)
            m.carry(archiveOf(Compta), QLatin1String(table), Compta, byPolicy, {oldNumber}, receipt);
    };
    move.targetSide = [&](store::ArchiveMove &) {
        // Both the number's uniqueness and the client's presence are checked again, after the rows
        // have arrived.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM polices.POLICES WHERE NUM_POLICE = ? COLLATE FR"), {number}).toInt()
            != 1)
            throw refusal(s("%1 : ce numéro de police existe déjà.").arg(number));
        if (!liveClientExists(db, client))
            throw refusal(s("Opération impossible : le client %1 de la police %2 n'est pas dans le fichier.").arg(client).arg(oldNumber));
        // When the old number is free in the live files, live rows in these four tables that still
        // use it follow the policy to its new number.
        if (renumber && !isLivePolicy(db, oldNumber)) {
            for (const char *table : {"compta.PAIEMENT", "compta.ACOMPTES", "banques.POLICES", "sinistres.SINISTRES"}) {
                const QString qualifiedName = QLatin1String(table);
                // Splits "compta.PAIEMENT" into the alias "compta" and the table "PAIEMENT" so the
                // table name can be quoted.
                db.exec(QStringLiteral("UPDATE %1.\"%2\" SET NUM_POLICE = ? WHERE NUM_POLICE = ? COLLATE FR")
                            .arg(qualifiedName.section(QLatin1Char('.'), 0, 0), qualifiedName.section(QLatin1Char('.'), 1)),
                        {number, oldNumber});
            }
        }
        db.recordEvent(QStringLiteral("Polices"), s("Désarchivage de la police %1").arg(oldNumber), QStringLiteral("POLICES"),
                       number);
    };
    move.run();
    return number;
}

namespace {

// Inside the caller's transaction over archive_polices, archive_compta and evenements.
void eraseArchivedPolicy(Database &db, const QString &policy)
{
    // A policy missing from the archive refuses, which rolls back the caller's whole transaction.
    if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM archive_polices.POLICES WHERE NUM_POLICE = ? COLLATE FR)"),
                   {policy})
             .toBool())
        throw refusal(s("La police %1 n'est pas dans les archives.").arg(policy));
    for (const char *table : PolicyDetails)
        db.exec(QStringLiteral("DELETE FROM archive_polices.\"%1\" WHERE NUM_POLICE = ? COLLATE FR").arg(QLatin1String(table)),
                {policy});
    // Its archived receipts go with it: left behind, they would be taken for those of
    // another policy given the number later.
    for (const char *table : Receipts)
        db.exec(QStringLiteral("DELETE FROM archive_compta.\"%1\" WHERE NUM_POLICE = ? COLLATE FR").arg(QLatin1String(table)),
                {policy});
    // The POLICES row goes after its details and receipts.
    db.exec(QStringLiteral("DELETE FROM archive_polices.POLICES WHERE NUM_POLICE = ? COLLATE FR"), {policy});
    db.recordEvent(QStringLiteral("Polices"), s("Suppression définitive de la police archivée"), QStringLiteral("POLICES"),
                   policy);
}

}  // namespace

void SupprimerPoliceArchive(Database &db, const QString &policy)
{
    policies::requirePoliciesWrite();
    store::ArchiveMove::resumeInterrupted(db);
    // The transaction covers both archive aliases and evenements; nothing is written unless commit
    // is reached.
    store::Transaction tx(db, withArchives({Polices, Compta}) + QStringList{Evenements});
    eraseArchivedPolicy(db, policy);
    tx.commit();
}

void SupprimerClientArchive(Database &db, int client)
{
    clients::requireClientsWrite();
    // Both write rights are required because the client's archived policies are erased as well.
    policies::requirePoliciesWrite();
    store::ArchiveMove::resumeInterrupted(db);
    const QStringList live{Clients, Famille, Banques, Polices, Compta, Animation};
    {
        // Live compta is included because the check below reads live PAIEMENT.
        store::Transaction tx(db, withArchives(live) + QStringList{Compta, Evenements});
        if (!archivedClientExists(db, client))
            throw refusal(s("Le client %1 n'est pas dans les archives.").arg(client));
        const QString account = [&] {
            const QString a = db.scalar(QStringLiteral("SELECT NUM_COMPTE FROM archive_clients.CLIENTS WHERE NUM_CLIENT = ?"),
                                        {client})
                                  .toString()
                                  .trimmed();
            return a.isEmpty() ? clients::clientAccountNumber(client) : a;
        }();
        // While live lines use its account, the archived client keeps its number taken:
        // a new client given the number would inherit them.
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM compta.PAIEMENT WHERE NUM_COMPTE = ? COLLATE FR)"),
                      {account})
                .toBool())
            throw refusal(s("Opération impossible : le compte %1 du client %2 a encore des écritures en comptabilité ; le "
                            "client reste dans les archives tant qu'elles y sont.")
                              .arg(account)
                              .arg(client));
        // The policy list is read before any client row is deleted.
        const QStringList policies = archivedPoliciesOfClient(db, client);
        for (const char *table : ClientDetails)
            db.exec(QStringLiteral("DELETE FROM archive_clients.\"%1\" WHERE NUM_CLIENT = ?").arg(QLatin1String(table)), {client});
        db.exec(QStringLiteral("DELETE FROM archive_famille.HOBBIES WHERE NUM_CLI = ?"), {client});
        db.exec(QStringLiteral("DELETE FROM archive_famille.FAMILLE WHERE NUM_CLIENT = ?"), {client});
        db.exec(QStringLiteral("DELETE FROM archive_banques.POLICES WHERE NUM_COMPTE IN"
                               " (SELECT COMPTE FROM archive_banques.BANQUES WHERE NUM_CLIENT = ?)"),
                {client});
        db.exec(QStringLiteral("DELETE FROM archive_banques.BANQUES WHERE NUM_CLIENT = ?"), {client});
        for (const char *table : FollowUp)
            db.exec(QStringLiteral("DELETE FROM archive_animation.\"%1\" WHERE NUM_CLIENT = ?").arg(QLatin1String(table)),
                    {client});
        // Archived payments are found by the account, not by the client number.
        db.exec(QStringLiteral("DELETE FROM archive_compta.PAIEMENT WHERE NUM_COMPTE = ? COLLATE FR"), {account});
        db.exec(QStringLiteral("DELETE FROM archive_compta.NCOMPTE WHERE NUM_CLIENT = ?"), {client});
        // Exactly this client's policies and their receipts, nothing found by account alone.
        for (const QString &policy : policies)
            eraseArchivedPolicy(db, policy);
        db.exec(QStringLiteral("DELETE FROM archive_clients.CLIENTS WHERE NUM_CLIENT = ?"), {client});
        db.recordEvent(QStringLiteral("Clients"), s("Suppression définitive du client archivé"), QStringLiteral("CLIENTS"),
                       QString::number(client));
        // Only after the commit are the letter files removed, outside the transaction.
        tx.commit();
    }
    // The archived letter files last: the rows are gone for good, so are they.
    const QDir letters(archivedLettersFolder(db.dataRoot()));
    // Matches the client number, an underscore, a date-shaped digit group (4-2-2), an underscore
    // and any name. The anchor keeps client 4 from matching files of client 42, since the "4" must
    // be followed by "_".
    const QRegularExpression pattern(QStringLiteral("^%1_(\\d{4}-\\d{2}-\\d{2})_(.+)$").arg(client));
    for (const QFileInfo &fi : letters.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (pattern.match(fi.fileName()).hasMatch())
            QFile::remove(fi.filePath());
}

}  // namespace archives
