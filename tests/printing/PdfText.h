#pragma once

// Reads a PDF back as a user's tool would: the text of each page through pdftotext
// (poppler-utils).

#include <QProcess>
#include <QString>
#include <QStringList>

namespace support {

// The text of page `page` (from 1), or of every page when 0. Layout mode keeps the words
// of a line on one line.
inline QString pdfText(const QString &file, int page = 0)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << file << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The number of pages, as pdfinfo reads it.
inline int pdfPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(60000);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The lines of a page's text with their spaces run together, to compare a line's words
// without depending on the columns' widths.
inline QStringList pdfLines(const QString &text)
{
    QStringList lines;
    for (const QString &l : text.split(QLatin1Char('\n'))) {
        const QString s = l.simplified();
        if (!s.isEmpty())
            lines << s;
    }
    return lines;
}

}  // namespace support
