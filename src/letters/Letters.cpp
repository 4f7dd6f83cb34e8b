/*
 * Manages client letters and their templates, on disk and in the animation.courriers table.
 * createLetter checks rights, the name and the subject. It then merges the chosen template through
 * TWordOLE or takes a blank document, writes the file into the letters folder, and only then
 * records a row, removing the file if the row fails. The other functions read and update rows,
 * find a row's file, and list, create and delete templates. Template paths and letter paths found
 * from rows pass isBareFileName before use.
 */
#include "letters/Letters.h"

#include "firm/Session.h"
#include "letters/BlankDocument.h"
#include "letters/DocxPackage.h"
#include "letters/LetterError.h"
#include "letters/WordOLE.h"
#include "store/DataRoot.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>

namespace letters {

namespace {

void requireClientsWrite()
{
    // Called before any other work in createLetter and updateLetter, so a refused user causes no
    // file and no row change.
    if (!firm::session().currentUser.canWriteClients())
        throw LetterError(QStringLiteral("Vos droits d'accès au fichier clients ne permettent pas cette opération."));
}

QString existingNameMessage() { return QStringLiteral("Nom de fichier existant. Veuillez le modifier"); }

// A bare file name that stays inside its folder.
bool isBareFileName(const QString &name)
{
    // Rejects separators of both kinds, "." and "..", so joining the name to a folder cannot leave
    // that folder. Control characters are rejected too.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20)
            return false;
    return true;
}

QString extensionOf(const QString &templateFile)
{
    // A new letter keeps its template's extension: "Relance.doc" gives ".doc". No template, or a
    // template without a suffix, gives ".docx".
    if (templateFile.isEmpty())
        return QStringLiteral(".docx");
    const QString suffix = QFileInfo(templateFile).suffix();
    return suffix.isEmpty() ? QStringLiteral(".docx") : QLatin1Char('.') + suffix;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file, and commit() replaces the target only after every byte
    // was written, so a failed write leaves no partial letter.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw LetterError(QStringLiteral("Le document « %1 » n'a pas pu être écrit : %2")
                              .arg(QDir::toNativeSeparators(path), out.errorString()));
}

}  // namespace

QString lettersFolder(const QString &dataRoot)
{
    return store::DataRoot::resolve(dataRoot, QStringLiteral("courriers"));
}

QString templatesFolder(const QString &dataRoot)
{
    return store::DataRoot::resolve(dataRoot, QStringLiteral("courriers/modeles"));
}

QString letterFileName(int client, const QDate &day, const QString &name, const QString &extension)
{
    // Client 42, name "Relance" and ".docx" give "42_", the day as yyyy-MM-dd, then
    // "_Relance.docx". Only the day enters the name, so two letters with one name for one client
    // on one day share a file name.
    return QString::number(client) + QLatin1Char('_') + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('_') + name
           + extension;
}

QString nameProblem(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QStringLiteral("Le nom est vide.");
    // The 120-character limit applies after trimming.
    if (n.size() > 120)
        return QStringLiteral("Le nom est trop long (120 caractères au plus).");
    for (QChar c : n)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            return QStringLiteral("Le nom ne peut pas contenir le caractère « %1 ».").arg(c.unicode() < 0x20 ? QStringLiteral("?") : QString(c));
    if (n.startsWith(QLatin1Char('.')))
        return QStringLiteral("Le nom ne peut pas commencer par un point.");
    return {};
}

bool letterExists(const QString &dataRoot, int client, const QDateTime &when, const QString &name,
                  const QString &templateFile)
{
    // Builds the same file name as createLetter from the given client and the trimmed name, so a
    // screen can warn before merging.
    return QFile::exists(QDir(lettersFolder(dataRoot)).filePath(
        letterFileName(client, when.date(), name.trimmed(), extensionOf(templateFile))));
}

