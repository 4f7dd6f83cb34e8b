/*
 * Reads a .docx from disk or memory into a DocxPackage and writes it back. The package keeps every
 * file entry's raw bytes by name, plus a parsed pugixml tree for the body part and for each
 * word/header*.xml and word/footer*.xml part. fromBytes rejects, each time with a French
 * LetterError: unsafe paths, duplicate, too many or oversized entries, a missing content-types
 * part or body, and malformed XML in the parts it parses. Callers edit the trees through body()
 * and part(). toBytes serialises the parsed parts, copies every other entry unchanged and zips
 * them with [Content_Types].xml first, and write() saves the result through QSaveFile.
 */
#include "letters/DocxPackage.h"

#include "letters/LetterError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <pugixml.hpp>
#include <zip.h>

namespace letters {

namespace {

// parse_declaration keeps the <?xml?> line as a node, so toBytes can tell whether a part had one.
// parse_ws_pcdata keeps whitespace-only text, such as a lone space in a run, which the default
// options would drop.
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;

// A name inside the package that would land outside it if anybody extracted it.
bool climbsOut(const QString &name)
{
    // Rejects empty names, absolute paths, backslashes, colons and NUL characters, then any ".."
    // segment. For example, word/../../x.xml climbs out and is refused, while word/document.xml
    // passes.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return true;
    for (const QString &piece : name.split(QLatin1Char('/')))
        if (piece == QLatin1String(".."))
            return true;
    return false;
}

bool isHeaderOrFooter(const QString &name)
{
    if (!name.startsWith(QLatin1String("word/")) || !name.endsWith(QLatin1String(".xml")))
        return false;
    const QString base = name.mid(5);
    return !base.contains(QLatin1Char('/'))
           && (base.startsWith(QLatin1String("header")) || base.startsWith(QLatin1String("footer")));
}

// Deleter for the read-only archive: zip_discard closes it without writing anything back.
struct ZipCloser {
    void operator()(zip_t *z) const
    {
        if (z)
            zip_discard(z);
    }
};

}  // namespace

QString unsoundDocumentMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Le document « %1 » n'est pas un document .docx valide (%2) : rien n'a été écrit.")
        .arg(QFileInfo(path).fileName(), reason);
}

DocxPackage::DocxPackage() = default;
DocxPackage::~DocxPackage() = default;
DocxPackage::DocxPackage(DocxPackage &&) noexcept = default;
DocxPackage &DocxPackage::operator=(DocxPackage &&) noexcept = default;

