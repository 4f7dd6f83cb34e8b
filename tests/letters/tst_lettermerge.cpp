/*
 * Drives the merge engine TWordOLE over .docx templates that the tests write with LetterFixtures.
 * Each engine is built from definitions() and sources(), then runs OuvrirDocument, FusionnerTout
 * and Enregistrer in that order. documentText reads back the plain text, with paragraphs joined by
 * newlines and copies separated by form feeds. The cases cover bookmark values and their numbered
 * error texts, ^table.field^ keywords split across runs, headers and footers, merging twice,
 * repeated table rows, stacked copies, refusal of unsound or randomly mutated archives, and PDF
 * conversion through LibreOffice.
 */
#include "letters/LetterFixtures.h"

#include "letters/DocumentOperations.h"
#include "letters/DocxPackage.h"
#include "letters/Formats.h"
#include "letters/LetterError.h"
#include "letters/WordOLE.h"

#include <functional>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace letterfixtures;
using letters::TWordOLE;

// The merge engine over .docx templates written by the tests.
class TestLetterMerge : public QObject
{
    Q_OBJECT

private:
    // One temporary folder serves every test of the object, so each test uses its own file names.
    QTemporaryDir m_dir;
    letters::SignetDefinitions definitions() const;
    letters::MergeSources sources() const;
    QString merged(const letters::DocxParts &parts, const QString &name = QStringLiteral("t.docx"));

private Q_SLOTS:
    void bookmarkValues_data();
    void bookmarkValues();
    void bookmarkReplacedKeepsFirstRunFormatting();
    void hiddenBookmarkLeftAlone();
    void keywords_data();
    void keywords();
    void headersAndFootersMerged();
    void mergingTwiceGivesTheSameText();
    void repeatedRowsInRecordOrder();
    void stackedCopies();
    void civilite_data();
    void civilite();
    void unsoundTemplatesRefused_data();
    void unsoundTemplatesRefused();
    void mutatedTemplatesNeverCrash();
    void mergedDocumentOpensInLibreOffice();
    void withoutLibreOfficePdfSaysSo();
};

letters::SignetDefinitions TestLetterMerge::definitions() const
{
    letters::SignetDefinitions d;
    // signet's arguments are code, field, format, function, formula, then database and table,
    // which default to clients/CLIENTS.
    d.add(signet(QStringLiteral("nom_client"), QStringLiteral("NOM"), QStringLiteral("UPPER")));
    d.add(signet(QStringLiteral("prenom"), QStringLiteral("PRENOM"), QStringLiteral("UCFIRST")));
    d.add(signet(QStringLiteral("naissance"), QStringLiteral("DATE_NAISSANCE"), QStringLiteral("dd/mm/yyyy")));
    d.add(signet(QStringLiteral("nom_date"), QStringLiteral("NOM"), QStringLiteral("dd/mm/yyyy")));
    d.add(signet(QStringLiteral("adresse"), QStringLiteral("ADRESSE")));
    d.add(signet(QStringLiteral("absent"), QStringLiteral("PAS_DE_CHAMP")));
    // TITRE takes the TITRE field. The "civilite" row expects "Mme" to become "Madame", although
    // Civilite("Mme") alone gives "Monsieur", so the value is upper-cased first.
    d.add(signet(QStringLiteral("civilite"), {}, {}, QStringLiteral("TITRE"), QStringLiteral("TITRE")));
    d.add(signet(QStringLiteral("aujourdhui"), {}, QStringLiteral("dd/mm/yyyy"), QStringLiteral("DATETIME")));
    // With DELAI 30 and the engine's clock set to 13/12/2026, the expected date is 30 days later:
    // 12/01/2027.
    d.add(signet(QStringLiteral("echeance_max"), QStringLiteral("DELAI"), QStringLiteral("dd/mm/yyyy"), QStringLiteral("MAX_PAIEMENT")));
    // Operators apply from left to right: (10 + 5) * 3 = 45, not 10 + 15 = 25.
    d.add(signet(QStringLiteral("calcul"), {}, QStringLiteral("0.00"), QStringLiteral("OPERATION"), QStringLiteral("A+B*C")));
    d.add(signet(QStringLiteral("division"), {}, QStringLiteral("0.00"), QStringLiteral("OPERATION"), QStringLiteral("A/ZERO")));
    // 10 / 3 under the 0.00 picture gives 3.33. A/ZERO divides by the field ZERO, which holds 0,
    // and yields error -6.
    d.add(signet(QStringLiteral("tiers"), {}, QStringLiteral("0.00"), QStringLiteral("OPERATION"), QStringLiteral("A/C")));
    // The database "autre" is not among the sources, yet the expected value is 0.00 rather than an
    // error text.
    d.add(signet(QStringLiteral("calcul_ailleurs"), {}, QStringLiteral("0.00"), QStringLiteral("OPERATION"), QStringLiteral("A+B"),
                 QStringLiteral("autre"), QStringLiteral("AUTRE")));
    d.add(signet(QStringLiteral("police_ailleurs"), QStringLiteral("NUM_POLICE"), {}, {}, {}, QStringLiteral("polices"),
                 QStringLiteral("POLICES")));
    // Neither a field nor a function, which yields error -2.
    d.add(signet(QStringLiteral("vide_calc"), {}, {}, {}, {}));
    d.add(signet(QStringLiteral("num_police"), QStringLiteral("NUM_POLICE"), {}, {}, {}, QStringLiteral("polices"),
                 QStringLiteral("POLICES")));
    d.add(signet(QStringLiteral("prime"), QStringLiteral("PRIME"), QStringLiteral("0.00"), {}, {}, QStringLiteral("polices"),
                 QStringLiteral("POLICES")));
    d.add(signet(QStringLiteral("repete"), QStringLiteral("NOM")));
    // The only definition on field A. The keyword rows expect ^clients.a^ to take its 0.00 picture
    // (10.00), while ^clients.b^, with no definition, stays 5.
    d.add(signet(QStringLiteral("cout"), QStringLiteral("A"), QStringLiteral("0.00")));
    return d;
}

