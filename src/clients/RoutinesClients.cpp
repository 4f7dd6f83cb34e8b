/*
 * Implements client numbering, creation, renumbering and renaming on top of store::Database. Each
 * writing routine checks access, opens a store::Transaction naming the databases it touches, and
 * runs its existence and uniqueness checks inside it. It then writes through bound SQL and records
 * an event before the commit. Number lookups query both the live and the archive CLIENTS tables,
 * so a number an archived client holds is not handed out again by these routines. Field widths and
 * storage forms come from the store catalogue, so stored values take the form the schema declares.
 */
#include "clients/RoutinesClients.h"

#include "clients/ClientLetterFiles.h"
#include "firm/Session.h"
#include "store/Catalogue.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/FrenchText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace clients {

namespace {

using store::Database;
using store::refusal;

// Converts `value` to the form the catalogue declares for the field, such as a bool or a QDateTime
// for a column. The database, table and field must exist in the catalogue, because the result of
// each lookup is used without a check.
QVariant stored(const char *database, const char *table, const char *field, const QVariant &value)
{
    const store::TableDef *def = store::Catalogue::instance().table(QLatin1String(database), QLatin1String(table));
    return Database::toStorage(*def->field(QLatin1String(field)), value);
}

// The declared width of a catalogue field, with the same precondition as stored().
int fieldWidth(const char *database, const char *table, const char *field)
{
    const store::TableDef *def = store::Catalogue::instance().table(QLatin1String(database), QLatin1String(table));
    return def->field(QLatin1String(field))->width;
}

void requireNumberInRange(int number)
{
    // For example, 0 or 100000 is refused, and the message gives the allowed range.
    if (number < MinClientNumber || number > MaxClientNumber)
        throw refusal(QStringLiteral("Le numéro de client doit être compris entre %1 et %2.")
                          .arg(MinClientNumber)
                          .arg(MaxClientNumber));
}

// Names are stored trimmed and in upper case. A name made only of spaces becomes empty, and
// callers refuse an empty NOM.
QString cleanName(const QString &name) { return name.trimmed().toUpper(); }

void requireFits(const QString &value, const char *field, const QString &label)
{
    // Widths are always read from CLIENTS. A width of 0 or less skips the check. The label starts
    // the message, as in "Le nom « … » est trop long".
    const int width = fieldWidth("clients", "CLIENTS", field);
    if (width > 0 && value.size() > width)
        throw refusal(QStringLiteral("%1 « %2 » est trop long : %3 caractères au plus.").arg(label, value).arg(width));
}

// The account number stored on the client row, or the one its number gives when the row
// has none.
QString accountOf(Database &db, int clientNumber, bool *found)
{
    // `found` tells whether the client row exists. A missing row and a blank NUM_COMPTE both give
    // the derived account, so callers must test `found` to tell them apart. A NUM_COMPTE of spaces
    // counts as blank.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_COMPTE FROM clients.CLIENTS WHERE NUM_CLIENT = ?"), {clientNumber});
    *found = q.next();
    const QString account = *found ? q.value(0).toString().trimmed() : QString();
    return account.isEmpty() ? clientAccountNumber(clientNumber) : account;
}

}  // namespace

// Client 7 gives "41100007". The number is not checked against the range here.
QString clientAccountNumber(int clientNumber) { return QString::number(41100000LL + clientNumber); }

void requireClientsWrite()
{
    // Callers invoke this before opening any transaction, so a refused user causes no write.
    if (!firm::session().currentUser.canWriteClients())
        throw refusal(QStringLiteral("Vos droits d'accès au fichier clients ne permettent pas cette opération."));
}

bool IsClientNumberUsed(Database &db, int number, bool includeArchive)
{
    // The live table is checked first. The archive is queried only when the live table has no such
    // number and includeArchive is set.
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM clients.CLIENTS WHERE NUM_CLIENT = ?)"), {number}).toBool())
        return true;
    return includeArchive
           && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM archive_clients.CLIENTS WHERE NUM_CLIENT = ?)"),
                        {number})
                  .toBool();
}

