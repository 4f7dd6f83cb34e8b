/*
 * Validates and rewrites a filter formula in two passes. tokenize splits the text into typed
 * tokens and refuses any character outside the admitted set. Translator then walks the tokens: it
 * passes literals, operators and plain keywords through, hands each dotted reference to the
 * caller's ReferenceResolver and rewrites CAST, EXTRACT and SUBSTRING into SUBSTR-based forms.
 * Whitespace is carried over as written, attached to the token that follows it. translateFormula
 * signals failure with a null string and a reason, and checkFormula runs the same translation with
 * a resolver that consults only the catalogue.
 */
#include "quarvel/FilterFormula.h"

#include "quarvel/Reachable.h"

#include <QDate>
#include <QSet>
#include <vector>

namespace quarvel {

namespace {

// Space tokens keep their text so the output reproduces the spacing; Word is a single name, Path a
// dotted name of two or more parts.
enum class Kind { Space, String, Number, Word, Path, Symbol };

struct Token {
    Kind kind;
    QString text;
};

// Letters here are only ASCII plus the underscore, so an accented character never starts a Word.
bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}
bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Splits the formula; false with a reason for a character no formula holds.
bool tokenize(const QString &s, std::vector<Token> &out, QString *reason)
{
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            int j = i;
            while (j < n && s.at(j).isSpace())
                ++j;
            out.push_back({Kind::Space, s.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('\'')) {
            // A doubled apostrophe inside a string is an escaped one and does not close it:
            // 'l''an' is one String token of seven characters, quotes included.
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && s.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                ++j;
            }
            if (!closed) {
                *reason = QStringLiteral("une chaîne n'est pas fermée par une apostrophe");
                return false;
            }
            out.push_back({Kind::String, s.mid(i, j + 1 - i)});
            i = j + 1;
        } else if (isAsciiDigit(c)) {
            int j = i;
            while (j < n && isAsciiDigit(s.at(j)))
                ++j;
            // A decimal point counts only when a digit follows, so 12.5 is one Number, while 12.
            // leaves the dot, which no rule admits, and the formula is refused.
            if (j + 1 < n && s.at(j) == QLatin1Char('.') && isAsciiDigit(s.at(j + 1))) {
                ++j;
                while (j < n && isAsciiDigit(s.at(j)))
                    ++j;
            }
            // A letter glued to a number, as in 3x or 12.5e3, refuses the formula instead of
            // splitting it into two tokens.
            if (j < n && isAsciiLetter(s.at(j))) {
                *reason = QStringLiteral("nombre mal formé « %1 »").arg(s.mid(i, j + 1 - i));
                return false;
            }
            out.push_back({Kind::Number, s.mid(i, j - i)});
            i = j;
        } else if (isAsciiLetter(c)) {
            int j = i;
            int parts = 1;
            for (;;) {
                while (j < n && (isAsciiLetter(s.at(j)) || isAsciiDigit(s.at(j))))
                    ++j;
                // Dots join name parts only when a letter follows, so t.f is a two-part Path,
                // while t.1 stops at the dot, which the next test refuses.
                if (j + 1 < n && s.at(j) == QLatin1Char('.') && isAsciiLetter(s.at(j + 1))) {
                    ++j;
                    ++parts;
                    continue;
                }
                break;
            }
            // Also refuses a name followed by a non-ASCII letter or digit, such as an accented
            // character, rather than cutting the name there.
            if (j < n && (s.at(j) == QLatin1Char('.') || s.at(j).isLetterOrNumber())) {
                *reason = QStringLiteral("nom mal formé « %1 »").arg(s.mid(i, j + 1 - i));
                return false;
            }
            out.push_back({parts > 1 ? Kind::Path : Kind::Word, s.mid(i, j - i)});
            i = j;
        } else {
            // Two-character operators are tried first so <= is not read as < then =; != is stored
            // as <>.
            static const QStringList twoChars{QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                              QStringLiteral("!=")};
            const QString two = s.mid(i, 2);
            if (twoChars.contains(two)) {
                out.push_back({Kind::Symbol, two == QLatin1String("!=") ? QStringLiteral("<>") : two});
                i += 2;
                continue;
            }
            if (two == QLatin1String("--") || two == QLatin1String("/*")) {
                *reason = QStringLiteral("les commentaires ne sont pas admis");
                return false;
            }
            if (QStringView(u"=<>()+-*/,").contains(c)) {
                out.push_back({Kind::Symbol, QString(c)});
                ++i;
                continue;
            }
            *reason = QStringLiteral("caractère non admis « %1 »").arg(c);
            return false;
        }
    }
    return true;
}

// Keywords that pass through, written upper-cased; any other Word must be CAST, EXTRACT or
// SUBSTRING.
const QSet<QString> &plainKeywords()
{
    static const QSet<QString> words{QStringLiteral("AND"),  QStringLiteral("OR"),      QStringLiteral("NOT"),
                                     QStringLiteral("LIKE"), QStringLiteral("IS"),      QStringLiteral("NULL"),
                                     QStringLiteral("IN"),   QStringLiteral("BETWEEN")};
    return words;
}