DocxPackage DocxPackage::read(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw LetterError(QStringLiteral("Le document « %1 » est introuvable.").arg(QDir::toNativeSeparators(path)));
    if (file.size() > MaxTotalSize)
        throw LetterError(unsoundDocumentMessage(path, QStringLiteral("fichier trop volumineux")));
    if (!file.open(QIODevice::ReadOnly))
        throw LetterError(QStringLiteral("Le document « %1 » ne peut pas être lu : %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
    return fromBytes(file.readAll(), path);
}

DocxPackage DocxPackage::fromBytes(const QByteArray &bytes, const QString &name)
{
    // Builds the exception with the file name and reason. Each call site throws it.
    auto refuse = [&](const QString &reason) { return LetterError(unsoundDocumentMessage(name, reason)); };
    DocxPackage p;
    p.m_name = name;

    zip_error_t error;
    zip_error_init(&error);
    // The buffer source reads `bytes` in place without copying, so the archive must not outlive
    // this call, and it does not.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw refuse(QStringLiteral("mémoire insuffisante"));
    }
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    // Once zip_open_from_source succeeds, the archive owns the source. Only this failure path
    // frees the source by hand.
    if (!archive) {
        zip_source_free(source);
        throw refuse(QStringLiteral("ce n'est pas une archive zip lisible"));
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count <= 0)
        throw refuse(QStringLiteral("archive vide"));
    if (count > MaxEntries)
        throw refuse(QStringLiteral("trop d'entrées"));
    // total is the running sum of uncompressed sizes and is checked before each entry is read. The
    // limit therefore also holds for many moderate entries, not only for one large one.
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || !(st.valid & ZIP_STAT_SIZE))
            throw refuse(QStringLiteral("entrée illisible"));
        const QString entry = QString::fromUtf8(st.name);
        if (climbsOut(entry))
            throw refuse(QStringLiteral("un chemin sort du document : %1").arg(entry.left(80)));
        if (entry.endsWith(QLatin1Char('/')))
            continue;   // a folder entry carries nothing
        // A second entry with the same name is refused rather than letting one copy silently win.
        if (p.m_entries.count(entry))
            throw refuse(QStringLiteral("entrée en double : %1").arg(entry.left(80)));
        if (qint64(st.size) > MaxEntrySize || total + qint64(st.size) > MaxTotalSize)
            throw refuse(QStringLiteral("une entrée se décompresse au-delà de toute mesure"));
        zip_file_t *f = zip_fopen_index(archive.get(), zip_uint64_t(i), 0);
        if (!f)
            throw refuse(QStringLiteral("entrée illisible : %1").arg(entry.left(80)));
        // Read one byte past the announced size: an entry that inflates beyond what its
        // header says is refused instead of being trusted.
        QByteArray data(qsizetype(st.size) + 1, Qt::Uninitialized);
        qint64 got = 0;
        // For example, st.size 100 gives a 101-byte buffer. A sound entry stops at got 100 when
        // zip_fread returns 0. One that inflates further fills the 101st byte and fails the size
        // test below.
        while (got < data.size()) {
            const zip_int64_t n = zip_fread(f, data.data() + got, zip_uint64_t(data.size() - got));
            if (n < 0) {
                zip_fclose(f);
                throw refuse(QStringLiteral("entrée endommagée : %1").arg(entry.left(80)));
            }
            if (n == 0)
                break;
            got += n;
        }
        zip_fclose(f);
        if (got != qint64(st.size))
            throw refuse(QStringLiteral("entrée endommagée : %1").arg(entry.left(80)));
        // Drops the spare byte, so the stored data is exactly the announced size.
        data.truncate(qsizetype(got));
        total += got;
        p.m_entries.emplace(entry, std::move(data));
    }
    if (!p.m_entries.count(QStringLiteral("[Content_Types].xml")))
        throw refuse(QStringLiteral("la partie [Content_Types].xml manque"));

    // The body is what the package relationships name as the office document.
    p.m_bodyPart = QStringLiteral("word/document.xml");
    // Without _rels/.rels, the body stays word/document.xml. With it, the first officeDocument
    // relationship wins: its leading slashes are stripped to make an entry name
    // (/word/document.xml becomes word/document.xml), and it is checked like any entry name.
    if (auto rels = p.m_entries.find(QStringLiteral("_rels/.rels")); rels != p.m_entries.end()) {
        pugi::xml_document doc;
        if (!doc.load_buffer(rels->second.constData(), size_t(rels->second.size()), ParseOptions))
            throw refuse(QStringLiteral("XML malformé dans _rels/.rels"));
        for (pugi::xml_node r : doc.child("Relationships").children("Relationship")) {
            const QString type = QString::fromUtf8(r.attribute("Type").value());
            if (type.endsWith(QLatin1String("/officeDocument"))) {
                QString target = QString::fromUtf8(r.attribute("Target").value());
                while (target.startsWith(QLatin1Char('/')))
                    target.remove(0, 1);
                if (climbsOut(target))
                    throw refuse(QStringLiteral("un chemin sort du document : %1").arg(target.left(80)));
                p.m_bodyPart = target;
                break;
            }
        }
    }
    if (!p.m_entries.count(p.m_bodyPart))
        throw refuse(QStringLiteral("la partie %1 manque").arg(p.m_bodyPart));

    // Only the body and the header and footer parts are parsed. Every other entry stays as bytes
    // and is written back unchanged.
    QStringList toParse{p.m_bodyPart};
    for (const auto &e : p.m_entries)
        if (isHeaderOrFooter(e.first))
            toParse << e.first;
    for (const QString &part : toParse) {
        const QByteArray &raw = p.m_entries.at(part);
        auto doc = std::make_unique<pugi::xml_document>();
        const pugi::xml_parse_result r = doc->load_buffer(raw.constData(), size_t(raw.size()), ParseOptions);
        if (!r)
            throw refuse(QStringLiteral("XML malformé dans %1").arg(part));
        p.m_parsed.emplace(part, std::move(doc));
    }
    // The body is checked for w:document/w:body only after parsing, so well-formed XML of the
    // wrong kind is still refused.
    if (!p.body().child("w:document").child("w:body"))
        throw refuse(QStringLiteral("le corps du document manque"));
    return p;
}

