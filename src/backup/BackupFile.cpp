/*
 * Writes and reads a backup archive: a header (title, a 32-bit total, a file count), then entries,
 * each a length-prefixed name, a DOS date and a data segment of blocks ending in a zero length.
 * TBackupFile::backup lists the sources and streams each one through writeEntry. writeEntry cuts
 * it into BlockSize blocks, compresses them on a WorkerPool and hands them to ArchiveWriter in
 * read order; ArchiveWriter splits the output into numbered volumes. BackupReader walks the same
 * layout: next() reads a name and date, then readData() must consume that segment before the
 * following next(), following volume changes and leaving the next name length pending. An optional
 * file list entry comes first and a SHA-256 list entry last, parsed by parseFileList and
 * parseHashList.
 */
#include "backup/BackupFile.h"

#include "store/TextFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <condition_variable>
#include <deque>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>
#include <zlib.h>

namespace backup {

namespace {

// Written before each data segment and at the start of each continuation volume; readSegment
// refuses a segment that does not open with these four bytes.
constexpr char Magic[4] = {'E', 'C', '2', '\0'};
// With a three-digit volume number appended it makes a twelve-byte name, which is how readData
// tells a volume change from the next entry's name.
constexpr const char *NextDisk = "NEXT:DISK";
// A volume is closed once it reaches its size less this margin, before the next block.
constexpr qint64 VolumeMargin = 16484;

// Prefix shared by every Damaged error text.
QString damaged(const QString &what) { return QStringLiteral("Sauvegarde endommagée : ") + what; }

// A small pool of worker threads running jobs in any order; the writer keeps their
// futures in order, so the file is written in order whatever finishes first.
class WorkerPool
{
public:
    // Threads start at once and wait on m_wake until a job is posted.
    explicit WorkerPool(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    // Workers return only when the queue is empty, so jobs posted before destruction still run;
    // join waits for them.
    ~WorkerPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                // The predicate guards against spurious wakeups; once stopping, a worker still
                // takes jobs until the queue is drained.
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // Run outside the lock so other workers can take jobs meanwhile.
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

// One block as it goes into the file: zlib's stream when it fits in a block, else raw.
struct PackedBlock {
    QByteArray bytes;
    bool compressed = false;
    // Set when zlib could not be set up or reported an error; writeEntry turns it into a
    // CompressionError.
    bool failed = false;
};

// Each thread keeps one deflate stream and resets it per block: the output is the same as
// a fresh stream's, without allocating zlib's tables for every block.
struct Deflater {
    z_stream stream{};
    // A value zlibLevel never returns, so the first call on each thread always initialises the
    // stream.
    int level = std::numeric_limits<int>::min();
    bool ready = false;
    ~Deflater()
    {
        // Only a stream whose init succeeded is ended.
        if (ready)
            deflateEnd(&stream);
    }
};

// Compresses one block as a complete zlib stream, so each block inflates on its own. The output
// buffer is capped at BlockSize, so a block that would not fit is stored raw instead, and the
// reader can bound both forms to BlockSize.
PackedBlock packBlock(const QByteArray &raw, int level)
{
    thread_local Deflater d;
    PackedBlock out;
    // Re-initialises when this thread has no stream yet, a previous init failed, or the level
    // changed.
    if (!d.ready || d.level != level) {
        if (d.ready)
            deflateEnd(&d.stream);
        d.stream = z_stream{};
        // Window 15 and memory level 8 are zlib's usual values; the zlib header written here lets
        // readSegment use plain inflateInit.
        d.ready = deflateInit2(&d.stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        d.level = level;
        if (!d.ready) {
            out.failed = true;
            return out;
        }
    } else if (deflateReset(&d.stream) != Z_OK) {
        out.failed = true;
        return out;
    }
    out.bytes.resize(TBackupFile::BlockSize);
    d.stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    d.stream.avail_in = uInt(raw.size());
    d.stream.next_out = reinterpret_cast<Bytef *>(out.bytes.data());
    d.stream.avail_out = uInt(out.bytes.size());
    // All input is given with Z_FINISH, so Z_STREAM_END means the whole compressed stream fit in
    // BlockSize bytes.
    const int rc = deflate(&d.stream, Z_FINISH);
    if (rc == Z_STREAM_END) {
        out.bytes.resize(qsizetype(d.stream.total_out));
        out.compressed = true;
    } else if (rc == Z_OK || rc == Z_BUF_ERROR) {
        out.bytes = raw;   // does not fit compressed: stored as it is
    } else {
        out.failed = true;
    }
    return out;
}

// Every integer in the format is four bytes little-endian, matching BackupReader::readInt.
QByteArray int32Bytes(qint32 value)
{
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(value, b.data());
    return b;
}

// The volumes of one backup being written: every write checked, the volume changed when
// the size limit is reached, everything removed unless finished.
class ArchiveWriter
{
public:
    // The first volume is the archive path itself; later ones get numbered names from volumePath.
    ArchiveWriter(const QString &path, qint64 maxSize) : m_path(path), m_maxSize(maxSize) { openVolume(path); }
    ~ArchiveWriter()
    {
        // Reached when an exception left the backup unfinished: the file is closed first, then
        // every volume written so far is removed, so no partial archive remains.
        if (!m_finished) {
            m_file.reset();
            for (const QString &v : std::as_const(m_volumes))
                QFile::remove(v);
        }
    }

    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    void write(const char *data, qint64 size)
    {
        // A short write throws, which leads to the destructor's cleanup.
        if (m_file->write(data, size) != size)
            throw BackupError(BackupError::CannotWriteArchive,
                              BackupError::standardText(BackupError::CannotWriteArchive) + QStringLiteral(" : ")
                                  + m_file->errorString());
    }
    void writeInt(qint32 v) { write(int32Bytes(v)); }
    void writeText(const QByteArray &text)
    {
        // Length-prefixed bytes, read back by BackupReader through readInt then readName.
        writeInt(qint32(text.size()));
        write(text);
    }

    // Before each block: a volume at its limit is closed and the segment goes on in the next.
    void beforeBlock()
    {
        // A maxSize of zero or less disables splitting. Example: with maxSize 1,457,664 the volume
        // is closed once its position reaches 1,441,180.
        if (m_maxSize <= 0 || m_file->pos() < m_maxSize - VolumeMargin)
            return;
        // The first volume carries no number, so with one path in m_volumes the first continuation
        // is 2, written as 002.
        const int next = int(m_volumes.size()) + 1;
        // The zero ends this part of the segment for the reader; the twelve-byte name then stands
        // where a name length would be.
        writeInt(0);
        writeText(QByteArray(NextDisk) + QByteArray::number(next).rightJustified(3, '0'));
        closeVolume();
        openVolume(volumePath(m_path, next));
        // The new volume restarts with Magic, which readSegment checks before the segment's next
        // block.
        write(Magic, 4);
    }

    void finish()
    {
        // Marked finished only after the flush, sync and close succeed, so a failing close still
        // triggers the cleanup.
        closeVolume();
        m_finished = true;
    }

private:
    void openVolume(const QString &path)
    {
        m_file = std::make_unique<QFile>(path);
        m_volumes << path;
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw BackupError(BackupError::CannotWriteArchive,
                              BackupError::standardText(BackupError::CannotWriteArchive) + QStringLiteral(" : ")
                                  + QDir::toNativeSeparators(path) + QStringLiteral(" (") + m_file->errorString()
                                  + QLatin1Char(')'));
    }
    void closeVolume()
    {
        // The data must be on the disk before the backup is called complete.
        if (!m_file->flush() || ::fsync(m_file->handle()) != 0) {
            throw BackupError(BackupError::CannotWriteArchive,
                              BackupError::standardText(BackupError::CannotWriteArchive) + QStringLiteral(" : ")
                                  + m_file->errorString());
        }
        // Closing can still report an error, checked next.
        m_file->close();
        if (m_file->error() != QFileDevice::NoError)
            throw BackupError(BackupError::CannotWriteArchive,
                              BackupError::standardText(BackupError::CannotWriteArchive) + QStringLiteral(" : ")
                                  + m_file->errorString());
    }

    QString m_path;
    qint64 m_maxSize;
    std::unique_ptr<QFile> m_file;
    QStringList m_volumes;
    bool m_finished = false;
};

// Shared by all entries of one backup.
struct WriteState {
    ArchiveWriter *out;
    WorkerPool *pool;   // null: compress on this thread
    int level;
    // Most blocks pending before the oldest is written, which bounds memory; backup sets four per
    // worker.
    int window;
    // Raw bytes read so far and the listed total, both passed to progress.
    qint64 done = 0;
    qint64 total = 0;
    const Progress *progress;
};

// Writes the name, the date and the data of one entry, read from `source` (a file or a
// buffer); returns its size and SHA-256.
HashLine writeEntry(WriteState &st, const QString &name, qint32 dosDate, QIODevice &source)
{
    // Entry layout: name with its length, DOS date, Magic, the blocks, then a zero length.
    st.out->writeText(encodeName(name));
    st.out->writeInt(dosDate);
    st.out->write(Magic, 4);
    // The hash covers the raw bytes in read order, before compression, and runs on this thread.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::deque<std::future<PackedBlock>> inFlight;
    qint64 size = 0;
    // Always takes the oldest future, so blocks land in read order even when later ones finish
    // first; get() waits for it.
    auto writeOne = [&] {
        PackedBlock b = inFlight.front().get();
        inFlight.pop_front();
        if (b.failed)
            throw BackupError(BackupError::CompressionError, BackupError::standardText(BackupError::CompressionError));
        st.out->beforeBlock();
        // A positive length marks a compressed block, a negative one a raw block of that many
        // bytes.
        st.out->writeInt(b.compressed ? qint32(b.bytes.size()) : -qint32(b.bytes.size()));
        st.out->write(b.bytes);
    };
    for (;;) {
        // A fresh buffer each time, because the packing task captures this one.
        QByteArray raw(TBackupFile::BlockSize, Qt::Uninitialized);
        qint64 got = 0;
        // A read may return less than asked before the end (pipes, network files).
        while (got < raw.size()) {
            const qint64 n = source.read(raw.data() + got, raw.size() - got);
            if (n < 0)
                throw BackupError(BackupError::CannotReadFile, BackupError::standardText(BackupError::CannotReadFile)
                                                                   + QStringLiteral(" : ") + name);
            if (n == 0)
                break;
            got += n;
        }
        // An empty source writes no block, only the terminating zero.
        if (got == 0)
            break;
        raw.resize(got);
        hash.addData(raw);
        size += got;
        if (st.pool) {
            // std::function needs a copyable callable and packaged_task is not copyable, hence the
            // shared_ptr.
            auto task = std::make_shared<std::packaged_task<PackedBlock()>>(
                [raw, level = st.level] { return packBlock(raw, level); });
            inFlight.push_back(task->get_future());
            st.pool->post([task] { (*task)(); });
            // Once window blocks are pending, the oldest is written before more is read, so
            // reading waits on compression.
            if (int(inFlight.size()) >= st.window)
                writeOne();
        } else {
            // Without a pool the block is packed here and written at once; the promise keeps
            // writeOne the same for both paths.
            std::promise<PackedBlock> p;
            p.set_value(packBlock(raw, st.level));
            inFlight.push_back(p.get_future());
            writeOne();
        }
        st.done += got;
        // progress may be empty; when it returns false the backup stops.
        if (*st.progress && !(*st.progress)(name, st.done, st.total)) {
            // The blocks still being packed must finish before their buffers go.
            for (auto &f : inFlight)
                f.wait();
            throw BackupError(BackupError::Cancelled, QStringLiteral("Sauvegarde interrompue."));
        }
        // The inner loop stops short only at the end of data, so a short block is the last; a size
        // that is a multiple of BlockSize ends on the next read returning zero.
        if (got < TBackupFile::BlockSize)
            break;
    }
    // Writes the blocks still pending, in order.
    while (!inFlight.empty())
        writeOne();
    // Ends this entry's segment.
    st.out->writeInt(0);
    return {name, size, hash.result()};
}

}  // namespace

// Keeps the text also as UTF-8 bytes in m_what.
BackupError::BackupError(Code code, const QString &text) : m_code(code), m_text(text), m_what(text.toUtf8()) {}

QString BackupError::standardText(Code code)
{
    // Codes not listed here, such as Damaged and Cancelled, give an empty text; their throws
    // supply their own.
    switch (code) {
    case CannotReadFile: return QStringLiteral("Cannot read file");
    case OverwritingFailed: return QStringLiteral("Overwriting file failed");
    case CannotReadArchive: return QStringLiteral("Cannot read archive");
    case CannotWriteArchive: return QStringLiteral("Cannot write to archive");
    case InvalidArchiveType: return QStringLiteral("Invalid archive type");
    case CompressionError: return QStringLiteral("Compression error");
    case CannotCreateFileList: return QStringLiteral("Cannot create temporary file to save the file IDs");
    default: return {};
    }
}

// Packs to the 32-bit DOS layout: date in the high 16 bits (years since 1980 in 7 bits, month 4,
// day 5), time in the low 16 (hour 5, minute 6, halved seconds 5). The year field holds 0 to 127,
// hence the clamp to 1980 to 2107. Example: 2024-03-15 13:45:31 gives date 22639 and time 28079,
// the odd second becoming 30.
qint32 packDosDate(const QDateTime &when)
{
    const QDateTime local = when.toLocalTime();
    QDate d = local.date();
    QTime t = local.time();
    if (!local.isValid() || d.year() < 1980) {
        d = QDate(1980, 1, 1);
        t = QTime(0, 0);
    } else if (d.year() > 2107) {
        d = QDate(2107, 12, 31);
        t = QTime(23, 59, 58);
    }
    const quint32 date = quint32((d.year() - 1980) << 9 | d.month() << 5 | d.day());
    const quint32 time = quint32(t.hour() << 11 | t.minute() << 5 | t.second() / 2);
    // From 2044 on, the year's top bit lands in the sign bit and the value is negative;
    // unpackDosDate reads it back as unsigned.
    return qint32(date << 16 | time);
}

QDateTime unpackDosDate(qint32 packed)
{
    const quint32 p = quint32(packed);
    // Example: date 22639 in the high half gives year 44 + 1980, month 3, day 15.
    const QDate d(int(p >> 25) + 1980, int(p >> 21 & 0xf), int(p >> 16 & 0x1f));
    const QTime t(int(p >> 11 & 0x1f), int(p >> 5 & 0x3f), int(p & 0x1f) * 2);
    // Fields out of range, such as month 0 from a zero value, give an invalid QDateTime.
    if (!d.isValid() || !t.isValid())
        return {};
    // Built as local time, as packDosDate converted to local time before packing.
    return QDateTime(d, t);
}

int zlibLevel(CompressionLevel level)
{
    // clNone maps to zlib's level 0, which stores without compressing.
    switch (level) {
    case CompressionLevel::clFastest: return 1;
    case CompressionLevel::clNone: return 0;
    case CompressionLevel::clDefault: return Z_DEFAULT_COMPRESSION;
    case CompressionLevel::clMax: return 9;
    }
    // Reached only for a value outside the enum.
    return 9;
}

// Replaces only the last suffix with the three-digit number. Example: "/sauv/archive.bak" with 2
// gives "/sauv/archive.002"; "backup" without a suffix gives "backup.002".
QString volumePath(const QString &archivePath, int number)
{
    const QFileInfo fi(archivePath);
    const QString suffix = QStringLiteral(".") + QString::number(number).rightJustified(3, QLatin1Char('0'));
    const QString base = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return fi.dir().filePath(base + suffix);
}

QByteArray encodeName(const QString &name)
{
    // Built once by decoding each byte alone; going from 255 down means that when two bytes give
    // the same character the lower one wins, as insert replaces. Bytes that do not decode to
    // exactly one character are left out.
    static const QHash<QChar, char> windows1252 = [] {
        QHash<QChar, char> map;
        for (int b = 255; b >= 0; --b) {
            const QString c = store::decodeWindows1252(QByteArray(1, char(b)));
            if (c.size() == 1)
                map.insert(c.at(0), char(b));
        }
        return map;
    }();
    QByteArray bytes;
    bytes.reserve(name.size());
    bool ascii = true;
    for (const QChar c : name) {
        const auto it = windows1252.constFind(c);
        // One character outside Windows-1252 makes the whole name UTF-8.
        if (it == windows1252.constEnd())
            return name.toUtf8();
        ascii = ascii && c.unicode() < 0x80;
        bytes.append(*it);
    }
    // Bytes that read as UTF-8 would come back as other characters: write UTF-8 then.
    if (!ascii && store::isValidUtf8(bytes))
        return name.toUtf8();
    // Reached for all-ASCII names, identical in both encodings, and for bytes decodeName will not
    // take as UTF-8. Example: "Ã©" maps to C3 A9, which reads as UTF-8 "é", so that name was
    // written as UTF-8 above.
    return bytes;
}

QString decodeName(const QByteArray &bytes)
{
    // Mirror of encodeName: UTF-8 is tried first, then Windows-1252.
    return store::isValidUtf8(bytes) ? QString::fromUtf8(bytes) : store::decodeWindows1252(bytes);
}

qint64 TBackupFile::backup(const QList<BackupSource> &sources, const QString &archivePath, const Progress &progress)
{
    struct Found {
        BackupSource source;
        qint32 dosDate;
        qint64 size;
    };
    QList<Found> found;
    qint64 total = 0;
    QByteArray listText;
    for (const BackupSource &s : sources) {
        const QFileInfo fi(s.path);
        if (!fi.isFile())
            continue;   // gone since it was listed
        // Control characters, tab, CR and LF among them, would break the tab- and CRLF-separated
        // list lines.
        for (const QChar c : s.storedName)
            if (c.unicode() < 0x20)
                throw BackupError(BackupError::CannotReadFile,
                                  QStringLiteral("Nom de fichier impossible à sauvegarder : ") + s.storedName);
        // Date and size are taken now; writeEntry later reads whatever the file then holds.
        found.append({s, packDosDate(fi.lastModified()), fi.size()});
        total += fi.size();
        // List line: encoded name, tab, DOS date in decimal, '=', size, CRLF, as parseFileList
        // reads it back.
        listText += encodeName(s.storedName) + '\t' + QByteArray::number(packDosDate(fi.lastModified())) + '='
                    + QByteArray::number(fi.size()) + "\r\n";
    }
    // The list's bytes count in the header total only when the list is written.
    const qint64 headerTotal = total + (saveFileId ? listText.size() : 0);

    // From here a throw destroys out unfinished, which removes the volumes already written.
    ArchiveWriter out(archivePath, maxSize);
    out.writeText(encodeName(backupTitle));
    out.writeInt(qint32(quint32(quint64(headerTotal))));   // the format's 32 bits; never read back
    // Counts the listed files only, not the list and hash entries.
    out.writeInt(qint32(found.size()));

    // threads of zero or less means one per hardware thread; max keeps at least one, as
    // hardware_concurrency may report 0.
    const int workers = threads > 0 ? threads : std::max(1, int(std::thread::hardware_concurrency()));
    // Declared after out, so on a throw the pool is destroyed first, joining its threads before
    // the writer removes its volumes.
    std::unique_ptr<WorkerPool> pool;
    if (workers > 1)
        pool = std::make_unique<WorkerPool>(workers);
    WriteState st{&out, pool.get(), zlibLevel(compressionLevel), workers * 4, 0, total, &progress};
    // A first call with an empty name and zero done lets the caller stop before any entry is
    // written.
    if (progress && !progress({}, 0, total))
        throw BackupError(BackupError::Cancelled, QStringLiteral("Sauvegarde interrompue."));
    // Both list entries carry the current time as their date.
    const qint32 now = packDosDate(QDateTime::currentDateTime());
    if (saveFileId) {
        QBuffer buffer(&listText);
        buffer.open(QIODevice::ReadOnly);
        const qint64 before = st.done;
        // The file list goes first, so ReadArchiveInfo finds it with a single next().
        writeEntry(st, QString::fromLatin1(FileListName), now, buffer);
        st.done = before;   // the list is not counted in the progress
    }
    QByteArray hashText;
    for (const Found &f : std::as_const(found)) {
        QFile file(f.source.path);
        if (!file.open(QIODevice::ReadOnly))
            throw BackupError(BackupError::CannotReadFile, BackupError::standardText(BackupError::CannotReadFile)
                                                               + QStringLiteral(" : ")
                                                               + QDir::toNativeSeparators(f.source.path));
        const HashLine h = writeEntry(st, f.source.storedName, f.dosDate, file);
        // Hash line: UTF-8 name, tab, bytes actually read, tab, hex SHA-256, CRLF, as
        // parseHashList expects.
        hashText += h.name.toUtf8() + '\t' + QByteArray::number(h.size) + '\t' + h.sha256.toHex() + "\r\n";
    }
    {
        QBuffer buffer(&hashText);
        buffer.open(QIODevice::ReadOnly);
        const qint64 before = st.done;
        // The hash list is always written, as the last entry.
        writeEntry(st, QString::fromLatin1(HashListName), now, buffer);
        st.done = before;
    }
    // A zero name length after the last entry marks the end; BackupReader::next then returns
    // false.
    out.writeInt(0);
    out.finish();
    if (progress)
        progress({}, total, total);
    // Returns the sizes listed at the start, not the bytes read.
    return total;
}

// ---- reading ----

BackupReader::BackupReader(const QString &archivePath) : m_path(archivePath)
{
    if (!QFileInfo(archivePath).isFile())
        throw BackupError(BackupError::CannotReadArchive, BackupError::standardText(BackupError::CannotReadArchive)
                                                              + QStringLiteral(" : ")
                                                              + QDir::toNativeSeparators(archivePath));
    // Reading always starts at the unnumbered first volume.
    openVolume(archivePath);
    const qint32 titleLength = readInt();
    // A title length of zero reads nothing, as readExact returns early.
    if (titleLength < 0 || titleLength > TBackupFile::MaxNameLength)
        throw BackupError(BackupError::CannotReadArchive, BackupError::standardText(BackupError::CannotReadArchive));
    m_info.title = readName(titleLength);
    m_info.headerTotal = readInt();
    // Counts only the listed files, as backup writes it.
    m_info.fileCount = readInt();
    if (m_info.fileCount < 0)
        throw BackupError(BackupError::Damaged, damaged(QStringLiteral("nombre de fichiers négatif.")));
}

BackupReader::~BackupReader() = default;

void BackupReader::openVolume(const QString &path)
{
    // Adds the position reached in the volume being left, and below the size of each opened
    // volume, so both run over all volumes opened so far.
    if (m_file)
        m_consumed += m_file->pos();
    m_file = std::make_unique<QFile>(path);
    if (!m_file->open(QIODevice::ReadOnly))
        throw BackupError(BackupError::CannotReadArchive, BackupError::standardText(BackupError::CannotReadArchive)
                                                              + QStringLiteral(" : ") + QDir::toNativeSeparators(path));
    m_archiveSize += m_file->size();
}

void BackupReader::readExact(char *data, qint64 size)
{
    if (size == 0)
        return;
    // Any short read, including a volume ending outside a volume change, is reported as an
    // incomplete backup.
    if (m_file->read(data, size) != size)
        throw BackupError(BackupError::Damaged,
                          damaged(QStringLiteral("le fichier s'arrête avant la fin des données (sauvegarde incomplète).")));
}

qint32 BackupReader::readInt()
{
    char b[4];
    readExact(b, 4);
    return qFromLittleEndian<qint32>(b);
}

QString BackupReader::readName(qint32 length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    readExact(bytes.data(), length);
    return decodeName(bytes);
}

bool BackupReader::next(Entry *entry)
{
    // readData leaves the length it had to read ahead; otherwise it is read here.
    const qint32 length = m_pendingName ? m_pendingLength : readInt();
    m_pendingName = false;
    // Zero is the archive's end marker.
    if (length == 0)
        return false;
    if (length < 0 || length > TBackupFile::MaxNameLength)
        throw BackupError(BackupError::Damaged,
                          damaged(QStringLiteral("longueur de nom impossible (%1 octets).").arg(length)));
    entry->name = readName(length);
    // Volume changes may only occur inside readData.
    if (entry->name.startsWith(QLatin1String(NextDisk)))
        throw BackupError(BackupError::Damaged, damaged(QStringLiteral("changement de volume hors d'un fichier.")));
    // The stream now stands at the entry's Magic, so readData must run before the next call.
    entry->dosDate = readInt();
    return true;
}

bool BackupReader::readSegment(const std::function<bool(const char *, qsizetype)> &sink, qint64 *size)
{
    char magic[4];
    readExact(magic, 4);
    if (memcmp(magic, Magic, 4) != 0)
        throw BackupError(BackupError::InvalidArchiveType, BackupError::standardText(BackupError::InvalidArchiveType));
    for (;;) {
        // A zero length ends the segment.
        const qint32 n = readInt();
        if (n == 0)
            return true;
        // Checked before the negation below, so even the most negative int is refused here.
        if (n < -TBackupFile::BlockSize || n > TBackupFile::BlockSize)
            throw BackupError(BackupError::Damaged,
                              damaged(QStringLiteral("un bloc annonce %1 octets, plus que 16 384.").arg(n)));
        const qint32 length = n < 0 ? -n : n;
        m_raw.resize(length);
        readExact(m_raw.data(), length);
        // A raw block is counted and passed through whether or not there is a sink.
        if (n < 0) {
            *size += length;
            if (sink && !sink(m_raw.constData(), length))
                return false;
            continue;
        }
        if (!sink) {
            // Passed over without inflating; its size is not known.
            continue;
        }
        // A fresh stream per block, since packBlock finishes one stream per block.
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            throw BackupError(BackupError::CompressionError, BackupError::standardText(BackupError::CompressionError));
        m_inflated.resize(TBackupFile::BlockSize);
        z.next_in = reinterpret_cast<Bytef *>(m_raw.data());
        z.avail_in = uInt(length);
        z.next_out = reinterpret_cast<Bytef *>(m_inflated.data());
        z.avail_out = uInt(m_inflated.size());
        const int rc = inflate(&z, Z_FINISH);
        const qsizetype produced = qsizetype(z.total_out);
        const uInt left = z.avail_in;
        inflateEnd(&z);
        // The block must end exactly: stream end with no input left over. The output holds
        // BlockSize bytes, so a block inflating beyond that stops with Z_BUF_ERROR and a full
        // buffer.
        if (rc != Z_STREAM_END || left != 0)
            throw BackupError(BackupError::Damaged,
                              damaged(rc == Z_BUF_ERROR && z.avail_out == 0
                                          ? QStringLiteral("un bloc compressé dépasse 16 384 octets une fois décompressé.")
                                          : QStringLiteral("un bloc compressé est illisible.")));
        *size += produced;
        // A sink returning false stops here; readData turns it into Cancelled.
        if (!sink(m_inflated.constData(), produced))
            return false;
    }
}

qint64 BackupReader::readData(const std::function<bool(const char *, qsizetype)> &sink)
{
    qint64 size = 0;
    // Volume 1 is the archive path itself.
    int volume = 1;
    for (;;) {
        if (!readSegment(sink, &size))
            throw BackupError(BackupError::Cancelled, QStringLiteral("Opération interrompue."));
        // What follows is the next entry's name, or the change to the next volume.
        const qint32 length = readInt();
        // Any other length is the next entry's name length, or the end marker 0, kept for next().
        if (length != 12) {
            m_pendingName = true;
            m_pendingLength = length;
            return size;
        }
        QByteArray name(12, Qt::Uninitialized);
        readExact(name.data(), 12);
        if (!name.startsWith(NextDisk)) {
            // A twelve-letter name of the next entry: read it back through next().
            m_file->seek(m_file->pos() - 12);
            m_pendingName = true;
            m_pendingLength = length;
            return size;
        }
        bool ok = false;
        // Example: "NEXT:DISK002" gives 2, accepted only right after volume 1; the isdigit test
        // rejects forms toInt would still accept, such as a leading sign.
        const int number = name.mid(9).toInt(&ok);
        if (!ok || number != volume + 1 || !std::isdigit(static_cast<unsigned char>(name.at(9))))
            throw BackupError(BackupError::Damaged, damaged(QStringLiteral("numéro de volume inattendu.")));
        volume = number;
        // The loop then reads the rest of the segment, which starts with Magic in the new volume.
        openVolume(volumePath(m_path, number));
    }
}

ArchiveInfo ReadArchiveInfo(const QString &archivePath, QStringList *list)
{
    BackupReader reader(archivePath);
    if (list) {
        list->clear();
        BackupReader::Entry e;
        // Only a first entry named FileListName is read; otherwise the list stays empty.
        if (reader.next(&e) && e.name == QLatin1String(TBackupFile::FileListName)) {
            QByteArray text;
            reader.readData([&text](const char *d, qsizetype n) {
                // A list is one line per file: refuse what would take unbounded memory.
                if (text.size() + n > (qsizetype(1) << 28))
                    return false;
                text.append(d, n);
                return true;
            });
            // The whole text is decoded once, then split on CRLF with empty lines skipped.
            const QString decoded = decodeName(text);
            for (const QString &line : decoded.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                list->append(line);
        }
    }
    // Header values only; the file count comes from the header, not from the list.
    return reader.info();
}

QList<FileListLine> parseFileList(const QByteArray &text)
{
    QList<FileListLine> lines;
    for (const QString &line : decodeName(text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // The name is everything before the last tab, and the '=' must come after it. Example:
        // "DONNEES/CLIENTS.DAT\t1234567=2048" gives that name, date 1234567 and size 2048.
        const int tab = line.lastIndexOf(QLatin1Char('\t'));
        const int eq = line.lastIndexOf(QLatin1Char('='));
        if (tab < 0 || eq < tab)
            continue;
        // Unreadable numbers become 0 and the line is kept.
        lines.append({line.left(tab), line.mid(tab + 1, eq - tab - 1).toInt(), line.mid(eq + 1).toLongLong()});
    }
    return lines;
}

QList<HashLine> parseHashList(const QByteArray &text)
{
    QList<HashLine> lines;
    // Split on LF with a trailing CR dropped; lines without exactly three fields, a valid
    // non-negative size and a 32-byte digest are skipped.
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        const QList<QByteArray> parts = l.split('\t');
        if (parts.size() != 3)
            continue;
        bool ok = false;
        const qint64 size = parts.at(1).toLongLong(&ok);
        const QByteArray sha = QByteArray::fromHex(parts.at(2));
        if (!ok || size < 0 || sha.size() != 32)
            continue;
        // Names are read as UTF-8, as backup writes them in this list.
        lines.append({QString::fromUtf8(parts.at(0)), size, sha});
    }
    return lines;
}

}  // namespace backup
