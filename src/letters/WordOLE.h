#pragma once

#include "letters/DocxPackage.h"
#include "letters/MergeSources.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

#include <pugixml.hpp>

namespace letters {

// The merge engine: fills a .docx template's merge points from the current records of a
// MergeSources registry and the codes of def_signets.
//
// Merge points:
// - bookmarks (w:bookmarkStart / w:bookmarkEnd paired by id) named after a def_signets
//   CODE, compared without regard to case; the bookmark's content becomes one run with
//   the formatting of its first run (line breaks as w:br), the bookmark stays around it,
//   so a merged document can be merged again. Names beginning with "_" (the word
//   processor's own) are left alone.
// - keywords ^table.field^ typed anywhere, also split over several runs; the value is
//   written once and never scanned again (a value that looks like a keyword stays).
// Both are filled in the body, the headers and the footers. A faulty merge point gets its
// error text at its place and the merge goes on.
//
// A document may stack several copies of templates (due notices): AjouterCopie finishes
// the current copy and appends the template's body after a page break. From then on the
// filling operations (FusionnerTout, RemplirSignet, RepeterLigne, ...) act on that last
// copy and on the headers and footers; the copies before it are final. The caller may
// change the registry's records between copies (sources()).
//
// Nothing is written until Enregistrer; a template is only read.
class TWordOLE
{
public:
    TWordOLE(SignetDefinitions definitions, MergeSources sources);
    ~TWordOLE();

    // The clock of DATETIME and MAX_PAIEMENT (now, unless set).
    void setNow(const QDateTime &now) { m_now = now; }
    QDateTime now() const { return m_now.isValid() ? m_now : QDateTime::currentDateTime(); }

    MergeSources &sources() { return m_sources; }
    const SignetDefinitions &definitions() const { return m_definitions; }

    // Reads the document; throws LetterError (naming the file) for anything unsound.
    void OuvrirDocument(const QString &path);
    bool documentOuvert() const { return m_open; }
    void FermerDocument();

    // Every bookmark, then every keyword, of the current copy and the headers and footers.
    void FusionnerTout();
    // The bookmark `name`'s content becomes `value` as given (no lookup); nothing when
    // the document has no such bookmark.
    void RemplirSignet(const QString &name, const QString &value);
    bool signetExiste(const QString &name) const;

    QString ValeurSignet(const QString &code) const;
    static QString Civilite(const QString &code);

    // Repeated table rows. A table row carries the bookmark "repete"; its cells hold
    // placeholder texts equal to field names, each bookmarked under the field name in
    // lower case. RepeterLigne(fields, n) adds a copy of that row below the rows already
    // added (rows stand in the order of the calls) and bookmarks the placeholders of the
    // copy as field name + n ("num_police3"), to be filled with RemplirSignet. Nothing
    // happens unless n > 0 and "repete" exists.
    void RepeterLigne(const QStringList &fields, int n);
    // Deletes the model row (the row of the first repeated field bookmark).
    void SupprimerLigneModele();
    // Removes the "repete" bookmark (its text stays) and the "fin_document" marker with
    // the paragraph it closes.
    void TerminerMarqueurs();
    // SupprimerLigneModele then TerminerMarqueurs: the copy is final.
    void TerminerCopie();
    // Finishes the current copy, then appends a page break and the body of the template
    // `path` (read once per engine, then reused): the new copy's bookmarks are the ones
    // filled from now on. The template must share the parts its body refers to (styles,
    // images) with the open document: in practice, the same template again.
    void AjouterCopie(const QString &path);

    // Writes the document to `path` (temporary name, then renamed). Throws LetterError.
    void Enregistrer(const QString &path);
    QByteArray documentBytes() const;

    // The texts of the error merge points.
    static QString signetError(int number, const QString &code);
    static QString keywordError(int number, const QString &keyword);

    // A bookmark of the document: its part (empty for the body) and its two ends.
    struct Mark {
        QString part;
        pugi::xml_node start;
        pugi::xml_node end;
        bool current = true;   // in the copy being filled, or in a header or footer
    };

private:
    void requireOpen() const;
    void indexBookmarks();
    void ensureIndex();
    QList<Mark> marksNamed(const QString &lowerName) const;
    void fillMark(const Mark &mark, const QString &value);
    void removeMark(const Mark &mark);
    void fillKeywords(pugi::xml_node root, bool currentCopyOnly);
    void fillKeywordsOfParagraph(pugi::xml_node paragraph);
    QString keywordValue(const QString &keyword) const;
    int nextBookmarkId();

    SignetDefinitions m_definitions;
    MergeSources m_sources;
    QDateTime m_now;
    bool m_open = false;
    QString m_path;
    std::unique_ptr<DocxPackage> m_package;
    std::map<QString, std::unique_ptr<DocxPackage>> m_copyTemplates;
    std::unique_ptr<struct TWordOLEState> m_state;
    QString m_firstRepeated;
};

// The text of a document's body (paragraphs on lines, tabs, line breaks as new lines, page
// breaks as form feeds), then of its headers and footers; for checks and the verb.
QString documentText(const DocxPackage &package);
QString documentText(const QString &path);

}  // namespace letters