letters::MergeSources TestLetterMerge::sources() const
{
    letters::MergeSources s;
    // NOM holds accented letters so that UPPER must give HÉLÈNE DÙPONT. PIEGE holds text shaped
    // like a keyword, and that value must not be expanded again.
    s.add(table(QStringLiteral("clients"), QStringLiteral("clients"),
                {{QStringLiteral("NUM_CLIENT"), QStringLiteral("42")},
                 {QStringLiteral("NOM"), QStringLiteral("Hélène Dùpont")},
                 {QStringLiteral("PRENOM"), QStringLiteral("JEAN-MARIE")},
                 {QStringLiteral("TITRE"), QStringLiteral("Mme")},
                 {QStringLiteral("DATE_NAISSANCE"), QStringLiteral("05/03/1970")},
                 {QStringLiteral("ADRESSE"), QStringLiteral("12 rue des Lilas\nBâtiment B")},
                 {QStringLiteral("DELAI"), QStringLiteral("30")},
                 {QStringLiteral("A"), QStringLiteral("10")},
                 {QStringLiteral("B"), QStringLiteral("5")},
                 {QStringLiteral("C"), QStringLiteral("3")},
                 {QStringLiteral("ZERO"), QStringLiteral("0")},
                 {QStringLiteral("PIEGE"), QStringLiteral("^clients.nom^")}}));
    // A login table is present, yet keywords on it are refused with -4.
    s.add(table(QStringLiteral("login"), QStringLiteral("login"), {{QStringLiteral("MOT_DE_PASSE"), QStringLiteral("x")}}));
    return s;
}

