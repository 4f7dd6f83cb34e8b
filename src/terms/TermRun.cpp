/*
 * Implements the term run's month helpers and due rule, and the queries and updates of review,
 * manual addition and the run report over a run's QUITERM and ERREURS tables. Each function that
 * reads or writes run tables first calls openRun, so an invalid or missing month is refused before
 * any SQL runs. Writers also call receipts::requireAccountingWrite and wrap their statements in a
 * store::Transaction that names every schema they touch, committing only at the end so a thrown
 * refusal leaves nothing half written. Line reads share one column list and lineOf, whose column
 * positions must stay in step.
 */
#include "terms/TermRun.h"

#include "terms/TermLines.h"

#include "firm/Session.h"
#include "receipts/Accounts.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/TermRunDatabases.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>

namespace terms {

using store::Database;
using store::Money;
using store::refusal;
namespace runs = store::TermRunDatabases;

QString RunMonth::name() const { return runs::runName(month, year); }

QString RunMonth::label() const
{
    // Month and year are zero-padded: month 6, year 2004 gives "06/2004".
    return QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year, 4, 10, QLatin1Char('0'));
}

QString RunMonth::table(const char *tableName) const { return name() + QLatin1Char('.') + QLatin1String(tableName); }

std::optional<RunMonth> parseRunMonth(const QString &text)
{
    // The pattern allows surrounding spaces, a one- or two-digit month and exactly four year
    // digits; "13/2004" or "0/2004" still match it and are rejected by isValid below.
    static const QRegularExpression pattern(QStringLiteral("^\\s*([0-9]{1,2})/([0-9]{4})\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const RunMonth month{m.captured(1).toInt(), m.captured(2).toInt()};
    if (!month.isValid())
        return std::nullopt;
    return month;
}

RunMonth followingMonth(const QDate &today)
{
    // Only the month and year of the shifted date are kept, so the day of `today` cannot matter;
    // any day of December 2004 gives 01/2005.
    const QDate next = today.addMonths(1);
    return {next.month(), next.year()};
}

QDate clippedDate(int year, int month, int day)
{
    // The first of the month checks year and month alone; month 13 gives a null QDate. The clamp
    // turns day 31 in April into the 30th and a day of 0 or less into the 1st.
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    return QDate(year, month, std::clamp(day, 1, first.daysInMonth()));
}

std::optional<double> indexValue(const QString &text)
{
    const QString t = text.trimmed();
    // Blank text counts as 0, not as unreadable, so callers that need a typed value must test
    // emptiness themselves.
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

namespace {

// An integer field as stored: nothing when empty or not a whole number.
std::optional<int> storedInt(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const QString text = v.toString().trimmed();
    // The text is read as a double so "3" and "3.0" both give 3, while "2.5", empty text or a
    // value beyond one million gives nothing, keeping the int conversion in range.
    const double d = text.toDouble(&ok);
    if (!ok || d != std::floor(d) || std::abs(d) > 1e6)
        return std::nullopt;
    return int(d);
}

// Null fields show as "vide" in the French reasons.
QString shown(const QVariant &v) { return v.isNull() ? QStringLiteral("vide") : v.toString().trimmed(); }

}  // namespace

ScheduleVerdict checkSchedule(const QVariant &fraction, const QVariant &anniversaryMonth, const QVariant &day,
                              const QString &index, int runMonth, bool nextTermInMonth)
{
    ScheduleVerdict v;
    const std::optional<int> f = storedInt(fraction);
    const std::optional<int> e = storedInt(anniversaryMonth);
    // Each refusal sets the schedule and reason on the shared verdict and returns a copy of it.
    const auto unschedulable = [&v](const QString &reason) {
        v.schedule = Schedule::Unschedulable;
        v.reason = reason;
        return v;
    };
    // Fraction and anniversary month must both read as positive integers before anything else is
    // judged.
    if (!f || *f <= 0 || !e || *e <= 0)
        return unschedulable(QStringLiteral("Fractionnement ou mois d'échéance nul (%1, %2)")
                                 .arg(shown(fraction), shown(anniversaryMonth)));
    if (*e > 12)
        return unschedulable(QStringLiteral("Mois d'échéance illisible : %1").arg(*e));
    // FRACTION 12 is classed Monthly before the divisibility, day and index checks, so a monthly
    // policy never fails on them.
    if (*f == 12) {
        v.schedule = Schedule::Monthly;
        return v;
    }
    if (12 % *f != 0)
        return unschedulable(QStringLiteral("Fractionnement incorrect : %1 (1, 2, 3, 4, 6 ou 12)").arg(*f));
    // Example: FRACTION 4 gives P = 3; with MOIS_ECH 2 the policy is due in months 2, 5, 8 and 11.
    // FRACTION 1 and MOIS_ECH 12 give P = 12 and 12 mod 12 = 0, so only run month 12 matches.
    const int period = 12 / *f;
    const bool due = runMonth % period == *e % period;
    // A policy neither due nor expected this month keeps the default NotDue verdict.
    if (!due && !nextTermInMonth)
        return v;
    if (!due)
        return unschedulable(QStringLiteral("Prochain quittancement dans le mois, hors échéance ou fractionnement"));
    const std::optional<int> d = storedInt(day);
    if (!d || *d < 1 || *d > 31)
        return unschedulable(QStringLiteral("Jour d'échéance illisible : %1").arg(shown(day)));
    if (!indexValue(index))
        return unschedulable(QStringLiteral("Indice illisible : %1").arg(index.trimmed().left(40)));
    v.schedule = Schedule::Due;
    v.day = *d;
    return v;
}

// ---------------------------------------------------------------------------------------

bool runExists(Database &db, const RunMonth &month)
{
    // Validity is tested first, so an invalid month never reaches a lookup by name.
    return month.isValid() && runs::runExists(db, month.name());
}

void openRun(Database &db, const RunMonth &month)
{
    if (!month.isValid())
        throw refusal(QStringLiteral("Mois de quittancement incorrect."));
    if (!runs::runExists(db, month.name()))
        throw refusal(QStringLiteral("Le quittancement terme de %1 n'existe pas.").arg(month.label()));
}

void removeRun(Database &db, const RunMonth &month)
{
    // An invalid month is silently ignored here, unlike openRun, which refuses it.
    if (!month.isValid())
        return;
    runs::registerRun(db, month.name());
    db.detach(month.name());
    // On a server the run is a schema dropped with CASCADE; otherwise only its folder is removed
    // below.
    if (db.isServer())
        db.exec(QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(month.name()));
    const QString folder = db.aliases().folder(month.name());
    // The folder is removed only when it is a real directory, so a symbolic link is never followed
    // by removeRecursively.
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
        QDir(folder).removeRecursively();
}

QStringList allCompanies(Database &db)
{
    QStringList codes;
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE FROM codes_cab.CIES ORDER BY CODE"));
    while (q.next()) {
        // Codes are trimmed and upper-cased, blanks skipped and duplicates after that
        // normalisation dropped; order is SQL order of the raw codes.
        const QString code = q.value(0).toString().trimmed().toUpper();
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    return codes;
}

QStringList companiesWithLines(Database &db, const RunMonth &month, LineFilter filter)
{
    openRun(db, month);
    QString where;
    switch (filter) {
    case LineFilter::Any: break;
    case LineFilter::Ticked: where = QStringLiteral(" WHERE S = 1"); break;
    // COALESCE makes a NULL S count as unticked, while Ticked needs S = 1 exactly; likewise a NULL
    // VALIDE counts as not validated.
    case LineFilter::Unticked: where = QStringLiteral(" WHERE COALESCE(S, 0) = 0"); break;
    case LineFilter::ToValidate: where = QStringLiteral(" WHERE S = 1 AND COALESCE(VALIDE, 0) = 0"); break;
    case LineFilter::Validated: where = QStringLiteral(" WHERE VALIDE = 1"); break;
    }
    QStringList codes;
    // Codes are normalised in SQL so DISTINCT merges spellings differing by case or spaces, then
    // sorted in Qt string order.
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT UPPER(TRIM(CODE_CIE)) FROM %1%2").arg(month.table("QUITERM"), where));
    while (q.next())
        codes << q.value(0).toString();
    codes.sort();
    return codes;
}

// ---------------------------------------------------------------------------------------
// Review

Money companyNetOf(Money premium, Money commission) { return premium - commission; }

double riseOf(Money premium, Money previousPremium)
{
    // A zero previous premium gives 0 instead of dividing by zero.
    if (previousPremium.isZero())
        return 0;
    // Four decimals, as every stored figure of the run.
    const double rise = (premium - previousPremium).toDouble() * 100.0 / previousPremium.toDouble();
    // Example: premium 110 over 100 gives 10; 100 over 300 gives -66.6666... rounded to -66.6667.
    return std::round(rise * 10000.0) / 10000.0;
}

namespace {

// The column order is what lineOf reads by position 0 to 18, and the text ends with FROM so a
// table name can be appended.
const char *const lineSelect = "SELECT NUM_SERIE, NUM_POLICE, CODE_CIE, COMPAGNIE, NOM, PRENOM, NUM_COMPTE, PRIME_NETTE,"
                               " PRIME_TTC, ANC_PRIME_TTC, COMMISSION, NETCIE, POURCEN_AUGM, BONUS, INDIC, S, VALIDE,"
                               " COMMENTAIRES, ASSUR_AU FROM ";

TermLine lineOf(const QSqlQuery &q)
{
    TermLine l;
    l.id = q.value(0).toInt();
    l.policy = q.value(1).toString();
    l.company = q.value(2).toString();
    l.companyName = q.value(3).toString();
    l.nom = q.value(4).toString();
    l.prenom = q.value(5).toString();
    l.account = q.value(6).toString();
    l.netPremium = receipts::moneyOf(q.value(7));
    l.premium = receipts::moneyOf(q.value(8));
    l.previousPremium = receipts::moneyOf(q.value(9));
    l.commission = receipts::moneyOf(q.value(10));
    l.companyNet = receipts::moneyOf(q.value(11));
    l.rise = q.value(12).toDouble();
    l.bonus = receipts::moneyOf(q.value(13));
    l.index = q.value(14).toString();
    // Any non-zero flag is true; a NULL reads as 0 and so false.
    l.ticked = q.value(15).toInt() != 0;
    l.validated = q.value(16).toInt() != 0;
    l.comment = q.value(17).toString();
    l.termDate = store::dateFromStorage(q.value(18));
    return l;
}

}  // namespace

std::optional<TermLine> readLine(Database &db, const RunMonth &month, int id)
{
    openRun(db, month);
    QSqlQuery q = db.exec(QLatin1String(lineSelect) + month.table("QUITERM") + QStringLiteral(" WHERE NUM_SERIE = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return lineOf(q);
}

QList<TermLine> pendingLines(Database &db, const RunMonth &month, GridOrder order)
{
    openRun(db, month);
    QString by;
    switch (order) {
    case GridOrder::Policy: by = QStringLiteral("NUM_POLICE"); break;
    case GridOrder::CompanyName: by = QStringLiteral("CODE_CIE, NOM"); break;
    case GridOrder::Account: by = QStringLiteral("NUM_COMPTE"); break;
    case GridOrder::Name: by = QStringLiteral("NOM"); break;
    case GridOrder::Rise: by = QStringLiteral("POURCEN_AUGM"); break;
    }
    QList<TermLine> lines;
    QSqlQuery q = db.exec(QLatin1String(lineSelect) + month.table("QUITERM")
                          + QStringLiteral(" WHERE COALESCE(VALIDE, 0) = 0 ORDER BY %1, NUM_SERIE").arg(by));
    while (q.next())
        lines << lineOf(q);
    return lines;
}

QList<TermLine> journalLines(Database &db, const RunMonth &month, bool takenWithWarning)
{
    openRun(db, month);
    QList<TermLine> lines;
    // With takenWithWarning the QUITERM lines with a non-blank comment are read, otherwise every
    // ERREURS row, which must therefore carry all of lineSelect's columns.
    QSqlQuery q = db.exec(QLatin1String(lineSelect)
                          + (takenWithWarning ? month.table("QUITERM")
                                                    + QStringLiteral(" WHERE TRIM(COALESCE(COMMENTAIRES, '')) <> ''")
                                              : month.table("ERREURS"))
                          + QStringLiteral(" ORDER BY CODE_CIE, NUM_POLICE"));
    while (q.next())
        lines << lineOf(q);
    return lines;
}

void saveLine(Database &db, const RunMonth &month, int id, const LineEdit &edit)
{
    receipts::requireAccountingWrite();
    openRun(db, month);
    // The index is checked before the transaction opens, so a bad index writes nothing.
    if (!indexValue(edit.index))
        throw refusal(QStringLiteral("L'indice « %1 » n'est pas un nombre.").arg(edit.index.trimmed()));
    // The line is re-read inside the transaction so the existence and validated checks apply to
    // the state being updated.
    store::Transaction tx(db, {month.name()});
    const std::optional<TermLine> line = readLine(db, month, id);
    if (!line)
        throw refusal(QStringLiteral("Cette ligne n'existe plus dans le quittancement terme."));
    if (line->validated)
        throw refusal(QStringLiteral("La ligne de la police %1 est déjà validée.").arg(line->policy.trimmed()));
    // Typing a new premium means the line is to be issued.
    const bool ticked = edit.ticked || edit.premium != line->premium;
    // INDIC keeps the trimmed text and INDICE its value (blank gives "" and 0). NETCIE and the
    // rise come from the edited premium and the stored previous premium: premium 120, commission
    // 15 and previous 100 give NETCIE 105 and rise 20. An unticked edit with an unchanged premium
    // stores S = 0.
    db.exec(QStringLiteral("UPDATE %1 SET PRIME_NETTE = ?, PRIME_TTC = ?, COMMISSION = ?, BONUS = ?, INDIC = ?,"
                           " INDICE = ?, NETCIE = ?, POURCEN_AUGM = ?, S = ? WHERE NUM_SERIE = ?")
                .arg(month.table("QUITERM")),
            {edit.netPremium.toDouble(), edit.premium.toDouble(), edit.commission.toDouble(), edit.bonus.toDouble(),
             edit.index.trimmed(), *indexValue(edit.index), companyNetOf(edit.premium, edit.commission).toDouble(),
             riseOf(edit.premium, line->previousPremium), ticked ? 1 : 0, id});
    tx.commit();
}

int tickLines(Database &db, const RunMonth &month, const QStringList &companies, bool ticked)
{
    receipts::requireAccountingWrite();
    openRun(db, month);
    // Validated lines are never touched; the first bound value is the new S.
    QString sql = QStringLiteral("UPDATE %1 SET S = ? WHERE COALESCE(VALIDE, 0) = 0").arg(month.table("QUITERM"));
    QVariantList values{ticked ? 1 : 0};
    // One placeholder per company, each code trimmed and upper-cased to match the normalised
    // CODE_CIE; an empty list leaves every pending line selected.
    if (!companies.isEmpty()) {
        QStringList marks;
        for (const QString &c : companies) {
            marks << QStringLiteral("?");
            values << c.trimmed().toUpper();
        }
        sql += QStringLiteral(" AND UPPER(TRIM(CODE_CIE)) IN (%1)").arg(marks.join(QStringLiteral(", ")));
    }
    store::Transaction tx(db, {month.name()});
    // The returned count is the rows the update reported changed.
    const int n = db.execCount(sql, values);
    tx.commit();
    return n;
}

int setRunIndexForProducts(Database &db, const RunMonth &month, const QStringList &productCodes, const QString &value)
{
    receipts::requireAccountingWrite();
    openRun(db, month);
    const std::optional<double> index = indexValue(value);
    // Blank text is refused here even though indexValue reads it as 0.
    if (!index || value.trimmed().isEmpty())
        throw refusal(QStringLiteral("La valeur d'indice doit être un nombre."));
    if (productCodes.isEmpty())
        throw refusal(QStringLiteral("Aucun produit n'est coché."));
    const QString lines = month.table("QUITERM");
    // The transaction covers the policies schema too, so policy and line indexes change together
    // or not at all.
    store::Transaction tx(db, {month.name(), QStringLiteral("polices")});
    int changed = 0;
    for (const QString &code : productCodes) {
        // The policies first, while the lines still say which are to validate.
        db.exec(QStringLiteral("UPDATE polices.POLICES SET INDICE = ? WHERE CODE_PRODUIT = ? COLLATE FR"
                               " AND NUM_POLICE IN (SELECT NUM_POLICE FROM %1 WHERE COALESCE(VALIDE, 0) = 0)")
                    .arg(lines),
                {value.trimmed(), code.trimmed()});
        // Lines get the text as INDIC and the number as INDICE, while the policies got the trimmed
        // text; the counts of all products are summed.
        changed += db.execCount(QStringLiteral("UPDATE %1 SET INDIC = ?, INDICE = ? WHERE COALESCE(VALIDE, 0) = 0"
                                               " AND NUM_POLICE IN (SELECT NUM_POLICE FROM polices.POLICES"
                                               " WHERE CODE_PRODUIT = ? COLLATE FR)")
                                    .arg(lines),
                                {value.trimmed(), *index, code.trimmed()});
    }
    tx.commit();
    return changed;
}

// ---------------------------------------------------------------------------------------
// Manual addition

AdditionVerdict checkAddition(Database &db, const RunMonth &month, const QString &policy)
{
    openRun(db, month);
    // An unknown policy returns the default verdict: UnknownPolicy with Valider disabled.
    AdditionVerdict v;
    const std::optional<PolicySource> p = readPolicySource(db, policy, month);
    if (!p)
        return v;
    QSqlQuery info = db.exec(QStringLiteral("SELECT FAMILLE_PRODUIT, COMPAGNIE, MRQ_BIEN, RISQUE, SITUATION, FRACTION,"
                                            " DATE_EFFET, PRIME_TTC_AN FROM polices.POLICES WHERE NUM_POLICE = ? COLLATE FR"),
                             {p->number});
    if (info.next()) {
        // Labels pair with the SELECT columns by position; column 6 is shown as a dd/MM/yyyy date
        // and column 7 as money.
        const char *const labels[] = {"Famille", "Compagnie", "Marque / bien", "Risque", "Situation", "Fractionnement",
                                      "Date d'effet", "Prime annuelle"};
        for (int i = 0; i < 8; ++i) {
            QString value = info.value(i).toString().trimmed();
            if (i == 6)
                value = store::dateFromStorage(info.value(i)).toString(QStringLiteral("dd/MM/yyyy"));
            else if (i == 7)
                value = receipts::moneyOf(info.value(i)).toString();
            v.details.append({QString::fromUtf8(labels[i]), value});
        }
    }
    // The query is finished so its result set is released before the next one runs.
    info.finish();
    QSqlQuery existing = db.exec(QStringLiteral("SELECT NUM_SERIE, VALIDE FROM %1 WHERE NUM_POLICE = ? COLLATE FR")
                                     .arg(month.table("QUITERM")),
                                 {p->number});
    // A policy already in the run returns at once with Valider enabled and its line's id and
    // state.
    if (existing.next()) {
        v.check = AdditionCheck::AlreadyInRun;
        v.existingLine = existing.value(0).toInt();
        v.existingValidated = existing.value(1).toInt() != 0;
        v.message = QStringLiteral("Erreur : cette police est déjà dans le fichier de quittancement terme !");
        v.canValidate = true;
        return v;
    }
    existing.finish();
    const std::optional<int> e = storedInt(p->anniversaryMonth);
    const std::optional<int> d = storedInt(p->day);
    const std::optional<int> f = storedInt(p->fraction);
    if (!e || *e < 1 || !d || *d < 1) {
        v.check = AdditionCheck::NoAnniversary;
        v.message = QStringLiteral("Erreur : date d'échéance incorrect (vide) !");
        return v;
    }
    // A fraction that does not divide 12 gives no schedule at all: it is refused like a
    // month that does not match.
    if (!f || *f < 1 || 12 % *f != 0 || month.month % (12 / *f) != *e % (12 / *f)) {
        v.check = AdditionCheck::NotThisMonth;
        v.message = QStringLiteral("Erreur : la date de quittancement désirée ne correspond pas à la date d'échéance et "
                                   "au fractionnement de cette police !");
        return v;
    }
    // The company must be among the normalised CIES codes.
    if (!allCompanies(db).contains(p->company.trimmed().toUpper())) {
        v.check = AdditionCheck::UnknownCompany;
        v.message = QStringLiteral("Erreur : la compagnie de cette police est inconnue !");
        return v;
    }
    // From here Valider stays enabled and the warnings overwrite each other, so only the last that
    // applies is reported: a wrong next term beats an unchosen company, which beats a resiliated
    // or suspended policy.
    v.check = AdditionCheck::Fine;
    v.canValidate = true;
    const QString situation = p->situation.trimmed().toUpper();
    if (situation == QLatin1String("RESI") || situation == QLatin1String("SUSP")) {
        v.check = AdditionCheck::Resiliated;
        v.message = QStringLiteral("Avertissement : le code situation de cette police est %1.").arg(situation);
    }
    // A company counts as chosen when it has any line in the run.
    if (p->nextTermInMonth && !companiesWithLines(db, month, LineFilter::Any).contains(p->company.trimmed().toUpper())) {
        v.check = AdditionCheck::CompanyNotChosen;
        v.message = QStringLiteral("Avertissement : la police de cette compagnie ne figure pas parmi les compagnies que "
                                   "vous avez choisies !");
    }
    if (!p->nextTermInMonth) {
        v.check = AdditionCheck::WrongNextTerm;
        v.message = QStringLiteral("Avertissement : la date de prochain quittancement est erronée.");
    }
    return v;
}

int addPolicy(Database &db, const RunMonth &month, const QString &policy)
{
    receipts::requireAccountingWrite();
    openRun(db, month);
    store::Transaction tx(db, {month.name(), QStringLiteral("polices"), QStringLiteral("codes_cab")});
    const std::optional<PolicySource> p = readPolicySource(db, policy, month);
    if (!p)
        throw refusal(QStringLiteral("Police non trouvée."));
    // None of checkAddition's tests run here; only an unknown policy is refused.
    const QVariant existing = db.scalar(
        QStringLiteral("SELECT NUM_SERIE FROM %1 WHERE NUM_POLICE = ? COLLATE FR").arg(month.table("QUITERM")), {p->number});
    // A policy already in the run returns its line before commit, having written nothing.
    if (existing.isValid())
        return existing.toInt();
    LineWriter writer(db, month, "QUITERM", 1);
    // The comment stays empty when the next term falls in the month; otherwise the warning makes
    // the line appear in journalLines with takenWithWarning and in runReport's warning count.
    writer.add(*p, companyNames(db), p->nextTermInMonth ? QString() : wrongNextTermWarning());
    writer.finish();
    // The new id is found again as the highest NUM_SERIE of the policy's lines.
    const int id = db.scalar(QStringLiteral("SELECT MAX(NUM_SERIE) FROM %1 WHERE NUM_POLICE = ? COLLATE FR")
                                 .arg(month.table("QUITERM")),
                             {p->number})
                       .toInt();
    tx.commit();
    return id;
}

// ---------------------------------------------------------------------------------------

RunReport runReport(Database &db, const RunMonth &month)
{
    openRun(db, month);
    RunReport r;
    // Policies count all of POLICES and errors all ERREURS rows, but only unvalidated lines are
    // totalled below.
    r.policies = db.scalar(QStringLiteral("SELECT COUNT(*) FROM polices.POLICES")).toInt();
    r.errors = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(month.table("ERREURS"))).toInt();
    // Maps each normalised code to its slot in companies, filled in the order companies are first
    // met.
    QHash<QString, int> at;
    QSqlQuery q = db.exec(QStringLiteral("SELECT UPPER(TRIM(CODE_CIE)), PRIME_NETTE, PRIME_TTC, COMMISSION, COMMENTAIRES"
                                         " FROM %1 WHERE COALESCE(VALIDE, 0) = 0")
                              .arg(month.table("QUITERM")));
    while (q.next()) {
        const QString code = q.value(0).toString();
        if (!at.contains(code)) {
            at.insert(code, int(r.companies.size()));
            r.companies.append({code, 0, {}, {}, {}});
        }
        CompanyTotals &c = r.companies[at.value(code)];
        const Money net = receipts::moneyOf(q.value(1));
        const Money ttc = receipts::moneyOf(q.value(2));
        const Money com = receipts::moneyOf(q.value(3));
        ++c.lines;
        c.netPremium += net;
        c.premium += ttc;
        c.commission += com;
        ++r.total.lines;
        r.total.netPremium += net;
        r.total.premium += ttc;
        r.total.commission += com;
        // A line with a non-blank comment counts as a warning.
        if (!q.value(4).toString().trimmed().isEmpty())
            ++r.warnings;
    }
    r.lines = r.total.lines;
    r.total.company = QStringLiteral("Total Cies :");
    // Sorting must stay after the loop, since it would shift the slots that `at` points to.
    std::sort(r.companies.begin(), r.companies.end(),
              [](const CompanyTotals &a, const CompanyTotals &b) { return a.company < b.company; });
    return r;
}

}  // namespace terms
