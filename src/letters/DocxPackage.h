#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace pugi {
class xml_document;
}

namespace letters {

// A .docx file held in memory: the zip's entries by name, and the XML parts the merge
// touches (the body, the headers, the footers) parsed once. Reading refuses anything
// that is not a sound document (not a zip, no body part, malformed XML, an entry larger
// than a document can reasonably be, a name climbing out of the package) with a
// LetterError naming the file; nothing is ever extracted to disk.
class DocxPackage
{
public:
    DocxPackage();
    ~DocxPackage();
    DocxPackage(DocxPackage &&) noexcept;
    DocxPackage &operator=(DocxPackage &&) noexcept;

    static DocxPackage read(const QString &path);
    // Same checks on bytes already in memory; `name` is the file named in messages.
    static DocxPackage fromBytes(const QByteArray &bytes, const QString &name);

    // The main body part ("word/document.xml", or what the package relationships name).
    pugi::xml_document &body();
    // Headers and footers, in part name order.
    QStringList headerFooterParts() const;
    pugi::xml_document &part(const QString &name);

    // The package as zip bytes, the parsed parts serialised again.
    QByteArray toBytes() const;
    // Written under a temporary name in the target's folder, flushed, then renamed over
    // `path`: a reader never sees half a document. Throws LetterError.
    void write(const QString &path) const;

    static constexpr qint64 MaxEntrySize = 64LL * 1024 * 1024;     // inflated, one entry
    static constexpr qint64 MaxTotalSize = 256LL * 1024 * 1024;    // inflated, all entries
    static constexpr int MaxEntries = 4096;

private:
    QString m_name;
    QString m_bodyPart;
    std::map<QString, QByteArray> m_entries;            // raw bytes of every entry
    std::map<QString, std::unique_ptr<pugi::xml_document>> m_parsed;
};

// The words of the message that refuses a template.
QString unsoundDocumentMessage(const QString &path, const QString &reason);

}  // namespace letters