QString TestLetterMerge::merged(const letters::DocxParts &parts, const QString &name)
{
    const QString path = m_dir.filePath(name);
    // Returns a marker text instead of failing here, so the caller's comparison fails and shows
    // it.
    if (!writeDocx(path, parts))
        return QStringLiteral("(fixture not written)");
    TWordOLE engine(definitions(), sources());
    // The fixed clock makes DATETIME and MAX_PAIEMENT give the same dates on every run.
    engine.setNow(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    engine.OuvrirDocument(path);
    engine.FusionnerTout();
    const QString out = m_dir.filePath(QStringLiteral("out-") + name);
    engine.Enregistrer(out);
    return letters::documentText(out);
}

void TestLetterMerge::bookmarkValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("name in capitals") << "NOM_CLIENT" << "HÉLÈNE DÙPONT";
    QTest::newRow("UCFIRST") << "Prenom" << "Jean-marie";
    QTest::newRow("date picture") << "naissance" << "05/03/1970";
    QTest::newRow("date picture on a name is empty") << "nom_date" << "";
    QTest::newRow("line breaks kept") << "adresse" << "12 rue des Lilas\nBâtiment B";
    // Each error text carries a number: -1 for an unknown code, -0 for a table missing from the
    // sources, -2 for no field and no function, -3 for a missing field.
    QTest::newRow("unknown code") << "inconnu" << "[-1] : ERREUR DE SIGNET [inconnu]";
    QTest::newRow("table not among the sources") << "police_ailleurs" << "[-0] : ERREUR DE SIGNET [police_ailleurs]";
    QTest::newRow("no field and no function") << "vide_calc" << "[-2] : ERREUR DE SIGNET [vide_calc]";
    QTest::newRow("missing field goes on") << "absent" << "[-3] : ERREUR DE SIGNET [absent]";
    QTest::newRow("TITRE upper-cases first") << "civilite" << "Madame";
    QTest::newRow("DATETIME") << "aujourdhui" << "13/12/2026";
    QTest::newRow("MAX_PAIEMENT") << "echeance_max" << "12/01/2027";
    QTest::newRow("OPERATION left to right") << "calcul" << "45.00";
    QTest::newRow("OPERATION rounded division") << "tiers" << "3.33";
    QTest::newRow("OPERATION division by zero") << "division" << "[-6] : ERREUR DE CALCUL [division]";
    QTest::newRow("OPERATION unknown table") << "calcul_ailleurs" << "0.00";
}

void TestLetterMerge::bookmarkValues()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    // The bookmark sits between "<" and ">", so the expected text is the value alone inside the
    // brackets. The cased names (NOM_CLIENT, Prenom) still match the lower-case codes.
    const QString text = merged({para(run(QStringLiteral("<")) + bookmark(7, name, run(QStringLiteral("ancien texte")))
                                      + run(QStringLiteral(">"))),
                                 {}, {}});
    QCOMPARE(text, QStringLiteral("<") + shown + QStringLiteral(">"));
}

void TestLetterMerge::bookmarkReplacedKeepsFirstRunFormatting()
{
    const QString path = m_dir.filePath(QStringLiteral("gras.docx"));
    // The first bookmark covers two runs, the first bold. The second bookmark is empty and sits
    // after "suite", so its value joins that paragraph with no line break.
    QVERIFY(writeDocx(path, {para(bookmark(3, QStringLiteral("nom_client"),
                                           run(QStringLiteral("A"), QStringLiteral("<w:b/>")) + run(QStringLiteral("B"))))
                                 + para(run(QStringLiteral("suite")) + bookmark(4, QStringLiteral("prenom"), QString())),
                             {}, {}}));
    TWordOLE engine(definitions(), sources());
    engine.OuvrirDocument(path);
    engine.FusionnerTout();
    const letters::DocxPackage out = letters::DocxPackage::fromBytes(engine.documentBytes(), path);
    QCOMPARE(letters::documentText(out), QStringLiteral("HÉLÈNE DÙPONT\nsuiteJean-marie"));
    // out is const, so a cast is needed to reach its XML tree.
    auto &body = const_cast<letters::DocxPackage &>(out).body();
    // The first w:r of the first body paragraph must carry the whole value and keep the bold of
    // the first run it replaced.
    const pugi::xml_node firstRun = body.child("w:document").child("w:body").child("w:p").child("w:r");
    QVERIFY(firstRun.child("w:rPr").child("w:b"));
    QCOMPARE(QString::fromUtf8(firstRun.child("w:t").text().get()), QStringLiteral("HÉLÈNE DÙPONT"));
    // The bookmark stays around the value, so the letter can be merged again.
    QVERIFY(engine.signetExiste(QStringLiteral("NOM_CLIENT")));
}

void TestLetterMerge::hiddenBookmarkLeftAlone()
{
    // _GoBack has no definition, yet it gets no error text and its content stays.
    const QString text = merged({para(run(QStringLiteral("avant ")) + bookmark(0, QStringLiteral("_GoBack"), run(QStringLiteral("gardé")))
                                      + run(QStringLiteral(" après"))),
                                 {}, {}});
    QCOMPARE(text, QStringLiteral("avant gardé après"));
}