class Translator
{
public:
    // Drops Space tokens, remembering for each kept token the whitespace written before it;
    // whitespace after the last token stays in m_pendingSpace for run to append.
    Translator(std::vector<Token> tokens, const ReferenceResolver &resolve) : m_resolve(resolve)
    {
        for (Token &t : tokens)
            if (t.kind == Kind::Space) {
                // Spaces are kept as written: they belong to the next meaningful token.
                m_pendingSpace += t.text;
            } else {
                m_tokens.push_back(std::move(t));
                m_spaces.push_back(m_pendingSpace);
                m_pendingSpace.clear();
            }
    }

    bool run(QString *out, QString *reason)
    {
        // Counts only the parentheses met in this loop; those of CAST, EXTRACT and SUBSTRING are
        // consumed by their own parsers. A closing one that would take it below zero fails at
        // once.
        int depth = 0;
        while (m_pos < m_tokens.size()) {
            const Token &t = m_tokens[m_pos];
            QString piece;
            // The space before a function call is emitted, but spaces inside it are not, since its
            // parser consumes several tokens and builds the piece itself.
            const QString space = m_spaces[m_pos];
            if (t.kind == Kind::String || t.kind == Kind::Number) {
                piece = t.text;
                ++m_pos;
            } else if (t.kind == Kind::Path) {
                if (!reference(t.text, &piece, reason))
                    return false;
                ++m_pos;
            } else if (t.kind == Kind::Symbol) {
                if (t.text == QLatin1String("("))
                    ++depth;
                else if (t.text == QLatin1String(")") && --depth < 0) {
                    *reason = QStringLiteral("parenthèse fermante sans parenthèse ouvrante");
                    return false;
                }
                piece = t.text;
                ++m_pos;
            } else {
                // Words compare case-insensitively, and a plain keyword is written upper-cased:
                // and becomes AND.
                const QString word = t.text.toUpper();
                if (plainKeywords().contains(word)) {
                    piece = word;
                    ++m_pos;
                } else if (word == QLatin1String("CAST")) {
                    if (!castDate(&piece, reason))
                        return false;
                } else if (word == QLatin1String("EXTRACT")) {
                    if (!extract(&piece, reason))
                        return false;
                } else if (word == QLatin1String("SUBSTRING")) {
                    if (!substring(&piece, reason))
                        return false;
                } else {
                    *reason = QStringLiteral("mot non admis « %1 »").arg(t.text);
                    return false;
                }
            }
            *out += space + piece;
        }
        if (depth != 0) {
            *reason = QStringLiteral("parenthèse ouvrante sans parenthèse fermante");
            return false;
        }
        *out += m_pendingSpace;
        return true;
    }

private:
    // Two parts leave the database empty for the resolver to choose, three name it; every part is
    // lower-cased, and four or more parts are refused.
    bool reference(const QString &path, QString *piece, QString *reason)
    {
        const QStringList parts = path.split(QLatin1Char('.'));
        if (parts.size() == 2)
            return m_resolve(QString(), parts[0].toLower(), parts[1].toLower(), piece, reason);
        if (parts.size() == 3)
            return m_resolve(parts[0].toLower(), parts[1].toLower(), parts[2].toLower(), piece, reason);
        *reason = QStringLiteral("nom de champ mal formé « %1 »").arg(path);
        return false;
    }