int firstFreeClientNumber(Database &db, int from)
{
    // A `from` below MinClientNumber is raised to it, and one above MaxClientNumber gives -1
    // without a query. Example: from = 5 with live clients 5, 6 and 8 gives candidates 5, 6, 7 and
    // 9. Numbers 5 and 6 are taken, so 7 is returned.
    from = std::max(from, MinClientNumber);
    if (from > MaxClientNumber)
        return -1;
    // The first free number is `from` itself or follows a used one: every candidate is
    // checked through the NUM_CLIENT indexes of both tables.
    const QVariant found = db.scalar(
        QStringLiteral("SELECT MIN(candidate) FROM ("
                       " SELECT CAST(? AS INTEGER) AS candidate"
                       " UNION ALL SELECT NUM_CLIENT + 1 FROM clients.CLIENTS WHERE NUM_CLIENT >= ?"
                       " UNION ALL SELECT NUM_CLIENT + 1 FROM archive_clients.CLIENTS WHERE NUM_CLIENT >= ?) AS c"
                       " WHERE candidate <= ?"
                       " AND NOT EXISTS (SELECT 1 FROM clients.CLIENTS l WHERE l.NUM_CLIENT = candidate)"
                       " AND NOT EXISTS (SELECT 1 FROM archive_clients.CLIENTS a WHERE a.NUM_CLIENT = candidate)"),
        {from, from, from, MaxClientNumber});
    // MIN over no candidate is NULL, which means every number from `from` up to MaxClientNumber is
    // taken.
    return found.isNull() ? -1 : found.toInt();
}

bool isFirstFreeNumbering(Database &db)
{
    // Any non-zero value is the first-free mode. A NULL value or a missing configuration row reads
    // as 0, which is the auto-increment mode.
    return db.scalar(QStringLiteral("SELECT ATTRIB_1ER_NUM_CLIENT_LIB FROM configuration.Configuration LIMIT 1")).toInt()
           != 0;
}

void setFirstFreeNumbering(Database &db, bool firstFree)
{
    // Only administrators pass. The transaction spans configuration and the event journal, so the
    // mode and its event are committed together.
    if (!firm::session().currentUser.administrator)
        throw refusal(QStringLiteral("Le mode d'attribution des numéros de clients est réservé aux administrateurs."));
    store::Transaction tx(db, {QStringLiteral("configuration"), QStringLiteral("evenements")});
    // The UPDATE has no WHERE, so every configuration row gets the value. Zero rows updated means
    // there is no configuration, and the change is refused.
    if (db.execCount(QStringLiteral("UPDATE configuration.Configuration SET ATTRIB_1ER_NUM_CLIENT_LIB = ?"),
                     {stored("configuration", "Configuration", "ATTRIB_1ER_NUM_CLIENT_LIB", firstFree)})
        == 0)
        throw refusal(QStringLiteral("La configuration du cabinet est introuvable."));
    db.recordEvent(QStringLiteral("Clients"),
                   firstFree ? QStringLiteral("Attribution des n° de clients : 1er n° libre")
                             : QStringLiteral("Attribution des n° de clients : n° auto incrémenté"),
                   QStringLiteral("Configuration"));
    tx.commit();
}

int NextClientNumber(Database &db)
{
    requireClientsWrite();
    // archive_clients is part of the transaction because firstFreeClientNumber reads it.
    // MAX_NUM_CLIENT is read and then rewritten inside the same transaction.
    store::Transaction tx(db, {QStringLiteral("configuration"), QStringLiteral("clients"),
                               QStringLiteral("archive_clients")});
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT MAX_NUM_CLIENT, ATTRIB_1ER_NUM_CLIENT_LIB FROM configuration.Configuration LIMIT 1"));
    if (!q.next())
        throw refusal(QStringLiteral("La configuration du cabinet est introuvable."));
    // A NULL or negative MAX_NUM_CLIENT counts as 0, so the auto mode starts at 1.
    const int max = std::max(0, q.value(0).toInt());
    const bool firstFree = q.value(1).toInt() != 0;
    // The result set is released before the following statements run on the same database.
    q.finish();

    // Example in auto mode: with MAX_NUM_CLIENT 10, client 11 live and 12 free, the result is 12
    // and MAX_NUM_CLIENT becomes 12. In first-free mode the search starts at 1 and MAX_NUM_CLIENT
    // is left untouched.
    const int number = firstFreeClientNumber(db, firstFree ? MinClientNumber : max + 1);
    if (number < 0)
        throw refusal(QStringLiteral("Plus aucun numéro de client n'est libre jusqu'à %1.").arg(MaxClientNumber));
    if (!firstFree)
        db.exec(QStringLiteral("UPDATE configuration.Configuration SET MAX_NUM_CLIENT = ?"), {number});
    tx.commit();
    return number;
}

