#include "clients/ClientNotes.h"

#include "store/TextFile.h"

#include <QSet>
#include <QTextDocument>
#include <QVector>

namespace clients {

namespace {

// Groups whose content is not text: font, colour and style tables, document information,
// pictures, embedded objects, headers and footers, list and revision tables.
const QSet<QString> &skippedDestinations()
{
    // The set is built once, on the first call, and shared by later calls. A word here skips a
    // group only when it is the group's first token (see the check on groupStart below).
    static const QSet<QString> words{
        QStringLiteral("fonttbl"),    QStringLiteral("colortbl"),   QStringLiteral("stylesheet"),
        QStringLiteral("info"),       QStringLiteral("pict"),       QStringLiteral("object"),
        QStringLiteral("header"),     QStringLiteral("headerl"),    QStringLiteral("headerr"),
        QStringLiteral("headerf"),    QStringLiteral("footer"),     QStringLiteral("footerl"),
        QStringLiteral("footerr"),    QStringLiteral("footerf"),    QStringLiteral("footnote"),
        QStringLiteral("listtable"),  QStringLiteral("listoverridetable"), QStringLiteral("rsidtbl"),
        QStringLiteral("generator"),  QStringLiteral("filetbl"),    QStringLiteral("revtbl"),
        QStringLiteral("themedata"),  QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"),
        QStringLiteral("datastore"),  QStringLiteral("xmlnstbl"),   QStringLiteral("pgdsctbl"),
        QStringLiteral("fldinst"),    QStringLiteral("bkmkstart"),  QStringLiteral("bkmkend"),
    };
    return words;
}

// Returns 0 to 15 for a hex digit in either case and -1 for anything else; for example 'B' and 'b'
// both give 11.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

}  // namespace

QString rtfToPlainText(const QString &rtf)
{
    // Input that does not start with "{\rtf" after trimming comes back unchanged, so plain text or
    // HTML passed here is not altered.
    if (!isRtf(rtf))
        return rtf;

    struct GroupState {
        bool skip = false;   // inside a destination that holds no text
        int unicodeSkip = 1; // characters after \uN that stand for it in older readers
    };
    // One saved state per open brace. A stray "}" with an empty stack keeps the current state
    // instead of failing.
    QVector<GroupState> stack;
    GroupState state;
    QString out;
    QByteArray bytes;        // \'hh bytes waiting to be decoded together
    int pendingSkip = 0;     // fallback characters still to drop after \uN
    bool groupStart = false; // no token read yet in the current group

    // Bytes are flushed before any other output and at every brace, so decoded characters stay in
    // document order.
    const auto flushBytes = [&] {
        if (!bytes.isEmpty()) {
            out += store::decodeWindows1252(bytes);
            bytes.clear();
        }
    };
    // Pending bytes are flushed even inside a skipped group; the text itself is dropped there.
    const auto put = [&](const QString &text) {
        flushBytes();
        if (!state.skip)
            out += text;
    };

    const int n = int(rtf.size());
    int i = 0;
    while (i < n) {
        const QChar c = rtf.at(i);
        // A new group inherits skip and unicodeSkip from its parent. Fallback counting is reset so
        // it never runs across a group boundary.
        if (c == QLatin1Char('{')) {
            flushBytes();
            stack.push_back(state);
            groupStart = true;
            pendingSkip = 0;
            ++i;
            continue;
        }
        if (c == QLatin1Char('}')) {
            flushBytes();
            if (!stack.isEmpty())
                state = stack.takeLast();
            groupStart = false;
            pendingSkip = 0;
            ++i;
            continue;
        }
        // Raw line breaks in RTF source are not text; paragraphs come only from \par and similar
        // words.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            ++i;
            continue;
        }
        if (c != QLatin1Char('\\')) {
            groupStart = false;
            if (pendingSkip > 0)
                --pendingSkip;
            else
                put(QString(c));
            ++i;
            continue;
        }

        // A control word or a control symbol.
        ++i;
        // A lone backslash at the very end ends the parse.
        if (i >= n)
            break;
        const QChar d = rtf.at(i);
        if (d.isLetter() && d.unicode() < 128) {
            const int start = i;
            while (i < n && rtf.at(i).isLetter() && rtf.at(i).unicode() < 128)
                ++i;
            const QString word = rtf.mid(start, i - start);
            bool hasParameter = false;
            int parameter = 0;
            const int paramStart = i;
            // A "-" with no digits after it fails toInt, so hasParameter stays false and parameter
            // stays 0.
            if (i < n && (rtf.at(i) == QLatin1Char('-') || rtf.at(i).isDigit())) {
                ++i;
                while (i < n && rtf.at(i).isDigit())
                    ++i;
                parameter = rtf.mid(paramStart, i - paramStart).toInt(&hasParameter);
            }
            if (i < n && rtf.at(i) == QLatin1Char(' '))
                ++i;

            // For example "{\fonttbl ...}" hides the whole group, nested groups included, because
            // children inherit skip. The same word later in a group has no effect.
            if (groupStart && skippedDestinations().contains(word))
                state.skip = true;
            groupStart = false;

            // \binN jumps over N raw characters. A negative N skips nothing.
            if (word == QLatin1String("bin") && hasParameter) {
                i += std::max(parameter, 0);   // binary data, never text
                continue;
            }
            if (word == QLatin1String("uc")) {
                state.unicodeSkip = std::max(parameter, 0);
                continue;
            }
            if (word == QLatin1String("u") && hasParameter) {
                put(QString(QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter))));
                pendingSkip = state.unicodeSkip;
                continue;
            }
            if (pendingSkip > 0) {
                // A control word stands for one fallback character.
                --pendingSkip;
                continue;
            }
            if (word == QLatin1String("par") || word == QLatin1String("line") || word == QLatin1String("sect")
                || word == QLatin1String("page") || word == QLatin1String("row"))
                put(QStringLiteral("\n"));
            else if (word == QLatin1String("tab") || word == QLatin1String("cell"))
                put(QStringLiteral("\t"));
            else if (word == QLatin1String("emdash"))
                put(QString(QChar(0x2014)));
            else if (word == QLatin1String("endash"))
                put(QString(QChar(0x2013)));
            else if (word == QLatin1String("bullet"))
                put(QString(QChar(0x2022)));
            else if (word == QLatin1String("lquote"))
                put(QString(QChar(0x2018)));
            else if (word == QLatin1String("rquote"))
                put(QString(QChar(0x2019)));
            else if (word == QLatin1String("ldblquote"))
                put(QString(QChar(0x201C)));
            else if (word == QLatin1String("rdblquote"))
                put(QString(QChar(0x201D)));
            else if (word == QLatin1String("emspace") || word == QLatin1String("enspace"))
                put(QStringLiteral(" "));
            continue;
        }

        // A control symbol is exactly one character after the backslash.
        ++i;
        if (d == QLatin1Char('*')) {
            if (groupStart)
                state.skip = true;   // an optional destination this reader does not know
            continue;
        }
        groupStart = false;
        if (d == QLatin1Char('\'')) {
            const int hi = i < n ? hexValue(rtf.at(i)) : -1;
            const int lo = i + 1 < n ? hexValue(rtf.at(i + 1)) : -1;
            if (hi >= 0 && lo >= 0) {
                i += 2;
                if (pendingSkip > 0)
                    --pendingSkip;
                else if (!state.skip)
                    bytes.append(char(hi * 16 + lo));
            }
            continue;
        }
        // Any other symbol also counts as one fallback character.
        if (pendingSkip > 0) {
            --pendingSkip;
            continue;
        }
        if (d == QLatin1Char('\\') || d == QLatin1Char('{') || d == QLatin1Char('}'))
            put(QString(d));
        else if (d == QLatin1Char('~'))
            put(QString(QChar(0x00A0)));
        else if (d == QLatin1Char('_'))
            put(QStringLiteral("-"));
        else if (d == QLatin1Char('\r') || d == QLatin1Char('\n'))
            put(QStringLiteral("\n"));
        // Other symbols (\- optional hyphen, \| \: index marks) carry no text.
    }
    // Trailing newlines are removed, so "{\rtf1 Bonjour\par}" gives "Bonjour".
    flushBytes();
    while (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

// Empty notes give an empty string. RTF is tested first, so RTF always goes through the converter
// whatever mightBeRichText would say about it.
QString notesAsHtml(const QString &stored)
{
    if (stored.isEmpty())
        return {};
    if (isRtf(stored))
        return Qt::convertFromPlainText(rtfToPlainText(stored));
    if (Qt::mightBeRichText(stored))
        return stored;
    return Qt::convertFromPlainText(stored);
}

}  // namespace clients
