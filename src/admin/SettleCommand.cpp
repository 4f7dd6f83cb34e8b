// ardo-admin settle: records a client's payment against its receipts exactly as the
// settlement screen does, through the same routine. Each question of the screen is
// answered by an option; where the answer is missing the command stops with the screen's
// message and writes nothing.

#include "admin/Commands.h"

#include "admin/CommandSupport.h"
#include "firm/Session.h"
#include "receipts/Settlement.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QTextStream>

namespace admin {

namespace {

// "12,13,20" → the numbers; empty for a malformed list.
std::optional<QList<int>> numberList(const QString &text)
{
    QList<int> numbers;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n <= 0)
            return std::nullopt;
        numbers << n;
    }
    return numbers;
}

// The option that answers each question, named when it is missing.
QString missingAnswer(const receipts::SettlementQuestion &q)
{
    using K = receipts::SettlementQuestionKind;
    switch (q.kind) {
    case K::NewDeposit:
    case K::Shares: return QStringLiteral("--excess acompte");
    case K::ProfitOrDeposit: return QStringLiteral("--excess acompte ou --excess profit");
    case K::Loss: return QStringLiteral("--accept-loss");
    case K::FutureDate:
    case K::Equal: break;
    }
    return {};
}

}  // namespace

int runSettle(const QStringList &arguments)
{
    const Arguments a = parseArguments(
        arguments,
        {QStringLiteral("--client"), QStringLiteral("--amount"), QStringLiteral("--means"), QStringLiteral("--journal"),
         QStringLiteral("--date"), QStringLiteral("--paid"), QStringLiteral("--share"), QStringLiteral("--deposits"),
         QStringLiteral("--excess")},
        {QStringLiteral("--accept-loss")});
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet."), folderNotFound);
        !e.isEmpty())
        return fail(e);
    // A missing means of payment is the screen's own message, given by the routine.
    for (const char *required : {"--client", "--amount", "--journal"})
        if (!a.has(QLatin1String(required)))
            return fail(QStringLiteral("option %1 manquante.\n").arg(QLatin1String(required)) + usage());

    receipts::SettlementRequest request;
    bool ok = false;
    request.clientNumber = a.value(QStringLiteral("--client")).toInt(&ok);
    if (!ok || request.clientNumber <= 0)
        return fail(QStringLiteral("numéro de client incorrect : %1").arg(a.value(QStringLiteral("--client"))));
    const store::EnteredAmount amount = store::readEnteredAmount(a.value(QStringLiteral("--amount")));
    if (!amount)
        return fail(amount.error);
    // A negative amount is a payment made to the client ("Décaissement").
    request.direction = amount.amount->isNegative() ? receipts::SettlementDirection::PayOut
                                                    : receipts::SettlementDirection::Receipt;
    request.amount = amount.amount->abs();
    request.means = a.value(QStringLiteral("--means"));
    request.journal = a.value(QStringLiteral("--journal"));
    request.date = QDate::currentDate();
    if (const QString e = dateOptionError(a, QStringLiteral("--date"), &request.date); !e.isEmpty())
        return fail(e);
    for (const auto &[option, list] : {std::pair{QStringLiteral("--paid"), &request.paidReceipts},
                                       std::pair{QStringLiteral("--share"), &request.sharedReceipts},
                                       std::pair{QStringLiteral("--deposits"), &request.deposits}}) {
        if (!a.has(option))
            continue;
        const std::optional<QList<int>> numbers = numberList(a.value(option));
        if (!numbers)
            return fail(QStringLiteral("liste de numéros incorrecte pour %1 : %2").arg(option, a.value(option)));
        *list = *numbers;
    }
    if (a.has(QStringLiteral("--excess"))) {
        const QString excess = a.value(QStringLiteral("--excess"));
        if (excess == QLatin1String("acompte"))
            request.answers.excess = receipts::ExcessChoice::Deposit;
        else if (excess == QLatin1String("profit"))
            request.answers.excess = receipts::ExcessChoice::Profit;
        else
            return fail(QStringLiteral("--excess attend « acompte » ou « profit », pas « %1 ».").arg(excess));
    }
    request.answers.acceptLoss = a.has(QStringLiteral("--accept-loss"));
    // Running the command confirms "Règlements = restes dûs ! Valider ?", and a payment
    // dated after today leaves its receipts in "V", as its date says.
    request.answers.acceptEqual = true;
    request.answers.futureAsV = true;

    store::Database db(a.dir);
    // A settlement writes the accounts only.
    firm::logIn(db, firm::systemUser(firm::AccessLevel::None, firm::AccessLevel::None, firm::AccessLevel::Total));

    // The payer lines and the remark as the screen proposes them.
    const receipts::ClientParty client = receipts::clientByNumber(db, request.clientNumber);
    request.payer = client.nom;
    request.payer2 = client.prenom;
    request.remark = receipts::defaultSettlementRemark(client.number, client.nom, client.prenom);

    // No account is created from the command line: a missing one stops it with the
    // screen's message.
    QString missing;
    receipts::PostingQuestions questions;
    questions.createCompany = [&missing](const receipts::CompanyRequest &r) -> std::optional<receipts::CompanyAnswer> {
        missing = QStringLiteral("Code compagnie inexistant ! (%1) Veuillez le créer avant de continuer.").arg(r.code);
        return std::nullopt;
    };
    questions.createAccount = [&missing](const receipts::AccountRequest &r) -> std::optional<receipts::AccountAnswer> {
        missing = r.message + QStringLiteral(" (") + r.number + QLatin1Char(')');
        return std::nullopt;
    };

    const receipts::SettlementOutcome outcome = receipts::settle(db, request, questions);
    switch (outcome.status) {
    case receipts::SettlementOutcome::Refused:
        return fail(outcome.message.contains(QStringLiteral("rien n'a été enregistré"), Qt::CaseInsensitive)
                        ? outcome.message
                        : outcome.message + QStringLiteral(" Rien n'a été enregistré."));
    case receipts::SettlementOutcome::Cancelled:
        return fail((missing.isEmpty() ? QStringLiteral("Opération annulée.") : missing)
                    + QStringLiteral(" Rien n'a été enregistré."));
    case receipts::SettlementOutcome::Question: {
        QString message = outcome.question.caption + QStringLiteral(" : ") + outcome.question.text;
        message.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString option = missingAnswer(outcome.question);
        return fail(message + QStringLiteral("\nRien n'a été enregistré")
                    + (option.isEmpty() ? QStringLiteral(".") : QStringLiteral(" : répondez avec ") + option + QLatin1Char('.')));
    }
    case receipts::SettlementOutcome::Done: break;
    }

    const receipts::SettlementResult &r = outcome.result;
    out() << "Règlement effectué." << Qt::endl;
    if (r.paymentGroup > 0)
        out() << "Écriture de règlement n° " << r.paymentGroup << "." << Qt::endl;
    for (int receipt : r.paidReceipts)
        out() << "Quittance n° " << receipt << " réglée (" << r.situation << ")." << Qt::endl;
    for (int receipt : r.sharedReceipts)
        out() << "Quittance n° " << receipt << " : acompte imputé (A)." << Qt::endl;
    if (r.excessDeposit > 0)
        out() << "Acompte n° " << r.excessDeposit << " créé pour l'excédent." << Qt::endl;
    if (r.profit > store::Money())
        out() << "Profit de " << receipts::settlementAmountText(r.profit) << " enregistré." << Qt::endl;
    else if (r.profit < store::Money())
        out() << "Perte de " << receipts::settlementAmountText(-r.profit) << " enregistrée." << Qt::endl;
    return 0;
}

}  // namespace admin
