/*
 * Writes the client follow-up rows in the animation schema: contacts, actions and letters. Each
 * writer checks clients write access, then opens a transaction over the schemas it touches. It
 * checks that the client or row exists, writes, records a "Clients" event keyed by table and NUM,
 * and commits last. A refusal thrown before commit leaves the transaction uncommitted, so nothing
 * is kept. Deleting a letter also removes its file, as the step just before commit.
 */
#include "clients/ClientFollowUp.h"

#include "clients/RoutinesClients.h"
#include "firm/Session.h"
#include "letters/LetterError.h"
#include "letters/Letters.h"
#include "store/Catalogue.h"
#include "store/DataRoot.h"
#include "store/Database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace clients {

namespace {

using store::Database;
using store::refusal;

// Converts the value to the storage form of the catalogue field animation.<table>.<field>, so
// today's date is written the way the DATE column expects.
QVariant stored(const QString &table, const char *field, const QVariant &value)
{
    const store::TableDef *def = store::Catalogue::instance().table(QStringLiteral("animation"), table);
    return Database::toStorage(*def->field(QLatin1String(field)), value);
}

// One statement reads the highest number and inserts the row; the transaction's write
// lock on the database keeps another workstation from reading the same highest number
// before this row is committed.
int addNumberedRow(Database &db, const QString &table, int clientNumber, const QString &eventText)
{
    requireClientsWrite();
    // The clients schema is included because the existence check reads CLIENTS, and evenements
    // because recordEvent writes there.
    store::Transaction tx(db, {QStringLiteral("animation"), QStringLiteral("clients"), QStringLiteral("evenements")});
    if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM clients.CLIENTS WHERE NUM_CLIENT = ?)"), {clientNumber})
             .toBool())
        throw refusal(QStringLiteral("Le client %1 n'existe pas.").arg(clientNumber));
    // Numbering runs across the whole table. For example, a highest NUM of 17 gives 18, and an
    // empty table gives 0 + 1 = 1.
    const int number =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(NUM), 0) + 1 FROM animation.%1").arg(table)).toInt();
    db.exec(QStringLiteral("INSERT INTO animation.%1 (NUM, NUM_CLIENT, DATE, SUIVI_PAR) VALUES (?, ?, ?, ?)").arg(table),
            {number, clientNumber, stored(table, "DATE", QDate::currentDate()),
             firm::session().currentUser.userName});
    db.recordEvent(QStringLiteral("Clients"), eventText, table, QString::number(number));
    tx.commit();
    return number;
}

void deleteRow(Database &db, const QString &table, int serial, const QString &eventText)
{
    requireClientsWrite();
    store::Transaction tx(db, {QStringLiteral("animation"), QStringLiteral("evenements")});
    // NUM is read before the delete so that the event can name it. An invalid result means no row
    // has this serial, for instance because another workstation removed it.
    const QVariant number = db.scalar(QStringLiteral("SELECT NUM FROM animation.%1 WHERE NUM_SERIE = ?").arg(table), {serial});
    if (!number.isValid())
        throw refusal(QStringLiteral("Cet enregistrement n'existe plus : la liste a été relue."));
    db.exec(QStringLiteral("DELETE FROM animation.%1 WHERE NUM_SERIE = ?").arg(table), {serial});
    db.recordEvent(QStringLiteral("Clients"), eventText, table, number.toString());
    tx.commit();
}

}  // namespace

int addFollowUpContact(Database &db, int clientNumber)
{
    return addNumberedRow(db, QStringLiteral("contacts"), clientNumber, QStringLiteral("Création d'un contact"));
}

int addFollowUpAction(Database &db, int clientNumber)
{
    return addNumberedRow(db, QStringLiteral("actions"), clientNumber, QStringLiteral("Création d'une action"));
}

int addClientAction(Database &db, int clientNumber)
{
    requireClientsWrite();
    const QString table = QStringLiteral("actions");
    store::Transaction tx(db, {QStringLiteral("animation"), QStringLiteral("clients"), QStringLiteral("evenements")});
    if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM clients.CLIENTS WHERE NUM_CLIENT = ?)"), {clientNumber})
             .toBool())
        throw refusal(QStringLiteral("Le client %1 n'existe pas.").arg(clientNumber));
    // A client without action counts as having -1, so that its first action is 0.
    const int number = db.scalar(QStringLiteral("SELECT COALESCE(MAX(NUM), -1) + 1 FROM animation.actions "
                                                "WHERE NUM_CLIENT = ?"),
                                 {clientNumber})
                           .toInt();
    QSqlQuery insert = db.exec(
        QStringLiteral("INSERT INTO animation.actions (NUM, NUM_CLIENT, DATE, SUIVI_PAR) VALUES (?, ?, ?, ?)"),
        {number, clientNumber, stored(table, "DATE", QDate::currentDate()), firm::session().currentUser.userName});
    // Unlike addNumberedRow, this returns the row's generated NUM_SERIE rather than its NUM.
    const int serial = db.insertedId(insert).toInt();
    db.recordEvent(QStringLiteral("Clients"), QStringLiteral("Création d'une action"), table, QString::number(number));
    tx.commit();
    return serial;
}

void deleteFollowUpContact(Database &db, int serial)
{
    deleteRow(db, QStringLiteral("contacts"), serial, QStringLiteral("Suppression d'un contact"));
}

void deleteFollowUpAction(Database &db, int serial)
{
    deleteRow(db, QStringLiteral("actions"), serial, QStringLiteral("Suppression d'une action"));
}

QString letterNotDeletedMessage()
{
    return QStringLiteral("Une erreur est survenue, le fichier n'a pu être supprimé. Peut-être est-il ouvert par une "
                          "autre application ou en lecture seule ?");
}

QString letterFilePath(Database &db, int serial)
{
    try {
        // Both a missing row and an unsafe name surface as LetterError, which becomes an empty
        // path.
        return letters::letterPath(db.dataRoot(), letters::readLetter(db, serial));
    } catch (const letters::LetterError &) {
        return {};   // the row is gone, or its name would lead out of the letters folder
    }
}

void deleteLetter(Database &db, int serial)
{
    requireClientsWrite();
    // The path is resolved before the transaction, while the row can still be read. An empty path
    // means only the row is deleted.
    const QString path = letterFilePath(db, serial);
    store::Transaction tx(db, {QStringLiteral("animation"), QStringLiteral("evenements")});
    const QVariant number =
        db.scalar(QStringLiteral("SELECT NUM FROM animation.courriers WHERE NUM_SERIE = ?"), {serial});
    if (!number.isValid())
        throw refusal(QStringLiteral("Cet enregistrement n'existe plus : la liste a été relue."));
    db.exec(QStringLiteral("DELETE FROM animation.courriers WHERE NUM_SERIE = ?"), {serial});
    db.recordEvent(QStringLiteral("Clients"), QStringLiteral("Suppression d'un courrier"), QStringLiteral("courriers"),
                   number.toString());
    // The file goes last, once the row's delete is certain to be written: a file that
    // cannot be removed rolls the row back.
    if (!path.isEmpty() && QFileInfo::exists(path) && !QFile::remove(path))
        throw refusal(letterNotDeletedMessage());
    tx.commit();
}

}  // namespace clients
