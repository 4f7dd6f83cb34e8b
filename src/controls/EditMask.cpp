#include "controls/EditMask.h"

#include <QList>
#include <QStringList>

namespace controls {

namespace {

// One position of the edit: an input position or a fixed character.
struct MaskPosition
{
    bool literal = false;
    QChar character;  // the literal itself, or the input mask character
};

struct ParsedMask
{
    QString qtMask;                   // without the blank part
    QList<MaskPosition> positions;    // one per character shown in the edit
    bool savesLiterals = true;
    QChar blank = u'_';
};

// Characters with a meaning in a QLineEdit mask; as literals they need a backslash.
bool isQtMaskSpecial(QChar c)
{
    static const QString special = QStringLiteral("AaNnXx90DdHhBb#<>!\\[]{}");
    return special.contains(c);
}

// The input characters of the old notation and their QLineEdit equivalents. The two
// digit kinds are crossed: '0' is required there and optional in a QLineEdit mask.
QChar qtInputChar(QChar c)
{
    switch (c.unicode()) {
    case u'0': return u'9';
    case u'9': return u'0';
    case u'#': return u'#';
    case u'L': return u'A';
    case u'l': return u'a';
    case u'A': return u'N';
    case u'a': return u'n';
    case u'C': return u'X';
    case u'c': return u'x';
    default: return QChar();
    }
}

// The mask part ends at the first ';' that no backslash escapes; the fields after it are
// the literal-saving flag and the blank character.
ParsedMask parse(const QString &legacyMask)
{
    ParsedMask result;
    qsizetype end = 0;
    while (end < legacyMask.size() && legacyMask.at(end) != u';')
        end += (legacyMask.at(end) == u'\\') ? 2 : 1;
    end = qMin(end, legacyMask.size());

    if (end < legacyMask.size()) {
        const QStringList fields = legacyMask.mid(end + 1).split(u';');
        if (!fields.value(0).isEmpty())
            result.savesLiterals = fields.at(0).at(0) != u'0';
        if (fields.size() > 1 && !fields.at(1).isEmpty())
            result.blank = fields.at(1).at(0);
    }

    auto addLiteral = [&result](QChar c) {
        if (c == u';')
            return;
        if (isQtMaskSpecial(c))
            result.qtMask += u'\\';
        result.qtMask += c;
        result.positions.append({true, c});
    };

    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = legacyMask.at(i);
        if (c == u'\\') {
            if (i + 1 < end)
                addLiteral(legacyMask.at(++i));
        } else if (c == u'!') {
            continue;
        } else if (c == u'<' && i + 1 < end && legacyMask.at(i + 1) == u'>') {
            result.qtMask += u'!';
            ++i;
        } else if (c == u'>' || c == u'<') {
            result.qtMask += c;
        } else if (c == u'_') {
            addLiteral(u' ');
        } else if (const QChar input = qtInputChar(c); !input.isNull()) {
            result.qtMask += input;
            result.positions.append({false, input});
        } else {
            addLiteral(c);
        }
    }
    return result;
}

bool isBlankChar(QChar c) { return c == u' ' || c == u'_'; }

// Day, month or year of a typed date: digits with blanks allowed only around them.
int datePart(QStringView part, int minDigits, int maxDigits)
{
    qsizetype first = 0, last = part.size();
    while (first < last && isBlankChar(part.at(first)))
        ++first;
    while (last > first && isBlankChar(part.at(last - 1)))
        --last;
    const QStringView digits = part.mid(first, last - first);
    if (digits.size() < minDigits || digits.size() > maxDigits)
        return -1;
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

}  // namespace

QString qtInputMask(const QString &legacyMask)
{
    const ParsedMask mask = parse(legacyMask);
    if (mask.positions.isEmpty())
        return QString();
    return mask.qtMask + u';' + mask.blank;
}

bool maskSavesLiterals(const QString &legacyMask)
{
    return parse(legacyMask).savesLiterals;
}

QChar maskBlank(const QString &legacyMask)
{
    return parse(legacyMask).blank;
}

QString maskedEditValue(const QString &displayText, const QString &legacyMask)
{
    const ParsedMask mask = parse(legacyMask);
    if (mask.positions.isEmpty())
        return displayText;
    QString value;
    const qsizetype count = qMin(displayText.size(), mask.positions.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QChar c = displayText.at(i);
        if (mask.positions.at(i).literal) {
            if (mask.savesLiterals)
                value += c;
        } else {
            value += (c == mask.blank) ? QChar(u' ') : c;
        }
    }
    return value;
}

QString maskDisplayText(const QString &value, const QString &legacyMask)
{
    const ParsedMask mask = parse(legacyMask);
    if (mask.positions.isEmpty() || value.size() != mask.positions.size())
        return value;
    QString text = value;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const MaskPosition &position = mask.positions.at(i);
        if (position.literal) {
            if (text.at(i) != position.character)
                return value;  // not laid out on this mask
        } else if (text.at(i) == u' ') {
            text[i] = mask.blank;
        }
    }
    return text;
}

bool maskedTextIsEmpty(const QString &text)
{
    for (QChar c : text)
        if (c.isLetterOrNumber())
            return false;
    return true;
}

QDate parseMaskedDate(const QString &text)
{
    const QList<QStringView> parts = QStringView(text).split(u'/');
    if (parts.size() != 3)
        return QDate();
    const int day = datePart(parts.at(0), 1, 2);
    const int month = datePart(parts.at(1), 1, 2);
    const int year = datePart(parts.at(2), 4, 4);
    if (day < 0 || month < 0 || year < 0)
        return QDate();
    return QDate(year, month, day);  // invalid for 31/04, 29/02 of a common year, 00/..
}

}  // namespace controls