void TestLetterMerge::keywords_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("keyword in one run") << para(run(QStringLiteral("Bonjour ^clients.prenom^ !"))) << "Bonjour Jean-marie !";
    // The keyword spans three runs with italic in the middle, and it is still recognised and
    // replaced as a whole.
    QTest::newRow("keyword split over three runs")
        << para(run(QStringLiteral("Nom : ^cli")) + run(QStringLiteral("ents.no"), QStringLiteral("<w:i/>")) + run(QStringLiteral("m^.")))
        << "Nom : HÉLÈNE DÙPONT.";
    QTest::newRow("keyword in capitals") << para(run(QStringLiteral("^CLIENTS.NUM_CLIENT^"))) << "42";
    // Without a dot there is no table, which gives -4, as an unknown table does. A known table
    // with an unknown field gives -5.
    QTest::newRow("no full stop") << para(run(QStringLiteral("^nom^"))) << "[-4] : ERREUR DE MOT CLEF [nom]";
    QTest::newRow("unknown table") << para(run(QStringLiteral("^polices.num^"))) << "[-4] : ERREUR DE MOT CLEF [polices.num]";
    QTest::newRow("unknown field") << para(run(QStringLiteral("^clients.rien^"))) << "[-5] : ERREUR DE MOT CLEF [clients.rien]";
    QTest::newRow("login never a source") << para(run(QStringLiteral("^login.mot_de_passe^")))
                                          << "[-4] : ERREUR DE MOT CLEF [login.mot_de_passe]";
    // The inserted value is not scanned again, so PIEGE's keyword-shaped text stays as is.
    QTest::newRow("value like a keyword kept") << para(run(QStringLiteral("[^clients.piege^]"))) << "[^clients.nom^]";
    QTest::newRow("two keywords") << para(run(QStringLiteral("^clients.a^-^clients.b^"))) << "10.00-5";
    QTest::newRow("lone carets are text") << para(run(QStringLiteral("2^3 et 4^2"))) << "2^3 et 4^2";
    QTest::newRow("keyword value with lines") << para(run(QStringLiteral("^clients.adresse^")))
                                              << "12 rue des Lilas\nBâtiment B";
    QTest::newRow("keyword takes the code's picture") << para(run(QStringLiteral("^clients.a^ €"))) << "10.00 €";
}

void TestLetterMerge::keywords()
{
    QFETCH(QString, body);
    QFETCH(QString, shown);
    QCOMPARE(merged({body, {}, {}}), shown);
}

void TestLetterMerge::headersAndFootersMerged()
{
    // The second part carries the bookmark and the third the keyword. The expected text puts the
    // third before the second.
    const QString text = merged({para(run(QStringLiteral("corps"))),
                                 para(bookmark(9, QStringLiteral("NOM_CLIENT"), run(QStringLiteral("x")))),
                                 para(run(QStringLiteral("Client n° ^clients.num_client^")))});
    // The body, then the footer and the header (parts in name order).
    QCOMPARE(text, QStringLiteral("corps\nClient n° 42\nHÉLÈNE DÙPONT"));
}

void TestLetterMerge::mergingTwiceGivesTheSameText()
{
    const QString path = m_dir.filePath(QStringLiteral("deux.docx"));
    // After the first merge the bookmarks remain around their values and the keyword is already
    // replaced. The second merge refills the same bookmarks and finds no keyword.
    QVERIFY(writeDocx(path, {para(bookmark(1, QStringLiteral("nom_client"), run(QStringLiteral("x"))) + run(QStringLiteral(" / ^clients.prenom^")))
                                 + para(bookmark(2, QStringLiteral("adresse"), run(QStringLiteral("a")))),
                             {}, {}}));
    const QString once = m_dir.filePath(QStringLiteral("deux-1.docx"));
    const QString twice = m_dir.filePath(QStringLiteral("deux-2.docx"));
    {
        TWordOLE engine(definitions(), sources());
        engine.OuvrirDocument(path);
        engine.FusionnerTout();
        engine.Enregistrer(once);
    }
    {
        TWordOLE engine(definitions(), sources());
        engine.OuvrirDocument(once);
        engine.FusionnerTout();
        engine.Enregistrer(twice);
    }
    QCOMPARE(letters::documentText(once), QStringLiteral("HÉLÈNE DÙPONT / Jean-marie\n12 rue des Lilas\nBâtiment B"));
    QCOMPARE(letters::documentText(twice), letters::documentText(once));
}

