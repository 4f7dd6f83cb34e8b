/*
 * Keeps a settings file as a list of sections, each holding its lines as read, so that toText
 * rebuilds the file line for line apart from the edits. setText splits the text, opens a new
 * section at each "[...]" line and parses every other line once, into a key and the offset of its
 * value. The first section has no header and takes the lines before any. Every lookup and edit
 * goes through findLine, which compares names without regard to case and returns the first match
 * across sections of the same name. load decodes the bytes through decodeText, and save writes
 * UTF-8 through QSaveFile.
 */
#include "store/IniFile.h"

#include "store/TextFile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace store {

namespace {

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Either character would split the line when the file is read back, so both are refused in names
// and values.
bool hasLineBreak(QStringView s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

bool isBlank(QStringView s)
{
    return s.trimmed().isEmpty();
}

} // namespace

// Only a line with a non-empty key before its first "=" becomes a key line. Comments, blank lines
// and other text keep valueStart at -1 and are written back unchanged. The offset is taken in the
// raw text: "  Port = 5432" gives key "Port", valueStart 8 and value " 5432", with the leading
// space kept.
IniFile::Line IniFile::parseLine(const QString &text)
{
    Line line;
    line.text = text;
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
        return line;
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return line;
    const QString key = text.left(eq).trimmed();
    if (key.isEmpty())
        return line;  // "=value" names nothing: kept as an unknown line
    line.key = key;
    line.valueStart = eq + 1;
    return line;
}

void IniFile::setText(const QString &text)
{
    m_sections.clear();
    m_sections.append(Section());
    // The line ending is judged by the first line break alone: "a\r\nb\n" counts as CRLF, and a
    // text without any break as LF.
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    m_crlf = firstBreak > 0 && text.at(firstBreak - 1) == QLatin1Char('\r');
    for (const QString &raw : splitLines(text)) {
        const QStringView trimmed = QStringView(raw).trimmed();
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        // A trimmed line that begins with "[" and holds a "]" opens a section. Its name is the
        // trimmed text between the brackets; anything after the "]" survives only in headerText.
        if (trimmed.startsWith(QLatin1Char('[')) && close > 0) {
            Section section;
            section.name = trimmed.mid(1, close - 1).trimmed().toString();
            section.hasHeader = true;
            section.headerText = raw;
            m_sections.append(section);
        } else {
            m_sections.last().lines.append(parseLine(raw));
        }
    }
}

IniFile IniFile::fromText(const QString &text)
{
    IniFile ini;
    ini.setText(text);
    return ini;
}

QString IniFile::toText() const
{
    // Every header and line is followed by the chosen line ending, so a file read without a final
    // break gets one when written back.
    const QLatin1String newline(m_crlf ? "\r\n" : "\n");
    QString out;
    for (const Section &section : m_sections) {
        if (section.hasHeader)
            out += section.headerText + newline;
        for (const Line &line : section.lines)
            out += line.text + newline;
    }
    return out;
}

bool IniFile::load(const QString &path)
{
    // Cleared first, leaving no section at all; setValue adds the leading section back when it
    // needs one.
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    setText(decodeText(bytes));
    return true;
}

bool IniFile::save(const QString &path, Access access) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file before anything is written: a secret is never readable
    // by others, not even for a moment.
    if (access == Access::OwnerOnly
        && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // cancelWriting discards the temporary file on each failure; only commit replaces the file
        // at path.
        file.cancelWriting();
        return false;
    }
    const QByteArray bytes = toText().toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool IniFile::isEmpty() const
{
    for (const Section &section : m_sections) {
        if (section.hasHeader || !section.lines.isEmpty())
            return false;
    }
    return true;
}

void IniFile::clear()
{
    m_sections.clear();
    m_crlf = false;
}

const IniFile::Line *IniFile::findLine(QStringView section, QStringView key) const
{
    // Sections are scanned in order, repeated ones included, so a key missing from the first "[A]"
    // is found in a later one. The headerless first section has an empty name.
    for (const Section &s : m_sections) {
        if (!sameName(s.name, section))
            continue;
        for (const Line &line : s.lines) {
            if (line.isKey() && sameName(line.key, key))
                return &line;
        }
    }
    return nullptr;
}

IniFile::Line *IniFile::findLine(QStringView section, QStringView key)
{
    return const_cast<Line *>(std::as_const(*this).findLine(section, key));
}

QString IniFile::value(QStringView section, QStringView key, const QString &defaultValue) const
{
    const Line *line = findLine(section, key);
    return line ? line->value().toString() : defaultValue;
}

bool IniFile::contains(QStringView section, QStringView key) const
{
    return findLine(section, key) != nullptr;
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    // The checks ensure the line written parses back to the same section and key; a key "x=y", for
    // instance, would read back as key "x".
    if (section.isEmpty() || section != section.trimmed() || section.contains(QLatin1Char(']'))
        || hasLineBreak(section))
        return false;
    if (key.isEmpty() || key != key.trimmed() || key.contains(QLatin1Char('=')) || hasLineBreak(key)
        || key.startsWith(QLatin1Char(';')) || key.startsWith(QLatin1Char('#'))
        || key.startsWith(QLatin1Char('[')))
        return false;
    if (hasLineBreak(value))
        return false;

    // Only the text after the first "=" changes: setting "6000" on "  Port = 5432" gives "  Port
    // =6000", because the space after "=" belonged to the old value. Later duplicates of the key
    // stay as they were.
    if (Line *line = findLine(section, key)) {
        // Keep the key as written, spaces before "=" included; replace only the value.
        line->text = line->text.left(line->valueStart) + value;
        return true;
    }

    Line line;
    line.text = key + QLatin1Char('=') + value;
    line.key = key;
    line.valueStart = key.size() + 1;

    // The key goes to the first section with a header of that name; the headerless leading section
    // is never chosen here.
    for (Section &s : m_sections) {
        if (!s.hasHeader || !sameName(s.name, section))
            continue;
        // After the section's last non-blank line, so that the blank lines that
        // separate it from the next section stay after it.
        qsizetype at = s.lines.size();
        while (at > 0 && isBlank(s.lines.at(at - 1).text))
            --at;
        s.lines.insert(at, line);
        return true;
    }

    // After clear() or a failed load there may be no section left.
    if (m_sections.isEmpty())
        m_sections.append(Section());
    // A file ending "[A]", "x=1" gets a blank line, then "[B]" and the new key; a file already
    // ending with a blank line gets no second one.
    if (!isEmpty()) {
        Section &last = m_sections.last();
        const QString &lastText = last.lines.isEmpty() ? last.headerText : last.lines.last().text;
        if (!isBlank(lastText))
            last.lines.append(parseLine(QString()));  // a blank line before the new section
    }
    Section added;
    added.name = section;
    added.hasHeader = true;
    added.headerText = QLatin1Char('[') + section + QLatin1Char(']');
    added.lines.append(line);
    m_sections.append(added);
    return true;
}

void IniFile::remove(QStringView section, QStringView key)
{
    // Applies to every section of that name, not only the first.
    for (Section &s : m_sections) {
        if (!sameName(s.name, section))
            continue;
        s.lines.removeIf([&](const Line &line) { return line.isKey() && sameName(line.key, key); });
    }
}

void IniFile::removeSection(QStringView section)
{
    // Headerless lines before the first section are never removed this way.
    m_sections.removeIf([&](const Section &s) { return s.hasHeader && sameName(s.name, section); });
}

QStringList IniFile::sections() const
{
    // Duplicate names are dropped without regard to case, and the first spelling is kept.
    QStringList names;
    for (const Section &s : m_sections) {
        if (!s.hasHeader)
            continue;
        const bool seen = std::any_of(names.cbegin(), names.cend(),
                                      [&](const QString &n) { return sameName(n, s.name); });
        if (!seen)
            names.append(s.name);
    }
    return names;
}

QStringList IniFile::keys(QStringView section) const
{
    QStringList names;
    // Collects keys from every section of that name, in file order, each once.
    for (const Section &s : m_sections) {
        if (!sameName(s.name, section))
            continue;
        for (const Line &line : s.lines) {
            if (!line.isKey())
                continue;
            const bool seen = std::any_of(names.cbegin(), names.cend(),
                                          [&](const QString &n) { return sameName(n, line.key); });
            if (!seen)
                names.append(line.key);
        }
    }
    return names;
}

} // namespace store
