#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace letters {

// The parts of a small .docx written by the program itself: the body's inner XML (w:p,
// w:tbl ... without w:body) and, when given, one header's and one footer's inner XML.
struct DocxParts {
    QString body;
    QString header;
    QString footer;
};

// A zip of these entries, in this order (names as given, contents compressed).
QByteArray zipOf(const QList<QPair<QByteArray, QByteArray>> &entries);

// The entries of a complete .docx around `parts` (see buildDocx), to be zipped by zipOf.
QList<QPair<QByteArray, QByteArray>> docxEntries(const DocxParts &parts);

// A complete .docx (content types, relationships, styles with an A4 page) around `parts`.
QByteArray buildDocx(const DocxParts &parts);

// The blank document of a blank letter or template: one empty paragraph on an A4 page.
QByteArray blankDocument();

// The name of the blank document in courriers/modeles/.
inline QString blankDocumentName() { return QStringLiteral("vide.docx"); }

// Writes vide.docx into `templatesFolder` unless it is there; returns false when it
// could not be written.
bool placeBlankDocument(const QString &templatesFolder);

}  // namespace letters