int proposedClientNumber(Database &db)
{
    // MAX over an empty table is NULL, and toInt turns it into 0, so an empty file proposes 1.
    // Nothing is reserved: if the number is taken before CreateClient runs, CreateClient refuses
    // it.
    const int highest = db.scalar(QStringLiteral("SELECT MAX(n) FROM ("
                                                 " SELECT MAX(NUM_CLIENT) AS n FROM clients.CLIENTS"
                                                 " UNION ALL SELECT MAX(NUM_CLIENT) FROM archive_clients.CLIENTS) AS m"))
                            .toInt();
    const int next = std::max(highest, 0) + 1;
    // Example: a highest number of 99999 gives 100000, which is out of range, so the first free
    // gap is proposed instead.
    return next <= MaxClientNumber ? next : firstFreeClientNumber(db);
}

QString soundexCode(QStringView name)
{
    // Digit class of a..z; '0' for the vowels and Y, which separate; 'h' for H and W,
    // which do not.
    static constexpr char classes[] = "01230120022455012623010202";
    static_assert(sizeof(classes) == 27);
    // Folding comes before the letter test, so accented letters are coded as their base letters.
    // Only the characters a to z of the folded text are coded.
    const QString folded = store::foldForCompare(name);
    QString code;
    char previous = 0;
    for (const QChar ch : folded) {
        const char16_t c = ch.unicode();
        if (c < u'a' || c > u'z')
            continue;
        const char digit = (c == u'h' || c == u'w') ? 'h' : classes[c - u'a'];
        // The first letter is kept as a capital and its own class becomes `previous`. A following
        // consonant of the same class is therefore not written.
        if (code.isEmpty()) {
            code += QChar(char16_t(c - u'a' + u'A'));
            previous = digit;
            continue;
        }
        // H and W leave `previous` unchanged, so consonants of one class on both sides of them
        // count as a repeat.
        if (digit == 'h')
            continue;
        // A vowel or Y writes nothing but sets `previous` to '0', so the same class after it is
        // written again.
        if (digit != '0' && digit != previous) {
            code += QLatin1Char(digit);
            // Coding stops at four characters: the letter and three digits.
            if (code.size() == 4)
                break;
        }
        previous = digit;
    }
    // Short codes are padded, so a name whose only letter is O gives "O000". A name with no letter
    // a to z keeps an empty code.
    if (!code.isEmpty())
        while (code.size() < 4)
            code += QLatin1Char('0');
    return code;
}

QList<SimilarClient> similarClients(Database &db, const QString &name)
{
    const QString code = soundexCode(name);
    // Without a code there is no first letter for the query to range on.
    if (code.isEmpty())
        return {};
    // A code begins with the first letter of the folded name: only names whose folded
    // form begins with that letter, or with no letter a-z at all (" DUPONT", "'T HOOFT"),
    // can share it. The ranges run on the name index; the codes are compared here.
    const QChar first = code.at(0).toLower();
    // The bound values are the letter, the next code point, "a" and "{", all compared under the FR
    // collation. For 'd' this selects names in [d, e), names below a, and names from { on.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_CLIENT, NOM, PRENOM, ADRESSE1, VILLE FROM clients.CLIENTS"
                                         " WHERE (NOM >= ? COLLATE FR AND NOM < ? COLLATE FR)"
                                         " OR NOM < ? COLLATE FR OR NOM >= ? COLLATE FR"
                                         " ORDER BY NOM COLLATE FR, NUM_CLIENT"),
                          {QString(first), QString(QChar(char16_t(first.unicode() + 1))), QStringLiteral("a"),
                           QStringLiteral("{")});
    QList<SimilarClient> result;
    while (q.next()) {
        const QString nom = q.value(1).toString();
        // The range query is only a filter. Each row's code is recomputed here, so rows from the
        // non-letter ranges that carry another code are dropped.
        if (soundexCode(nom) != code)
            continue;
        result.push_back({q.value(0).toInt(), nom, q.value(2).toString(), q.value(3).toString(), q.value(4).toString()});
    }
    return result;
}

