/*
 * Turns a file's bytes into lines of text. readTextLines reads the whole file, and decodeText
 * drops a leading UTF-8 byte-order mark. If the rest passes the strict check of isValidUtf8 it is
 * decoded as UTF-8, otherwise each byte goes through Windows-1252. splitLines then cuts the text
 * at line feeds.
 */
#include "store/TextFile.h"

#include <QFile>

namespace store {

namespace {

// 0x80 to 0x9F; the five bytes Windows-1252 leaves undefined map to the C1 control of the
// same value, as Windows itself does.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool hasUtf8Bom(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

} // namespace

bool isValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        // Only the second byte has a range that depends on the lead byte; later continuation bytes
        // need only the 10xxxxxx form, checked in the loop below.
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) lo = 0xA0;        // overlong
            if (c == 0xED) hi = 0x9F;        // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) lo = 0x90;        // overlong
            if (c == 0xF4) hi = 0x8F;        // past U+10FFFF
        } else {
            return false;                    // continuation byte, 0xC0, 0xC1, 0xF5 and up
        }
        // For a lead 0xE2 at i = n - 2, i + 2 >= n holds, so a sequence missing its last byte is
        // rejected.
        if (i + extra >= n)
            return false;                    // sequence cut short
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

QString decodeWindows1252(const QByteArray &bytes)
{
    // Windows-1252 uses one byte per character, so the string is exactly as long as the input and
    // is filled in place.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(windows1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

QString decodeText(const QByteArray &bytes)
{
    const QByteArray body = hasUtf8Bom(bytes) ? bytes.mid(3) : bytes;
    if (isValidUtf8(body))
        return QString::fromUtf8(body);
    return decodeWindows1252(body);
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        // "a\r\nb\n" gives "a" and "b" and no empty third line, because start then equals the
        // size.
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        qsizetype stop = end;
        if (stop > start && text.at(stop - 1) == QLatin1Char('\r'))
            --stop;
        lines.append(text.mid(start, stop - start));
        start = next;
    }
    return lines;
}

QStringList readTextLines(const QString &path, bool *ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    const QByteArray bytes = file.readAll();
    // A read error after a successful open yields an empty list, never the lines of a partial
    // file.
    const bool readWhole = file.error() == QFileDevice::NoError;
    if (ok)
        *ok = readWhole;
    return readWhole ? splitLines(decodeText(bytes)) : QStringList();
}

} // namespace store
