#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Windows-style settings files ("Ardo.ini", "Tervo.ini", "GED.ini", query state files):
//
//   ; comment
//   [Section]
//   Key=value
//
// Section and key names match without regard to case; a value is everything after the
// first "=" of its line, exactly as written (spaces, quotes, further "=" and ";"
// included). Every line the program does not change is written back as it was read, in
// its place: comments, blank lines, unknown lines, the order of sections and keys, and the
// line ending of the file (CRLF or LF). When a section or key appears twice, the first one
// counts. A file from the old system is Windows-1252; we write UTF-8.

namespace store {

class IniFile
{
public:
    enum class Access {
        Default,    // the file keeps its permissions, a new one gets the usual ones
        OwnerOnly,  // read and write for the owner only: the file holds a secret
    };

    // Replaces the content with the file's. Gives false, leaving the content empty, when
    // the file cannot be read (a missing file is simply an empty one for value()).
    bool load(const QString &path);

    // Writes under a temporary name and renames it over `path` once complete, so that
    // a failure leaves the former file as it was.
    bool save(const QString &path, Access access = Access::Default) const;

    static IniFile fromText(const QString &text);
    QString toText() const;

    bool isEmpty() const;
    void clear();

    QString value(QStringView section, QStringView key, const QString &defaultValue = {}) const;
    bool contains(QStringView section, QStringView key) const;

    // Changes the key's first line in place, or adds the key at the end of the section,
    // or adds the section at the end of the file. Gives false, changing nothing, for what
    // the format cannot hold: an empty or untrimmed name, a key with "=" or beginning with
    // ";", "#" or "[", a section name with "]", a line break anywhere.
    bool setValue(const QString &section, const QString &key, const QString &value);

    // Removes every line of the key in the section.
    void remove(QStringView section, QStringView key);
    // Removes the section with its keys and comments.
    void removeSection(QStringView section);

    // Names as first written, in file order, each once.
    QStringList sections() const;
    QStringList keys(QStringView section) const;

private:
    struct Line {
        QString text;              // as read, without its line ending
        QString key;               // trimmed text before the first "="; empty for other lines
        qsizetype valueStart = -1; // just after the first "="
        bool isKey() const { return valueStart >= 0; }
        QStringView value() const { return QStringView(text).mid(valueStart); }
    };
    struct Section {
        QString name;
        bool hasHeader = false;    // false only for the lines before the first section
        QString headerText;
        QList<Line> lines;
    };

    const Line *findLine(QStringView section, QStringView key) const;
    Line *findLine(QStringView section, QStringView key);
    static Line parseLine(const QString &text);
    void setText(const QString &text);

    QList<Section> m_sections;  // the first one holds the lines before any header
    bool m_crlf = false;
};

} // namespace store
