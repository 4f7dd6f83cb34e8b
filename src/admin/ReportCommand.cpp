// ardo-admin report DIR [NAME [--from D] [--to D] [--option valeur | option=valeur ...]
// (--pdf FILE | --csv FILE)]: prints a registered report to a PDF file, writes its rows as
// CSV, or lists the reports.

#include "admin/Commands.h"

#include "admin/CommandSupport.h"
#include "firm/Session.h"
#include "printing/ReportCsv.h"
#include "printing/ReportRegistry.h"
#include "printing/ReportRenderer.h"
#include "store/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextStream>

namespace admin {

namespace {

const QStringList valueOptions{QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--pdf"),
                               QStringLiteral("--csv")};

// The report's name is the second word that is neither an option nor an option's value;
// the other words are read as every verb reads them.
QString takeReportName(QStringList &words)
{
    int positional = 0;
    for (int i = 0; i < words.size(); ++i) {
        if (valueOptions.contains(words.at(i))) {
            ++i;
            continue;
        }
        if (words.at(i).startsWith(QLatin1String("--")))
            continue;
        if (++positional == 2)
            return words.takeAt(i);
    }
    return {};
}

// The report's own options, written "name=value" (compte=41100001) or "--name value"
// (--company AXA): taken out of the words. `error` receives the French reason when an
// option is given twice or has no value.
QHash<QString, QString> takeReportOptions(QStringList &words, QString &error)
{
    static const QRegularExpression option(QStringLiteral("^([a-z0-9_]+)=(.*)$"));
    static const QRegularExpression dashed(QStringLiteral("^--([a-z][a-z0-9_-]*)$"));
    QHash<QString, QString> options;
    const auto insert = [&](const QString &name, const QString &value) {
        if (options.contains(name) && error.isEmpty())
            error = QStringLiteral("l'option %1 est donnée deux fois.").arg(name);
        options.insert(name, value);
    };
    for (int i = 0; i < words.size(); ++i) {
        if (valueOptions.contains(words.at(i))) {
            ++i;
            continue;
        }
        if (const QRegularExpressionMatch m = option.match(words.at(i)); m.hasMatch()) {
            insert(m.captured(1), m.captured(2));
            words.removeAt(i--);
        } else if (const QRegularExpressionMatch d = dashed.match(words.at(i)); d.hasMatch()) {
            if (i + 1 >= words.size() || words.at(i + 1).startsWith(QLatin1String("--"))) {
                if (error.isEmpty())
                    error = QStringLiteral("l'option %1 demande une valeur.").arg(words.at(i));
                words.removeAt(i--);
                continue;
            }
            insert(d.captured(1), words.at(i + 1));
            words.remove(i, 2);
            --i;
        }
    }
    return options;
}

}  // namespace

int runReport(const QStringList &arguments)
{
    QStringList words = arguments;
    QString optionError;
    const QHash<QString, QString> options = takeReportOptions(words, optionError);
    if (!optionError.isEmpty())
        return fail(optionError);
    const QString name = takeReportName(words);
    const Arguments a = parseArguments(words, valueOptions);
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet."), folderNotFound);
        !e.isEmpty())
        return fail(e);

    const printing::ReportRegistry &registry = printing::reportRegistry();
    if (name.isEmpty()) {
        if (a.has(QStringLiteral("--pdf")) || a.has(QStringLiteral("--csv")) || a.has(QStringLiteral("--from"))
            || a.has(QStringLiteral("--to")))
            return fail(QStringLiteral("indiquez le nom de l'état à imprimer."));
        for (const QString &n : registry.names())
            out() << n.leftJustified(22) << registry.description(n) << "\n";
        out() << Qt::flush;
        return 0;
    }
    if (!registry.contains(name))
        return fail(QStringLiteral("état inconnu : %1 (ardo-admin report %2 donne la liste).").arg(name, a.dir));

    printing::ReportRequest request;
    request.options = options;
    for (const auto &[option, date] : {std::pair{QStringLiteral("--from"), &request.from},
                                       std::pair{QStringLiteral("--to"), &request.to}})
        if (const QString e = dateOptionError(a, option, date); !e.isEmpty())
            return fail(e);
    if (request.from.isValid() && request.to.isValid() && request.to < request.from)
        return fail(QStringLiteral("la période se termine avant de commencer."));
    const QString pdf = a.value(QStringLiteral("--pdf"));
    const QString csv = a.value(QStringLiteral("--csv"));
    if (pdf.isEmpty() && csv.isEmpty())
        return fail(QStringLiteral("indiquez le fichier PDF à écrire (--pdf FICHIER) ou le fichier CSV (--csv FICHIER)."));
    for (const QString &file : {pdf, csv})
        if (!file.isEmpty())
            if (const QString e = outputFileError(file, a.dir); !e.isEmpty())
                return fail(e);
    // Painting text needs the fonts of a graphical application (offscreen is enough).
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return fail(QStringLiteral("l'impression demande une application graphique (QGuiApplication)."));

    store::Database db(a.dir);
    // Printing only reads, whatever the report.
    firm::logIn(db, firm::systemUser(firm::AccessLevel::ReadOnly, firm::AccessLevel::ReadOnly,
                                     firm::AccessLevel::ReadOnly));
    std::unique_ptr<printing::Report> report = registry.create(name, db, request);
    if (!csv.isEmpty()) {
        const int rows = printing::writeReportCsv(*report, csv);
        err() << rows << " ligne(s) dans " << QDir::toNativeSeparators(QFileInfo(csv).absoluteFilePath()) << Qt::endl;
    }
    if (!pdf.isEmpty()) {
        const printing::RenderSummary done = printing::renderToPdf(*report, pdf);
        err() << done.rows << " ligne(s) sur " << done.pages << " page(s) dans "
              << QDir::toNativeSeparators(QFileInfo(pdf).absoluteFilePath()) << Qt::endl;
    }
    return 0;
}

}  // namespace admin
