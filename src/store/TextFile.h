#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text files shared with the old system are Windows-1252; the files we write are UTF-8.
// Every reader goes through here so that both are accepted alike.

namespace store {

// UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark is dropped), otherwise
// Windows-1252.
QString decodeText(const QByteArray &bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF, no sequence cut short).
bool isValidUtf8(const QByteArray &bytes);

QString decodeWindows1252(const QByteArray &bytes);

// Lines of a text, each without its "\n" or "\r\n"; a final line ending opens no empty line.
QStringList splitLines(const QString &text);

// The decoded lines of a file; *ok (when given) tells whether the file could be read.
QStringList readTextLines(const QString &path, bool *ok = nullptr);

} // namespace store