int CreateClient(Database &db, const QString &name, int number)
{
    // Access, the cleaned name, its width and the number range are all checked before the
    // transaction opens.
    requireClientsWrite();
    const QString nom = cleanName(name);
    if (nom.isEmpty())
        throw refusal(QStringLiteral("Le nom du client ne peut être vide."));
    requireFits(nom, "NOM", QStringLiteral("Le nom"));
    requireNumberInRange(number);

    const QString account = clientAccountNumber(number);
    const QString user = firm::session().currentUser.userName;
    const QDateTime now = QDateTime::currentDateTime();

    store::Transaction tx(db, {QStringLiteral("clients"), QStringLiteral("archive_clients"), QStringLiteral("compta"),
                               QStringLiteral("evenements")});
    // The uniqueness check runs inside the transaction that covers both client tables, so the
    // check and the insert see the same rows.
    if (IsClientNumberUsed(db, number, true))
        throw refusal(QStringLiteral("Numéro de client déjà utilisé !"));

    // The new client is its own file (NUM_DOSSIER) and its own link (NUM_CLI_LIE). It is entered
    // and followed by the current user and gets the account derived from its number. DATE_ENTREE
    // stores the date only, DATE_MODIF the full timestamp.
    db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, SAISI_PAR, SUIVI_PAR, DATE_ENTREE, DATE_MODIF,"
                           " SELECTION, NUM_DOSSIER, NUM_CLI_LIE, NUM_COMPTE, PAYS)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {number, nom, user, user, stored("clients", "CLIENTS", "DATE_ENTREE", now.date()),
             stored("clients", "CLIENTS", "DATE_MODIF", now), stored("clients", "CLIENTS", "SELECTION", false), number,
             number, account, QStringLiteral("FR")});
    db.recordEvent(QStringLiteral("Clients"), QStringLiteral("Insertion client"), QStringLiteral("CLIENTS"),
                   QString::number(number));

    // An NCOMPTE row already holding the account, compared under the FR collation, keeps its
    // labels and balances. Only a missing row is inserted, with zero debit, credit and balance and
    // the name as LIB1.
    if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM compta.NCOMPTE WHERE NUM_COMPTE = ? COLLATE FR)"),
                   {account})
             .toBool()) {
        db.exec(QStringLiteral("INSERT INTO compta.NCOMPTE (NUM_COMPTE, NUM_CLIENT, LIB1, LIB2, DEBIT, CREDIT, SOLDE)"
                               " VALUES (?, ?, ?, ?, 0, 0, 0)"),
                {account, number, nom, QStringLiteral("")});
        db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Insertion Ncompte"), QStringLiteral("NCOMPTE"), account);
    }
    tx.commit();
    return number;
}

