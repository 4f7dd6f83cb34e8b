#include "store/FrenchText.h"

#include <algorithm>
#include <array>

namespace store {

namespace {

constexpr char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

QString foldGeneral(QStringView text)
{
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        if (c.isHighSurrogate() && i + 1 < decomposed.size()
            && decomposed.at(i + 1).isLowSurrogate()) {
            const char32_t ucs4 = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            if (!QChar::isMark(ucs4)) {
                bare.append(c);
                bare.append(decomposed.at(i + 1));
            }
            ++i;
        } else if (!c.isMark()) {
            bare.append(c);
        }
    }
    QString folded = bare.toCaseFolded();
    // Simple case folding leaves these as single letters; French spells them out.
    folded.replace(QChar(0x0153), QLatin1String("oe"));   // œ (Œ folds to it)
    folded.replace(QChar(0x00E6), QLatin1String("ae"));   // æ (Æ folds to it)
    folded.replace(QChar(0x00DF), QLatin1String("ss"));   // ß (ẞ folds to it)
    return folded;
}

// Folded form of every UTF-16 unit below U+0300 (ASCII, Latin-1, Latin Extended A and B,
// IPA, modifier letters), so that comparing Latin text needs no allocation. Folding works
// code point by code point once marks are dropped, so the folded form of a text is the
// concatenation of the folded forms of its characters.
struct FoldTable {
    static constexpr char16_t Size = 0x0300;
    static constexpr quint8 TooLong = 0xFF;  // fold longer than a table cell: go the slow way
    struct Cell {
        std::array<char16_t, 3> units{};
        quint8 length = 0;
    };
    std::array<Cell, Size> cells{};

    FoldTable()
    {
        for (char16_t c = 0; c < Size; ++c) {
            const QChar ch(c);
            const QString folded = foldGeneral(QStringView(&ch, 1));
            Cell &cell = cells[c];
            if (folded.size() > qsizetype(cell.units.size())) {
                cell.length = TooLong;
                continue;
            }
            cell.length = quint8(folded.size());
            for (qsizetype i = 0; i < folded.size(); ++i)
                cell.units[size_t(i)] = folded.at(i).unicode();
        }
    }
};

const FoldTable &foldTable()
{
    static const FoldTable table;
    return table;
}

// Yields the folded form of a text one UTF-16 unit at a time.
class FoldCursor
{
public:
    static constexpr int End = -1;     // sorts before every unit
    static constexpr int Exotic = -2;  // a character outside the table: compare the slow way

    explicit FoldCursor(QStringView text) : m_text(text), m_table(foldTable()) {}

    int next()
    {
        if (m_pendingPos < m_pendingLength)
            return m_pending[m_pendingPos++];
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos++].unicode();
            if (c < 0x80)
                return asciiLower(c);
            if (c < FoldTable::Size) {
                const FoldTable::Cell &cell = m_table.cells[c];
                if (cell.length == FoldTable::TooLong)
                    return Exotic;
                if (cell.length == 0)
                    continue;
                m_pending = cell.units;
                m_pendingLength = cell.length;
                m_pendingPos = 1;
                return m_pending[0];
            }
            if (!QChar::isSurrogate(c) && QChar::isMark(char32_t(c)))
                continue;  // a combining mark standing alone after its letter
            return Exotic;
        }
        return End;
    }

private:
    QStringView m_text;
    const FoldTable &m_table;
    qsizetype m_pos = 0;
    std::array<char16_t, 3> m_pending{};
    int m_pendingLength = 0;
    int m_pendingPos = 0;
};

int sign(int v) { return (v > 0) - (v < 0); }

} // namespace

QString foldForCompare(QStringView text)
{
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        QString out(text.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = QChar(asciiLower(text[i].unicode()));
        return out;
    }
    return foldGeneral(text);
}

int compareFrench(QStringView a, QStringView b)
{
    // Plain ASCII first, as most codes and names are.
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype i = 0;
    for (; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if ((x | y) >= 0x80)
            break;
        const char16_t lx = asciiLower(x);
        const char16_t ly = asciiLower(y);
        if (lx != ly)
            return lx < ly ? -1 : 1;
    }
    // Folding goes character by character, so the rest compares on its own.
    a = a.mid(i);
    b = b.mid(i);
    FoldCursor ca(a), cb(b);
    for (;;) {
        const int x = ca.next();
        const int y = cb.next();
        if (x == FoldCursor::Exotic || y == FoldCursor::Exotic)
            return sign(foldGeneral(a).compare(foldGeneral(b)));
        if (x != y)
            return x < y ? -1 : 1;  // End is below every unit: a shorter text comes first
        if (x == FoldCursor::End)
            return 0;
    }
}

bool startsWithFrench(QStringView text, QStringView prefix)
{
    FoldCursor ct(text), cp(prefix);
    for (;;) {
        const int p = cp.next();
        if (p == FoldCursor::Exotic)
            break;
        if (p == FoldCursor::End)
            return true;
        const int t = ct.next();
        if (t == FoldCursor::Exotic)
            break;
        if (t != p)
            return false;
    }
    return foldGeneral(text).startsWith(foldGeneral(prefix));
}

} // namespace store