pugi::xml_document &DocxPackage::body()
{
    // at() throws for a missing name instead of inserting one, so the body part is always one that
    // fromBytes parsed.
    return *m_parsed.at(m_bodyPart);
}

// Lists every parsed part except the body. These are the names part() accepts.
QStringList DocxPackage::headerFooterParts() const
{
    QStringList parts;
    for (const auto &e : m_parsed)
        if (e.first != m_bodyPart)
            parts << e.first;
    return parts;
}

pugi::xml_document &DocxPackage::part(const QString &name)
{
    // `name` must be the body or one of headerFooterParts(). at() throws for any other name
    // instead of creating an empty tree.
    return *m_parsed.at(name);
}

QByteArray DocxPackage::toBytes() const
{
    struct Writer : pugi::xml_writer {
        QByteArray out;
        void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
    };
    std::map<QString, QByteArray> serialised;
    for (const auto &e : m_parsed) {
        Writer w;
        // format_raw adds no indentation or line breaks, so text and whitespace come out exactly
        // as parsed.
        e.second->save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
        // The declaration the part had is kept as a node; a part that had none gets one.
        if (!e.second->first_child() || e.second->first_child().type() != pugi::node_declaration)
            w.out.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
        serialised.emplace(e.first, std::move(w.out));
    }

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        throw LetterError(QStringLiteral("Mémoire insuffisante pour écrire « %1 ».").arg(m_name));
    // The extra reference keeps the buffer alive after zip_close, so the finished zip can be read
    // back from it.
    zip_source_keep(buffer);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    // Discards the unfinished archive and frees the buffer before the exception is thrown, so
    // these failure paths leave nothing allocated.
    auto fail = [&]() {
        if (archive)
            zip_discard(archive);
        zip_source_free(buffer);
        return LetterError(QStringLiteral("Le document « %1 » n'a pas pu être composé.").arg(QFileInfo(m_name).fileName()));
    };
    if (!archive)
        throw fail();
    // [Content_Types].xml first, as word processors write it.
    std::vector<const std::pair<const QString, QByteArray> *> order;
    for (const auto &e : m_entries)
        if (e.first == QLatin1String("[Content_Types].xml"))
            order.insert(order.begin(), &e);
        else
            order.push_back(&e);
    // Parsed parts get their serialised bytes; every other entry keeps its original bytes. The
    // sources point into `serialised` and m_entries without copying, and both outlive zip_close.
    for (const auto *e : order) {
        const auto s = serialised.find(e->first);
        const QByteArray &data = s != serialised.end() ? s->second : e->second;
        zip_source_t *src = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (!src)
            throw fail();
        const QByteArray name = e->first.toUtf8();
        if (zip_file_add(archive, name.constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            // libzip takes ownership of a source only when zip_file_add succeeds, so on failure it
            // is freed here.
            zip_source_free(src);
            throw fail();
        }
    }
    // zip_close is where the entries are compressed and written into the buffer.
    if (zip_close(archive) != 0) {
        archive = nullptr;
        zip_source_free(buffer);
        throw LetterError(QStringLiteral("Le document « %1 » n'a pas pu être composé.").arg(QFileInfo(m_name).fileName()));
    }
    QByteArray out;
    // An open failure, a size of zero or a short read all leave `out` empty, and that is reported
    // below as a failure to compose.
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        if (size > 0) {
            out.resize(qsizetype(size));
            if (zip_source_read(buffer, out.data(), zip_uint64_t(size)) != size)
                out.clear();
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (out.isEmpty())
        throw LetterError(QStringLiteral("Le document « %1 » n'a pas pu être composé.").arg(QFileInfo(m_name).fileName()));
    return out;
}

void DocxPackage::write(const QString &path) const
{
    // The whole archive is built in memory before the file is opened. A composition error
    // therefore never touches the path, and QSaveFile replaces the file only on commit.
    const QByteArray bytes = toBytes();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw LetterError(QStringLiteral("Le document « %1 » n'a pas pu être écrit : %2")
                              .arg(QDir::toNativeSeparators(path), out.errorString()));
}

}  // namespace letters