void TestLetterMerge::repeatedRowsInRecordOrder()
{
    const QString cell = QStringLiteral("<w:tc><w:p>%1</w:p></w:tc>");
    // The second row is the template row: the empty bookmark "repete" marks it for repetition, and
    // num_police and prime mark its cells.
    const QString tableXml = QStringLiteral("<w:tbl><w:tr>") + cell.arg(run(QStringLiteral("Police"))) + cell.arg(run(QStringLiteral("Prime")))
                             + QStringLiteral("</w:tr><w:tr>")
                             + cell.arg(bookmark(20, QStringLiteral("repete"), QString()) + bookmark(21, QStringLiteral("num_police"), run(QStringLiteral("NUM_POLICE"))))
                             + cell.arg(bookmark(22, QStringLiteral("prime"), run(QStringLiteral("PRIME"))))
                             + QStringLiteral("</w:tr></w:tbl>");
    const QString path = m_dir.filePath(QStringLiteral("lignes.docx"));
    // The bookmark fin_document and its "#" follow the table, and neither remains after the copy
    // is finished.
    QVERIFY(writeDocx(path, {para(run(QStringLiteral("Vos polices :"))) + tableXml
                                 + para(bookmark(30, QStringLiteral("fin_document"), run(QStringLiteral("#")))),
                             {}, {}}));
    TWordOLE engine(definitions(), sources());
    engine.OuvrirDocument(path);
    const QStringList fields{QStringLiteral("NUM_POLICE"), QStringLiteral("PRIME")};
    const QList<QPair<QString, QString>> records{{QStringLiteral("P-001"), QStringLiteral("100.5")},
                                                 {QStringLiteral("P-002"), QStringLiteral("20")},
                                                 {QStringLiteral("P-003"), QStringLiteral("3.333")}};
    for (int i = 0; i < records.size(); ++i) {
        // Each record first repeats the row, then fills the bookmarks suffixed with the record's
        // number (num_police1, prime1, …). The test formats the prime itself: 100.5 becomes 100.50
        // and 3.333 becomes 3.33.
        engine.RepeterLigne(fields, i + 1);
        engine.RemplirSignet(QStringLiteral("num_police%1").arg(i + 1), records[i].first);
        engine.RemplirSignet(QStringLiteral("prime%1").arg(i + 1), letters::formatValue(records[i].second, QStringLiteral("0.00")));
    }
    // Finishing the copy removes the marker bookmarks. The template row's own text (NUM_POLICE,
    // PRIME) does not appear in the output.
    engine.TerminerCopie();
    const QString out = m_dir.filePath(QStringLiteral("lignes-out.docx"));
    engine.Enregistrer(out);
    QCOMPARE(letters::documentText(out),
             QStringLiteral("Vos polices :\nPolice\nPrime\nP-001\n100.50\nP-002\n20.00\nP-003\n3.33"));
    QVERIFY(!engine.signetExiste(QStringLiteral("repete")));
    QVERIFY(!engine.signetExiste(QStringLiteral("fin_document")));
}

void TestLetterMerge::stackedCopies()
{
    const QString path = m_dir.filePath(QStringLiteral("avis.docx"));
    QVERIFY(writeDocx(path, {para(run(QStringLiteral("Avis pour ")) + bookmark(1, QStringLiteral("nom_client"), run(QStringLiteral("x"))))
                                 + para(run(QStringLiteral("Montant ^clients.a^"))),
                             {}, {}}));
    TWordOLE engine(definitions(), sources());
    engine.OuvrirDocument(path);
    const QStringList names{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    for (int i = 0; i < names.size(); ++i) {
        // Every name after the first appends a fresh copy of the template. The output shows a form
        // feed between copies.
        if (i > 0)
            engine.AjouterCopie(path);
        // The client record is copied, NOM and A are changed, and it is put back before merging.
        // Only the newest copy is expected to take the new values, since earlier copies keep ALPHA
        // and BETA.
        letters::SourceTable client = *engine.sources().find(QStringLiteral("clients"), QStringLiteral("clients"));
        client.values[QStringLiteral("NOM")] = names[i];
        client.values[QStringLiteral("A")] = QString::number(i + 1);
        engine.sources().replace(client);
        engine.FusionnerTout();
    }
    const QString out = m_dir.filePath(QStringLiteral("avis-out.docx"));
    engine.Enregistrer(out);
    QCOMPARE(letters::documentText(out), QStringLiteral("Avis pour ALPHA\nMontant 1.00\n\f\nAvis pour BETA\nMontant 2.00\n\f\n"
                                                        "Avis pour GAMMA\nMontant 3.00"));
}

void TestLetterMerge::civilite_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("word");
    QTest::newRow("M") << "M" << "Monsieur";
    QTest::newRow("MME") << "MME" << "Madame";
    QTest::newRow("MLE") << "MLE" << "Mademoiselle";
    // Codes are compared exactly. "Mme" matches none and falls back to "Monsieur", as empty does.
    QTest::newRow("mixed case is not compared loosely") << "Mme" << "Monsieur";
    QTest::newRow("empty") << "" << "Monsieur";
}