QString templatePath(const QString &dataRoot, const QString &fileName)
{
    if (!isBareFileName(fileName))
        throw LetterError(QStringLiteral("Le nom de maquette « %1 » n'est pas valide.").arg(fileName));
    const QString path = QDir(templatesFolder(dataRoot)).filePath(fileName);
    if (!QFileInfo(path).isFile())
        throw LetterError(QStringLiteral("La maquette « %1 » est introuvable.").arg(fileName));
    return path;
}

CreatedLetter createLetter(store::Database &db, const NewLetter &letter, const QDateTime &when)
{
    requireClientsWrite();
    const QString name = letter.name.trimmed();
    if (const QString problem = nameProblem(name); !problem.isEmpty())
        throw LetterError(problem);
    const int client = letter.subject.client;
    // A subject with a policy, claim or receipt but no client passes here; the owner then comes
    // from the merge sources.
    if (client <= 0 && letter.subject.policy.isEmpty() && letter.subject.claimSerial <= 0 && letter.subject.receiptSerial <= 0)
        throw LetterError(QStringLiteral("Aucun client n'est choisi."));

    // Everything is read and merged before anything is written.
    MergeSources sources = MergeSources::forSubject(db, letter.subject);
    const int owner = client > 0 ? client : sources.clientNumber();
    if (owner <= 0)
        throw LetterError(QStringLiteral("Aucun client n'est choisi."));
    QByteArray bytes;
    if (letter.templateFile.isEmpty()) {
        bytes = blankDocument();
    } else {
        TWordOLE engine(SignetDefinitions::read(db), std::move(sources));
        engine.setNow(when);
        engine.OuvrirDocument(templatePath(db.dataRoot(), letter.templateFile));
        engine.FusionnerTout();
        bytes = engine.documentBytes();
    }

    // The folder is created only after the merge succeeded. The check below refuses to overwrite
    // an earlier letter with the same owner, day and name.
    const QString folder = store::DataRoot::ensureFolder(db.dataRoot(), QStringLiteral("courriers"));
    if (folder.isEmpty())
        throw LetterError(QStringLiteral("Le dossier des courriers ne peut pas être créé."));
    const QString fileName = letterFileName(owner, when.date(), name, extensionOf(letter.templateFile));
    const QString path = QDir(folder).filePath(fileName);
    if (QFile::exists(path))
        throw LetterError(existingNameMessage());
    writeBytes(path, bytes);

    CreatedLetter created;
    created.path = path;
    try {
        store::Transaction t(db, {QStringLiteral("animation")});
        // NUM is the next number for this owner, read in the same transaction as the insert; an
        // owner with no letters yet gets 1.
        created.number = db.scalar(QStringLiteral("SELECT COALESCE(MAX(NUM), 0) FROM animation.courriers WHERE NUM_CLIENT = ?"),
                                   {owner})
                             .toInt()
                         + 1;
        // DOC_FIN stores the file name with its extension, which letterPath tries first. CODE and
        // SIT start empty and ID_GED is -1.
        QSqlQuery insert = db.exec(QStringLiteral("INSERT INTO animation.courriers (NUM, NUM_CLIENT, DATE, CODE, DOC_ORIG, "
                                                  "DOC_FIN, SIT, ID_GED) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                   {created.number, owner, store::storedDateTime(when), QString(),
                                    letter.templateFile, fileName, QString(), -1});
        created.serial = db.insertedId(insert).toLongLong();
        t.commit();
    } catch (...) {
        QFile::remove(path);   // no row, no file
        throw;
    }
    return created;
}

LetterRow readLetter(store::Database &db, qint64 serial)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_SERIE, NUM, NUM_CLIENT, DATE, CODE, DOC_ORIG, DOC_FIN, SIT "
                                         "FROM animation.courriers WHERE NUM_SERIE = ?"),
                          {serial});
    if (!q.next())
        throw LetterError(QStringLiteral("Ce courrier n'existe plus."));
    LetterRow r;
    r.serial = q.value(0).toLongLong();
    r.number = q.value(1).toInt();
    r.client = q.value(2).toInt();
    r.date = store::dateTimeFromStorage(q.value(3));
    r.code = q.value(4).toString();
    r.docOrig = q.value(5).toString();
    r.docFin = q.value(6).toString();
    r.sit = q.value(7).toString();
    return r;
}