    // Each expect/take helper advances m_pos only on a match, so a failed check leaves the
    // position at the token that did not fit.
    bool expectWord(const char *word)
    {
        if (m_pos < m_tokens.size() && m_tokens[m_pos].kind == Kind::Word
            && m_tokens[m_pos].text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool expectSymbol(const char *symbol)
    {
        if (m_pos < m_tokens.size() && m_tokens[m_pos].kind == Kind::Symbol
            && m_tokens[m_pos].text == QLatin1String(symbol)) {
            ++m_pos;
            return true;
        }
        return false;
    }
    const Token *take(Kind kind)
    {
        if (m_pos < m_tokens.size() && m_tokens[m_pos].kind == kind)
            return &m_tokens[m_pos++];
        return nullptr;
    }

    // CAST('mm/dd/yyyy' AS DATE): the date as the tables store it.
    bool castDate(QString *piece, QString *reason)
    {
        ++m_pos;
        const Token *literal = nullptr;
        if (!expectSymbol("(") || !(literal = take(Kind::String)) || !expectWord("AS") || !expectWord("DATE")
            || !expectSymbol(")")) {
            *reason = QStringLiteral("CAST n'est admis que sous la forme CAST('mm/jj/aaaa' AS DATE)");
            return false;
        }
        // Strips the surrounding apostrophes; a doubled apostrophe inside stays doubled, and both
        // date parses then fail.
        const QString text = literal->text.mid(1, literal->text.size() - 2).trimmed();
        // Month/day/year with one- or two-digit month and day is tried first, then ISO; either way
        // the piece is the ISO date in apostrophes, so 3/7/yyyy gives 'yyyy-03-07'.
        QDate day = QDate::fromString(text, QStringLiteral("M/d/yyyy"));
        if (!day.isValid())
            day = QDate::fromString(text, Qt::ISODate);
        if (!day.isValid()) {
            *reason = QStringLiteral("date incorrecte « %1 »").arg(text);
            return false;
        }
        *piece = QLatin1Char('\'') + day.toString(Qt::ISODate) + QLatin1Char('\'');
        return true;
    }

    // EXTRACT(YEAR|MONTH|DAY FROM reference): the part of the ISO text, as a number.
    bool extract(QString *piece, QString *reason)
    {
        ++m_pos;
        int start = 0, length = 0;
        const Token *path = nullptr;
        bool ok = expectSymbol("(");
        if (ok) {
            // Start and length are 1-based positions in the text yyyy-mm-dd: year at 1 for 4,
            // month at 6 for 2, day at 9 for 2.
            if (expectWord("YEAR"))
                start = 1, length = 4;
            else if (expectWord("MONTH"))
                start = 6, length = 2;
            else if (expectWord("DAY"))
                start = 9, length = 2;
            else
                ok = false;
        }
        ok = ok && expectWord("FROM") && (path = take(Kind::Path)) && expectSymbol(")");
        if (!ok) {
            *reason = QStringLiteral("EXTRACT n'est admis que sous la forme EXTRACT(YEAR|MONTH|DAY FROM table.champ)");
            return false;
        }
        QString ref;
        if (!reference(path->text, &ref, reason))
            return false;
        *piece = QStringLiteral("CAST(SUBSTR(%1, %2, %3) AS INTEGER)").arg(ref).arg(start).arg(length);
        return true;
    }

    // SUBSTRING(reference FROM a [FOR b]).
    bool substring(QString *piece, QString *reason)
    {
        ++m_pos;
        const Token *path = nullptr, *from = nullptr, *length = nullptr;
        // FROM and FOR need Number tokens, so a negative value cannot appear, as - is a separate
        // Symbol; the test below also refuses decimals such as FROM 2.5.
        bool ok = expectSymbol("(") && (path = take(Kind::Path)) && expectWord("FROM") && (from = take(Kind::Number));
        if (ok && expectWord("FOR"))
            ok = (length = take(Kind::Number)) != nullptr;
        ok = ok && expectSymbol(")");
        if (!ok || from->text.contains(QLatin1Char('.')) || (length && length->text.contains(QLatin1Char('.')))) {
            *reason = QStringLiteral("SUBSTRING n'est admis que sous la forme SUBSTRING(table.champ FROM n FOR n)");
            return false;
        }
        QString ref;
        if (!reference(path->text, &ref, reason))
            return false;
        *piece = length ? QStringLiteral("SUBSTR(%1, %2, %3)").arg(ref, from->text, length->text)
                        : QStringLiteral("SUBSTR(%1, %2)").arg(ref, from->text);
        return true;
    }

    std::vector<Token> m_tokens;
    std::vector<QString> m_spaces;
    QString m_pendingSpace;
    std::size_t m_pos = 0;
    // Held by reference: the resolver passed in must outlive the Translator, as it does inside
    // translateFormula.
    const ReferenceResolver &m_resolve;
};

}  // namespace

QString translateFormula(const QString &formula, const ReferenceResolver &resolve, QString *reason)
{
    std::vector<Token> tokens;
    if (!tokenize(formula, tokens, reason))
        return QString();
    // Starts empty but non-null, so a formula with no tokens still returns a non-null string, told
    // apart from a refusal, which returns a null QString.
    QString out = QStringLiteral("");
    Translator translator(std::move(tokens), resolve);
    if (!translator.run(&out, reason))
        return QString();
    return out;
}

QString checkFormula(const QString &formula)
{
    QString reason;
    // Without a database, the reference is accepted if any reachable database holding that table
    // has the field; the replacement is plain table.field since no statement is built.
    const ReferenceResolver catalogueOnly = [](const QString &database, const QString &table, const QString &field,
                                               QString *replacement, QString *why) {
        const QStringList databases = database.isEmpty() ? reachableDatabasesOf(table) : QStringList{database};
        for (const QString &db : databases)
            if (reachableField(db, table, field)) {
                *replacement = table + QLatin1Char('.') + field;
                return true;
            }
        *why = QStringLiteral("champ inconnu « %1 »")
                   .arg((database.isEmpty() ? QString() : database + QLatin1Char('.')) + table + QLatin1Char('.') + field);
        return false;
    };
    // The translated text is discarded; only whether translation succeeded, and the reason if not,
    // is returned.
    if (translateFormula(formula, catalogueOnly, &reason).isNull())
        return reason;
    return {};
}

}  // namespace quarvel