void TestLetterMerge::civilite()
{
    QFETCH(QString, code);
    QFETCH(QString, word);
    QCOMPARE(TWordOLE::Civilite(code), word);
}

void TestLetterMerge::unsoundTemplatesRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray good = letters::blankDocument();
    QTest::newRow("not a zip") << QByteArray("Ceci n'est pas un document") << "ce n'est pas une archive zip lisible";
    // Cutting a valid document in half breaks the zip's central directory.
    QTest::newRow("truncated") << good.left(good.size() / 2) << "ce n'est pas une archive zip lisible";
    // A zip without the body part.
    auto entries = [](const std::function<void(QList<QPair<QByteArray, QByteArray>> &)> &change) {
        QList<QPair<QByteArray, QByteArray>> e = letters::docxEntries({QStringLiteral("<w:p/>"), {}, {}});
        change(e);
        return letters::zipOf(e);
    };
    QTest::newRow("missing body") << entries([](auto &e) { e.removeAt(2); }) << "la partie word/document.xml manque";
    QTest::newRow("missing content types") << entries([](auto &e) { e.removeAt(0); })
                                           << "la partie [Content_Types].xml manque";
    QTest::newRow("path climbing out") << entries([](auto &e) { e[4].first = "../../styles.xml"; })
                                       << "un chemin sort du document : ../../styles.xml";
    QTest::newRow("absolute path") << entries([](auto &e) { e[4].first = "/etc/styles.xml"; })
                                   << "un chemin sort du document : /etc/styles.xml";
    // 65 MiB of zero bytes compresses to very little but inflates beyond the engine's limit.
    QTest::newRow("entry inflating beyond reason")
        << entries([](auto &e) { e.append({"word/media/bombe.bin", QByteArray(65 * 1024 * 1024, '\0')}); })
        << "une entrée se décompresse au-delà de toute mesure";
    // The run is opened and never closed, so the body is not well-formed XML.
    QTest::newRow("malformed XML") << letters::buildDocx({QStringLiteral("<w:p><w:r></w:p>"), {}, {}})
                                   << "XML malformé dans word/document.xml";
}

void TestLetterMerge::unsoundTemplatesRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(QStringLiteral("mauvais.docx"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TWordOLE engine(definitions(), sources());
    // Opening must throw a LetterError whose message is built from the path and the reason, with
    // the file name inside « ».
    try {
        engine.OuvrirDocument(path);
        QFAIL("an unsound template was read");
    } catch (const letters::LetterError &e) {
        QCOMPARE(e.message(), letters::unsoundDocumentMessage(path, reason));
        QVERIFY(e.message().contains(QStringLiteral("« mauvais.docx »")));
    }
    // After a refusal no document remains open on the engine.
    QVERIFY(!engine.documentOuvert());
}

void TestLetterMerge::mutatedTemplatesNeverCrash()
{
    // Every mutation is either refused with the file's name or merged to a sound document.
    const QByteArray good = letters::buildDocx({para(bookmark(1, QStringLiteral("nom_client"), run(QStringLiteral("x"))))
                                                    + para(run(QStringLiteral("^clients.prenom^"))),
                                                para(run(QStringLiteral("en-tête"))), {}});
    // A fixed seed makes the 3000 mutated documents the same on every run.
    QRandomGenerator random(20261213);
    int refused = 0, merged = 0;
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes = good;
        // Each document gets one to eight changes: overwrite a byte, delete 1 to 16 bytes, or
        // insert 1 to 8 copies of one random byte.
        const int changes = 1 + int(random.bounded(8));
        for (int c = 0; c < changes; ++c) {
            const int at = int(random.bounded(bytes.size()));
            switch (random.bounded(3)) {
            case 0: bytes[at] = char(random.bounded(256)); break;
            case 1: bytes.remove(at, 1 + int(random.bounded(16))); break;
            default: bytes.insert(at, QByteArray(1 + int(random.bounded(8)), char(random.bounded(256)))); break;
            }
        }
        try {
            // The bytes are first parsed under the name muté.docx, then opened from disk as
            // mute.docx. A refusal from either step must name its file. The merged output is
            // parsed again to check that it is readable.
            letters::DocxPackage p = letters::DocxPackage::fromBytes(bytes, QStringLiteral("muté.docx"));
            TWordOLE engine(definitions(), sources());
            Q_UNUSED(p);
            const QString path = m_dir.filePath(QStringLiteral("mute.docx"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
            f.close();
            engine.OuvrirDocument(path);
            engine.FusionnerTout();
            letters::DocxPackage::fromBytes(engine.documentBytes(), QStringLiteral("sortie.docx"));
            ++merged;
        } catch (const letters::LetterError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("muté.docx")) || e.message().contains(QStringLiteral("mute.docx")),
                     qPrintable(e.message()));
            ++refused;
        }
    }
    // The mutations must include at least one refusal.
    QVERIFY(refused > 0);
}