void RenumberClient(Database &db, int oldNumber, int newNumber)
{
    requireClientsWrite();
    // Access and range are checked first. Renumbering to the same number returns without a
    // transaction and without checking that the client exists.
    requireNumberInRange(newNumber);
    if (newNumber == oldNumber)
        return;

    // Nine databases and the event journal: within the ten a connection attaches at once.
    store::Transaction tx(db, {QStringLiteral("clients"), QStringLiteral("archive_clients"), QStringLiteral("famille"),
                               QStringLiteral("banques"), QStringLiteral("polices"), QStringLiteral("compta"),
                               QStringLiteral("sinistres"), QStringLiteral("animation"),
                               QStringLiteral("configuration"), QStringLiteral("evenements")});
    bool found = false;
    // The account is the one on the client row, or the one derived from the old number when the
    // row has none. The account tables are then moved from that account.
    const QString oldAccount = accountOf(db, oldNumber, &found);
    if (!found)
        throw refusal(QStringLiteral("Le client %1 n'existe pas.").arg(oldNumber));
    if (IsClientNumberUsed(db, newNumber, true))
        throw refusal(QStringLiteral("Numéro déjà utilisé !"));

    const QString newAccount = clientAccountNumber(newNumber);
    // When both accounts are equal ignoring case, the accounting tables are not checked for rows
    // on the new account. This happens, for example, when the row's NUM_COMPTE already holds the
    // new number's account.
    if (newAccount.compare(oldAccount, Qt::CaseInsensitive) != 0) {
        // Lines already on the new account would become this client's.
        static const char *const accountTables[] = {"NCOMPTE", "COMPTA", "COMPTAR", "PAIEMENT", "ACOMPTES"};
        for (const char *table : accountTables)
            if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM compta.\"%1\" WHERE NUM_COMPTE = ? COLLATE FR)")
                              .arg(QLatin1String(table)),
                          {newAccount})
                    .toBool())
                throw refusal(QStringLiteral("Le compte %1 est déjà utilisé en comptabilité : le numéro du client "
                                             "n'a pas été modifié.")
                                  .arg(newAccount));
    }

    const QString folder = store::DataRoot::resolve(db.dataRoot(), QStringLiteral("courriers"));
    ClientLetterFiles letters(folder, oldNumber, folder, newNumber,
                              {QStringLiteral("renommé"), QStringLiteral("Le numéro du client n'a pas été modifié.")});
    // Letter-file conflicts are checked before any write, so a refusal here leaves both the
    // database and the files unchanged.
    letters.checkTargetsFree();

    // The account number, wherever the client's money is.
    static const char *const byAccount[] = {"compta.PAIEMENT", "compta.COMPTA",   "compta.COMPTAR",
                                            "compta.ACOMPTES", "compta.NCOMPTE", "polices.POLICES"};
    // Account numbers are moved before client numbers. NCOMPTE and POLICES carry both, so they
    // appear in both lists.
    for (const char *table : byAccount)
        db.exec(QStringLiteral("UPDATE %1 SET NUM_COMPTE = ? WHERE NUM_COMPTE = ? COLLATE FR").arg(QLatin1String(table)),
                {newAccount, oldAccount});

    // The client number, wherever a row hangs on the client.
    static const char *const byClient[] = {"compta.NCOMPTE",       "polices.POLICES",      "clients.PERMIS",
                                           "clients.CONTACT",      "clients.DISPONIBILITES", "clients.RELATIONS",
                                           "clients.PARRAIN",      "famille.FAMILLE",      "banques.BANQUES",
                                           "sinistres.SINISTRES",  "animation.contacts",   "animation.courriers",
                                           "animation.actions"};
    for (const char *table : byClient) {
        const QString qualified = QLatin1String(table);
        const QString name = qualified.section(QLatin1Char('.'), 1);
        // Each entry is split into database and table, and the table name is quoted. For example,
        // animation.contacts becomes animation."contacts".
        db.exec(QStringLiteral("UPDATE %1.\"%2\" SET NUM_CLIENT = ? WHERE NUM_CLIENT = ?")
                    .arg(qualified.section(QLatin1Char('.'), 0, 0), name),
                {newNumber, oldNumber});
    }
    db.exec(QStringLiteral("UPDATE famille.HOBBIES SET NUM_CLI = ? WHERE NUM_CLI = ?"), {newNumber, oldNumber});
    db.exec(QStringLiteral("UPDATE clients.PARRAIN SET NUM_PAR_CLI = ? WHERE NUM_PAR_CLI = ?"), {newNumber, oldNumber});
    // This runs while the client row still has the old number, so the client's own NUM_CLI_LIE
    // also moves when it points to itself, as CreateClient sets it.
    db.exec(QStringLiteral("UPDATE clients.CLIENTS SET NUM_CLI_LIE = ? WHERE NUM_CLI_LIE = ?"), {newNumber, oldNumber});
    // The maximum is only raised, and only when it is NULL or lower. A higher MAX_NUM_CLIENT stays
    // as it is.
    db.exec(QStringLiteral("UPDATE configuration.Configuration SET MAX_NUM_CLIENT = ?"
                           " WHERE MAX_NUM_CLIENT IS NULL OR MAX_NUM_CLIENT < ?"),
            {newNumber, newNumber});
    // The client row is renumbered last, together with its new account and DATE_MODIF.
    db.exec(QStringLiteral("UPDATE clients.CLIENTS SET NUM_CLIENT = ?, NUM_COMPTE = ?, DATE_MODIF = ? WHERE NUM_CLIENT = ?"),
            {newNumber, newAccount, stored("clients", "CLIENTS", "DATE_MODIF", QDateTime::currentDateTime()),
             oldNumber});
    db.recordEvent(QStringLiteral("Clients"),
                   QStringLiteral("Modification du numéro de client : %1 devient %2").arg(oldNumber).arg(newNumber),
                   QStringLiteral("CLIENTS"), QString::number(newNumber));

    // Files last: they are put back when they or the commit fail.
    letters.apply();
    try {
        tx.commit();
    } catch (...) {
        letters.undo();
        throw;
    }
}

