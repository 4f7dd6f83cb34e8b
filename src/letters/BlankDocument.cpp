/*
 * Writes small Word .docx files from scratch. docxEntries wraps the caller's body, header and
 * footer XML in fixed package parts: content types, relationships, styles and a section with page
 * size and margins. zipOf packs the named entries into an in-memory zip with libzip, and buildDocx
 * chains the two. blankDocument uses this path for a single empty paragraph, and
 * placeBlankDocument saves that package into a templates folder only when no file of that name is
 * already there.
 */
#include "letters/BlankDocument.h"

#include "letters/DocxPackage.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <zip.h>

namespace letters {

namespace {

// The namespaces written into the document, header and footer roots. WordNs is bound to the w:
// prefix and RelNs to the r: prefix, which the section's header and footer references use.
const char *const WordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char *const RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

}  // namespace

// The archive is written into a growable memory buffer. zip_source_keep adds a reference so the
// buffer survives zip_close, which would otherwise free it along with the archive, and can then be
// reopened and read back whole.
QByteArray zipOf(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    for (const auto &e : entries) {
        // Each source points at the QByteArray's data without copying it (freep is 0). `entries`
        // must therefore stay alive until zip_close, which is when libzip actually reads and
        // compresses the data.
        zip_source_t *src = zip_source_buffer(archive, e.second.constData(), zip_uint64_t(e.second.size()), 0);
        zip_file_add(archive, e.first.constData(), src, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    QByteArray out;
    // Reads the finished archive back: seek to the end to learn the size, rewind, then read it all
    // in one call. zip_source_free then drops the last reference to the buffer.
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    out.resize(qsizetype(size));
    zip_source_read(buffer, out.data(), zip_uint64_t(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    return out;
}

QByteArray buildDocx(const DocxParts &parts)
{
    return zipOf(docxEntries(parts));
}

QList<QPair<QByteArray, QByteArray>> docxEntries(const DocxParts &parts)
{
    // Header and footer parts are added only when their strings are non-empty. The three places
    // that name them (content types, document relationships, section properties) all test these
    // two flags, so the package never refers to a part it lacks.
    const bool header = !parts.header.isEmpty();
    const bool footer = !parts.footer.isEmpty();
    const QByteArray decl("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    QByteArray types = decl
        + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "<Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>";
    if (header)
        types += "<Override PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
    if (footer)
        types += "<Override PartName=\"/word/footer1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>";
    types += "</Types>";
    // The package relationship names word/document.xml as the office document.
    // DocxPackage::fromBytes looks up this relationship to find the body.
    const QByteArray rels = decl
        + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
          "</Relationships>";
    // The relationship ids are fixed: rId1 for styles, rId2 for the header, rId3 for the footer.
    // The section properties below refer to rId2 and rId3 by these literal ids, so changing one
    // side means changing the other.
    QByteArray docRels = decl
        + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    if (header)
        docRels += "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>";
    if (footer)
        docRels += "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>";
    docRels += "</Relationships>";
    // Sets document-wide run defaults (fonts, size, French language) and declares the default
    // paragraph and table styles.
    const QByteArray styles = decl + "<w:styles xmlns:w=\"" + WordNs
                              + "\"><w:docDefaults><w:rPrDefault><w:rPr>"
                                "<w:rFonts w:ascii=\"Liberation Serif\" w:hAnsi=\"Liberation Serif\" w:cs=\"Liberation Serif\"/>"
                                "<w:sz w:val=\"24\"/><w:lang w:val=\"fr-FR\"/></w:rPr></w:rPrDefault></w:docDefaults>"
                                "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
                                "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/></w:style>"
                                "</w:styles>";
    // The section properties are appended after the caller's body content, so they end up as the
    // last child of w:body.
    QByteArray sect = "<w:sectPr>";
    if (header)
        sect += "<w:headerReference w:type=\"default\" r:id=\"rId2\"/>";
    if (footer)
        sect += "<w:footerReference w:type=\"default\" r:id=\"rId3\"/>";
    sect += "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1417\" "
            "w:left=\"1417\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";
    // parts.body is inserted as raw UTF-8, not escaped. It must already be well-formed
    // WordprocessingML fragments, or the whole document.xml becomes malformed.
    const QByteArray document = decl + "<w:document xmlns:w=\"" + WordNs + "\" xmlns:r=\"" + RelNs + "\"><w:body>"
                                + parts.body.toUtf8() + sect + "</w:body></w:document>";
    // [Content_Types].xml is first in the list, and zipOf adds entries in the list's order.
    QList<QPair<QByteArray, QByteArray>> entries{{"[Content_Types].xml", types},
                                                 {"_rels/.rels", rels},
                                                 {"word/document.xml", document},
                                                 {"word/_rels/document.xml.rels", docRels},
                                                 {"word/styles.xml", styles}};
    // The header and footer roots declare both namespaces, so their inner XML can use w: elements
    // and r: ids like the body.
    if (header)
        entries.append({"word/header1.xml", decl + "<w:hdr xmlns:w=\"" + WordNs + "\" xmlns:r=\"" + RelNs + "\">"
                                                + parts.header.toUtf8() + "</w:hdr>"});
    if (footer)
        entries.append({"word/footer1.xml", decl + "<w:ftr xmlns:w=\"" + WordNs + "\" xmlns:r=\"" + RelNs + "\">"
                                                + parts.footer.toUtf8() + "</w:ftr>"});
    return entries;
}

QByteArray blankDocument()
{
    // The body is one empty paragraph. Header and footer are empty, so the package has neither
    // part.
    return buildDocx({QStringLiteral("<w:p/>"), {}, {}});
}

// An existing file is left untouched and counts as success, so a blank template someone edited is
// never overwritten. QSaveFile writes to a temporary file and commit() renames it onto the path,
// so a failed write leaves no partial file. The && chain stops at the first failing step.
bool placeBlankDocument(const QString &templatesFolder)
{
    const QString path = QDir(templatesFolder).filePath(blankDocumentName());
    if (QFile::exists(path))
        return true;
    QSaveFile out(path);
    const QByteArray bytes = blankDocument();
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

}  // namespace letters