void TestLetterMerge::mergedDocumentOpensInLibreOffice()
{
    const QString soffice = letters::sofficeProgram();
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The test is skipped, not failed, when either program is missing.
    if (soffice.isEmpty() || pdftotext.isEmpty())
        QSKIP("LibreOffice or pdftotext is not installed");
    const QString path = m_dir.filePath(QStringLiteral("lo.docx"));
    // The header and footer are used, and the body's keyword is split across two runs.
    QVERIFY(writeDocx(path, {para(run(QStringLiteral("Madame ")) + bookmark(1, QStringLiteral("NOM_CLIENT"), run(QStringLiteral("x"))))
                                 + para(run(QStringLiteral("Prénom : ^cli")) + run(QStringLiteral("ents.prenom^"))),
                             para(run(QStringLiteral("Cabinet"))), para(run(QStringLiteral("Client ^clients.num_client^")))}));
    TWordOLE engine(definitions(), sources());
    engine.OuvrirDocument(path);
    engine.FusionnerTout();
    // A second merged copy means each text must appear twice in the PDF, with at least one form
    // feed between pages.
    engine.AjouterCopie(path);
    engine.FusionnerTout();
    const QString out = m_dir.filePath(QStringLiteral("lo-out.docx"));
    engine.Enregistrer(out);
    const QString pdf = m_dir.filePath(QStringLiteral("lo-out.pdf"));
    letters::convertToPdf(out, pdf);
    QVERIFY(QFile::exists(pdf));
    QProcess text;
    text.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    QCOMPARE(pages.count(QStringLiteral("Madame HÉLÈNE DÙPONT")), 2);
    QCOMPARE(pages.count(QStringLiteral("Prénom : Jean-marie")), 2);
    QCOMPARE(pages.count(QStringLiteral("Client 42")), 2);
    QCOMPARE(pages.count(QChar('\f')) >= 1, true);
}

void TestLetterMerge::withoutLibreOfficePdfSaysSo()
{
    const QString path = m_dir.filePath(QStringLiteral("sans-lo.docx"));
    QVERIFY(writeDocx(path, {para(run(QStringLiteral("x"))), {}, {}}));
    const QByteArray savedPath = qgetenv("PATH");
    // PATH points only at the temporary folder so soffice cannot be found. It is restored before
    // the comparison because a failing QCOMPARE leaves the function at once.
    qputenv("PATH", m_dir.path().toLocal8Bit());
    QString message;
    try {
        letters::convertToPdf(path, m_dir.filePath(QStringLiteral("sans-lo.pdf")));
    } catch (const letters::LetterError &e) {
        message = e.message();
    }
    qputenv("PATH", savedPath);
    QCOMPARE(message, QStringLiteral("LibreOffice est introuvable (programme soffice) : l'impression et le PDF ne sont pas "
                                     "disponibles. Le courrier reste enregistré."));
    // The failed conversion must leave no PDF behind.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("sans-lo.pdf"))));
}

QTEST_GUILESS_MAIN(TestLetterMerge)
#include "tst_lettermerge.moc"