void renameClient(Database &db, int number, const ClientNames &names)
{
    requireClientsWrite();
    // Each Change ties a CLIENTS column to its NCOMPTE label, or to none, and to the optional
    // value inside `names`. POLICES gets the same column names as CLIENTS.
    struct Change {
        const char *clientField;
        const char *accountField;   // in NCOMPTE, or nullptr
        const std::optional<QString> *value;
        const char *label;
    };
    const Change changes[] = {{"NOM", "LIB1", &names.nom, "Le nom"},
                              {"PRENOM", "LIB2", &names.prenom, "Le prénom"},
                              {"NOM2", nullptr, &names.nom2, "Le nom de la seconde personne"},
                              {"PRENOM2", nullptr, &names.prenom2, "Le prénom de la seconde personne"}};
    // Only NOM is required. An empty PRENOM, NOM2 or PRENOM2 is stored as empty text.
    if (names.nom && cleanName(*names.nom).isEmpty())
        throw refusal(QStringLiteral("Le nom du client ne peut être vide."));
    QStringList clientSets, policySets, accountSets;
    QVariantList clientValues, policyValues, accountValues;
    for (const Change &change : changes) {
        if (!change.value->has_value())
            continue;
        const QString value = cleanName(**change.value);
        // Widths are checked against CLIENTS only, although the same text is also written to
        // POLICES.
        requireFits(value, change.clientField, QString::fromUtf8(change.label));
        const QString set = QStringLiteral("%1 = ?").arg(QLatin1String(change.clientField));
        clientSets << set;
        clientValues << value;
        policySets << set;
        policyValues << value;
        if (change.accountField) {
            accountSets << QStringLiteral("%1 = ?").arg(QLatin1String(change.accountField));
            accountValues << value;
        }
    }
    // With no name given, nothing runs: no transaction is opened and the client's existence is not
    // checked.
    if (clientSets.isEmpty())
        return;

    store::Transaction tx(db, {QStringLiteral("clients"), QStringLiteral("compta"), QStringLiteral("polices"),
                               QStringLiteral("evenements")});
    bool found = false;
    const QString account = accountOf(db, number, &found);
    if (!found)
        throw refusal(QStringLiteral("Le client %1 n'existe pas.").arg(number));
    // SET clauses and values are built in the same order. DATE_MODIF and the number are appended
    // last to match the trailing placeholders.
    db.exec(QStringLiteral("UPDATE clients.CLIENTS SET %1, DATE_MODIF = ? WHERE NUM_CLIENT = ?")
                .arg(clientSets.join(QStringLiteral(", "))),
            clientValues + QVariantList{stored("clients", "CLIENTS", "DATE_MODIF", QDateTime::currentDateTime()), number});
    // LIB1 and LIB2 change on the account accountOf gives. When the row's NUM_COMPTE is blank,
    // that is the account derived from the number.
    if (!accountSets.isEmpty())
        db.exec(QStringLiteral("UPDATE compta.NCOMPTE SET %1 WHERE NUM_COMPTE = ? COLLATE FR")
                    .arg(accountSets.join(QStringLiteral(", "))),
                accountValues + QVariantList{account});
    // Every policy of the client gets the given names.
    db.exec(QStringLiteral("UPDATE polices.POLICES SET %1 WHERE NUM_CLIENT = ?").arg(policySets.join(QStringLiteral(", "))),
            policyValues + QVariantList{number});
    db.recordEvent(QStringLiteral("Clients"), QStringLiteral("Modification du nom du client"), QStringLiteral("CLIENTS"),
                   QString::number(number));
    tx.commit();
}

void removeClientLinks(Database &db, int departingNumber)
{
    store::Transaction tx(db, {QStringLiteral("clients")});
    // This reads the departing client's own NUM_CLI_LIE. A missing row or a NULL link changes
    // nothing. Otherwise every client linked to the departing number loses its link, including the
    // departing row when it is linked to itself.
    const QVariant link =
        db.scalar(QStringLiteral("SELECT NUM_CLI_LIE FROM clients.CLIENTS WHERE NUM_CLIENT = ?"), {departingNumber});
    if (!link.isNull())
        db.exec(QStringLiteral("UPDATE clients.CLIENTS SET NUM_CLI_LIE = NULL WHERE NUM_CLI_LIE = ?"), {departingNumber});
    tx.commit();
}

}  // namespace clients