QString letterPath(const QString &dataRoot, const LetterRow &row)
{
    const QDir folder(lettersFolder(dataRoot));
    // Rows written here hold the file name; older rows hold the bare name.
    QStringList candidates;
    // A stored name with a suffix is tried as it is. Every row is also tried as a built name with
    // .docx, .doc and .DOC, from the row's client and day.
    if (!QFileInfo(row.docFin).suffix().isEmpty())
        candidates << row.docFin;
    for (const QString &ext : {QStringLiteral(".docx"), QStringLiteral(".doc"), QStringLiteral(".DOC")})
        candidates << letterFileName(row.client, row.date.date(), row.docFin, ext);
    for (const QString &c : candidates)
        if (isBareFileName(c) && folder.exists(c))
            return folder.filePath(c);
    // When no candidate exists on disk, the first valid one is still returned, so callers get a
    // path even for a missing file.
    if (!candidates.isEmpty() && isBareFileName(candidates.front()))
        return folder.filePath(candidates.front());
    throw LetterError(QStringLiteral("Le nom du courrier « %1 » n'est pas valide.").arg(row.docFin));
}

void updateLetter(store::Database &db, qint64 serial, const QString &code, const QString &sit)
{
    requireClientsWrite();
    store::Transaction t(db, {QStringLiteral("animation")});
    // CODE and SIT are cut to 20 and 30 characters. A count other than 1 means the row is gone,
    // and the commit is skipped.
    if (db.execCount(QStringLiteral("UPDATE animation.courriers SET CODE = ?, SIT = ? WHERE NUM_SERIE = ?"),
                     {code.left(20), sit.left(30), serial})
        != 1)
        throw LetterError(QStringLiteral("Ce courrier n'existe plus."));
    t.commit();
}

QStringList templateFiles(const QString &dataRoot)
{
    QDir dir(templatesFolder(dataRoot));
    QStringList files;
    // Sorted by name ignoring case. The blank document is hidden, and a .doc is listed only when
    // no .docx with the same base name exists, so such a pair shows once, as its .docx.
    const QStringList all = dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &f : all) {
        const QString suffix = QFileInfo(f).suffix().toLower();
        if (f.compare(blankDocumentName(), Qt::CaseInsensitive) == 0)
            continue;
        if (suffix == QLatin1String("docx"))
            files << f;
        else if (suffix == QLatin1String("doc") && !dir.exists(QFileInfo(f).completeBaseName() + QStringLiteral(".docx")))
            files << f;
    }
    return files;
}

QString createTemplate(const QString &dataRoot, const QString &name, const QString &basedOn)
{
    const QString n = name.trimmed();
    if (const QString problem = nameProblem(n); !problem.isEmpty())
        throw LetterError(problem);
    const QString folder = store::DataRoot::ensureFolder(dataRoot, QStringLiteral("courriers/modeles"));
    const QString path = QDir(folder).filePath(n + QStringLiteral(".docx"));
    if (QFile::exists(path))
        throw LetterError(existingNameMessage());
    QByteArray bytes;
    if (basedOn.isEmpty()) {
        bytes = blankDocument();
    } else {
        QFile source(templatePath(dataRoot, basedOn));
        if (!source.open(QIODevice::ReadOnly))
            throw LetterError(QStringLiteral("La maquette « %1 » ne peut pas être lue.").arg(basedOn));
        // The source bytes are copied unchanged, not serialised again from the parsed package.
        bytes = source.readAll();
        DocxPackage::fromBytes(bytes, basedOn);   // refuses an unsound template before copying it
    }
    writeBytes(path, bytes);
    return path;
}

void deleteTemplate(const QString &dataRoot, const QString &fileName)
{
    const QString path = templatePath(dataRoot, fileName);
    // templatePath has already refused bad names and missing files, so an error here comes from
    // the removal itself.
    if (!QFile::remove(path))
        throw LetterError(QStringLiteral("La maquette « %1 » n'a pas pu être supprimée.").arg(fileName));
}

}  // namespace letters
