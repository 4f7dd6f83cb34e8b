#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

// The backup file (".bck"): a header (title, total size, file count), then one entry per
// file (name, packed date, data segments "EC2\0" of blocks of at most 16,384 bytes, each
// an independent zlib stream or stored raw), then an empty name. All integers are 32-bit
// little-endian; texts are a length and single-byte characters (Windows-1252; a name that
// cannot be written so is written in UTF-8, and the reader takes UTF-8 when the bytes are
// valid UTF-8). A backup may span volumes: a segment then ends with "NEXT:DISK002" and the
// file goes on in "<name>.002".
//
// Besides the file list "FILE:LIST" (first entry), a backup written here ends with the
// entry "FILE:SHA256": one line per file with its stored name, its size and the SHA-256
// of its bytes, which verify and restore check. Sizes are 64-bit everywhere here; the
// header's 32-bit total is written as the format has it and is never trusted.

namespace backup {

// An error of a backup or of its reading: the format's codes 1 to 7 with their texts, and
// our own refusals (Damaged) with a French text.
class BackupError : public std::exception
{
public:
    enum Code {
        CannotReadFile = 1,
        OverwritingFailed = 2,
        CannotReadArchive = 3,
        CannotWriteArchive = 4,
        InvalidArchiveType = 5,
        CompressionError = 6,
        CannotCreateFileList = 7,
        Damaged = 8,      // a structure the writer never makes: a block too large, a bad name, ...
        Cancelled = 9,
        Refused = 10,     // a restore that would be unsafe or does not fit the target
    };
    BackupError(Code code, const QString &text);
    Code code() const { return m_code; }
    QString text() const { return m_text; }
    const char *what() const noexcept override { return m_what.constData(); }

    static QString standardText(Code code);   // the texts of codes 1 to 7

private:
    Code m_code;
    QString m_text;
    QByteArray m_what;
};

// MS-DOS packed date and time (date in the high 16 bits), local time, two-second steps;
// dates before 1980 are packed as 1980-01-01 00:00.
qint32 packDosDate(const QDateTime &when);
QDateTime unpackDosDate(qint32 packed);   // invalid when the fields make no date

enum class CompressionLevel { clFastest, clNone, clDefault, clMax };
int zlibLevel(CompressionLevel level);

// One file to save: its stored name (relative to the data root, with "/" and its case)
// and where to read it now (a snapshot may be read from elsewhere than its stored name).
struct BackupSource {
    QString storedName;
    QString path;
};

// Progress of a backup or a restore: the current stored name, the bytes done and the
// bytes to do in all. Returning false stops the operation (Cancelled).
using Progress = std::function<bool(const QString &name, qint64 done, qint64 total)>;

struct FileListLine {
    QString name;
    qint32 dosDate = 0;
    qint64 size = 0;
};

struct HashLine {
    QString name;
    qint64 size = 0;
    QByteArray sha256;   // 32 bytes
};

class TBackupFile
{
public:
    static constexpr int BlockSize = 16384;
    static constexpr int MaxNameLength = 4096;
    static constexpr const char *FileListName = "FILE:LIST";
    static constexpr const char *HashListName = "FILE:SHA256";

    QString version() const { return QStringLiteral("5.00"); }
    QString backupTitle;
    CompressionLevel compressionLevel = CompressionLevel::clMax;
    qint64 maxSize = 0;       // bytes per volume; 0: one volume
    bool saveFileId = true;
    int threads = 0;          // compression threads; 0: one per core

    // Writes the backup of `sources` to `archivePath` (and its volumes), in the order
    // given. Every write, the flush and the close are checked: a backup that could not be
    // completed throws, and the incomplete file is removed. Returns the bytes saved.
    qint64 backup(const QList<BackupSource> &sources, const QString &archivePath, const Progress &progress = {});
};

struct ArchiveInfo {
    QString title;
    qint32 headerTotal = 0;   // as written; not to be trusted
    qint32 fileCount = 0;
};

// Reads the header, and the "FILE:LIST" entry into *list (its lines) when it is the
// first entry. Throws BackupError.
ArchiveInfo ReadArchiveInfo(const QString &archivePath, QStringList *list = nullptr);

// Reads a backup entry by entry. Every structure is checked as it is read: a name longer
// than 4,096 bytes or of negative length, a block whose length is over 16,384 bytes or
// that inflates to more, a zlib stream that is not whole, a volume that is missing or a
// file that ends early are refused with BackupError; no input makes it crash.
class BackupReader
{
public:
    explicit BackupReader(const QString &archivePath);
    ~BackupReader();
    BackupReader(const BackupReader &) = delete;
    BackupReader &operator=(const BackupReader &) = delete;

    const ArchiveInfo &info() const { return m_info; }

    struct Entry {
        QString name;
        qint32 dosDate = 0;
    };
    // The next entry; false at the end marker.
    bool next(Entry *entry);
    // The data of the entry just read, in order, handed to `sink` (which returns false to
    // stop: Cancelled). With no sink the blocks are passed over without inflating.
    // Returns the entry's size.
    qint64 readData(const std::function<bool(const char *data, qsizetype size)> &sink);
    // Bytes of the backup read so far (all volumes).
    qint64 position() const { return m_consumed + (m_file ? m_file->pos() : 0); }
    qint64 archiveSize() const { return m_archiveSize; }

private:
    void openVolume(const QString &path);
    void readExact(char *data, qint64 size);
    qint32 readInt();
    QString readName(qint32 length);
    bool readSegment(const std::function<bool(const char *, qsizetype)> &sink, qint64 *size);

    QString m_path;
    std::unique_ptr<QFile> m_file;
    qint64 m_consumed = 0;
    qint64 m_archiveSize = 0;
    ArchiveInfo m_info;
    bool m_pendingName = false;
    qint32 m_pendingLength = 0;
    QByteArray m_raw;
    QByteArray m_inflated;
};

// The lines of the two list entries.
QList<FileListLine> parseFileList(const QByteArray &text);
QList<HashLine> parseHashList(const QByteArray &text);

// The volume that follows `archivePath` ("x.bck" -> "x.002").
QString volumePath(const QString &archivePath, int number);

// The name as a backup stores it, and back.
QByteArray encodeName(const QString &name);
QString decodeName(const QByteArray &bytes);

}  // namespace backup
