/*
 * Builds small WordprocessingML fragments (runs, paragraphs, bookmarks) that the tests nest into
 * the parts of letters::DocxParts, which writeDocx packages into a .docx file on disk. table and
 * signet build the merge-source records and bookmark definitions that the merge engine is
 * constructed from. Fragments are plain strings, so callers compose them by concatenation and each
 * must be well formed on its own.
 */
#pragma once

#include "letters/BlankDocument.h"
#include "letters/MergeSources.h"

#include <QFile>
#include <QString>

// Small .docx templates written by the tests themselves, and the records they merge.
namespace letterfixtures {

inline QString run(const QString &text, const QString &props = {})
{
    // The text is HTML-escaped so that <, > and & become entities inside w:t. xml:space="preserve"
    // keeps leading and trailing spaces. Empty props leave out w:rPr entirely.
    return QStringLiteral("<w:r>") + (props.isEmpty() ? QString() : QStringLiteral("<w:rPr>") + props + QStringLiteral("</w:rPr>"))
           + QStringLiteral("<w:t xml:space=\"preserve\">") + text.toHtmlEscaped() + QStringLiteral("</w:t></w:r>");
}

inline QString para(const QString &inner)
{
    return QStringLiteral("<w:p>") + inner + QStringLiteral("</w:p>");
}

inline QString bookmark(int id, const QString &name, const QString &inner)
{
    // Start and end share the same id. An empty inner gives a collapsed bookmark with no text.
    return QStringLiteral("<w:bookmarkStart w:id=\"%1\" w:name=\"%2\"/>").arg(id).arg(name) + inner
           + QStringLiteral("<w:bookmarkEnd w:id=\"%1\"/>").arg(id);
}

inline bool writeDocx(const QString &path, const letters::DocxParts &parts)
{
    QFile f(path);
    // Returns false if the file cannot be opened or if buildDocx produced nothing to write.
    return f.open(QIODevice::WriteOnly) && f.write(letters::buildDocx(parts)) > 0;
}

inline letters::SourceTable table(const QString &database, const QString &name,
                                  const QList<QPair<QString, QString>> &values)
{
    letters::SourceTable t;
    t.database = database;
    t.table = name;
    // Field order is kept in fields, while values is keyed by field name. A repeated name appears
    // twice in fields and keeps the last value.
    for (const auto &v : values) {
        t.fields << v.first;
        t.values.insert(v.first, v.second);
    }
    return t;
}

inline letters::SignetDefinition signet(const QString &code, const QString &champs, const QString &format = {},
                                        const QString &fonction = {}, const QString &formule = {},
                                        const QString &database = QStringLiteral("clients"),
                                        const QString &tableName = QStringLiteral("CLIENTS"))
{
    // The aggregate order puts formule before fonction, although the parameters take fonction
    // first. The sixth member is always left empty.
    return {code, champs, format, formule, fonction, QString(), database, tableName};
}

}  // namespace letterfixtures
