/*
 * Fills a .docx letter held as a DocxPackage. Bookmarks are filled from def_signets through
 * ValeurSignet, and ^table.field^ keywords are replaced from the merge sources through
 * keywordValue. A table row marked by the "repete" bookmark can be repeated once per list line,
 * and further template copies can be appended, each after a page break. All of this shares
 * TWordOLEState: a bookmark index kept per lower-case name, the highest bookmark id seen, where
 * the current copy starts, and the last repeated row. Any call that changes the structure clears
 * the indexed flag, so the next lookup walks the tree again. OuvrirDocument must come first, since
 * the other operations throw until a document is open. AjouterCopie closes the copy being filled
 * before it starts the next one.
 */
#include "letters/WordOLE.h"

#include "letters/Formats.h"
#include "letters/LetterError.h"
#include "store/Money.h"

#include <QRegularExpression>

#include <cstring>
#include <pugixml.hpp>
#include <vector>

namespace letters {

using store::Money;

namespace {

bool named(const pugi::xml_node &n, const char *name)
{
    // Matches element nodes only, on their full prefixed name such as "w:p".
    return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
}

QString attr(const pugi::xml_node &n, const char *name)
{
    return QString::fromUtf8(n.attribute(name).value());
}

// The next node in document order, not entering `n` itself when `skipChildren`.
pugi::xml_node nextInOrder(pugi::xml_node n, bool skipChildren)
{
    if (!skipChildren && n.first_child())
        return n.first_child();
    while (n && !n.next_sibling())
        n = n.parent();
    return n ? n.next_sibling() : pugi::xml_node();
}

// The next node of `root`'s subtree in document order (null past its end).
pugi::xml_node nextWithin(pugi::xml_node n, const pugi::xml_node &root)
{
    if (n.first_child())
        return n.first_child();
    // Climbing stops at `root`, so the walk never leaves the subtree that nextInOrder would run
    // past.
    while (n && n != root && !n.next_sibling())
        n = n.parent();
    return !n || n == root ? pugi::xml_node() : n.next_sibling();
}

pugi::xml_node ancestor(pugi::xml_node n, const char *name)
{
    for (n = n.parent(); n; n = n.parent())
        if (named(n, name))
            return n;
    return {};
}

// Characters XML 1.0 cannot carry are dropped; "\r\n" counts as one line break.
QString cleanText(const QString &text)
{
    // For example "a\r\nb\rc" followed by a 0x01 character becomes "a\nb\nc": the \r of a pair is
    // skipped, a lone \r becomes \n, and the control character is dropped.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                continue;
            out += QLatin1Char('\n');
        } else if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t')) {
            continue;
        } else if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            continue;
        } else {
            out += c;
        }
    }
    return out;
}

void setPlainText(pugi::xml_node t, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    t.text().set(utf8.constData());
    // Without xml:space="preserve", Word would drop the leading and trailing spaces of a piece
    // such as " et ".
    if (!t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
}

// Appends `text` to `run` as w:t pieces, line breaks as w:br and tabs as w:tab.
void appendRunText(pugi::xml_node run, const QString &text)
{
    // For example "A\tB\nC" gives w:t "A", w:tab, w:t "B", w:br, w:t "C". Empty pieces produce no
    // w:t.
    QString piece;
    auto flush = [&]() {
        if (piece.isEmpty())
            return;
        setPlainText(run.append_child("w:t"), piece);
        piece.clear();
    };
    for (QChar c : text) {
        if (c == QLatin1Char('\n')) {
            flush();
            run.append_child("w:br");
        } else if (c == QLatin1Char('\t')) {
            flush();
            run.append_child("w:tab");
        } else {
            piece += c;
        }
    }
    flush();
}

// Sets the text of one w:t; line breaks and tabs in it become w:br / w:tab siblings in
// its run, so that a keyword's value keeps its lines.
void setRunText(pugi::xml_node t, const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\t'))) {
        setPlainText(t, text);
        return;
    }
    pugi::xml_node run = t.parent();
    // Build the pieces in a scratch run, then move them in place of `t`.
    pugi::xml_document scratch;
    pugi::xml_node holder = scratch.append_child("w:r");
    appendRunText(holder, text);
    pugi::xml_node after = t;
    for (pugi::xml_node c = holder.first_child(); c; c = c.next_sibling())
        after = run.insert_copy_after(c, after);
    run.remove_child(t);
}

bool isParagraphContainer(const pugi::xml_node &n)
{
    // Inline wrappers a paragraph's runs can sit in; collectSegments enters those other than w:p.
    return named(n, "w:p") || named(n, "w:hyperlink") || named(n, "w:ins") || named(n, "w:smartTag")
           || named(n, "w:fldSimple") || named(n, "w:sdtContent") || named(n, "w:customXml");
}

// The w:t of a paragraph in order, not those of paragraphs nested in it (text boxes),
// with the text as the keyword search sees it (tabs and breaks as white space).
struct Segment {
    // Offsets count characters of the paragraph text that collectSegments builds; a tab, break or
    // drawing counts as one character.
    pugi::xml_node node;   // w:t, or null for a tab or break
    qsizetype start = 0;
    qsizetype length = 0;
};

void collectSegments(pugi::xml_node container, std::vector<Segment> &segments, QString &text)
{
    for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
        if (named(c, "w:r")) {
            for (pugi::xml_node r = c.first_child(); r; r = r.next_sibling()) {
                if (named(r, "w:t")) {
                    const QString t = QString::fromUtf8(r.text().get());
                    segments.push_back({r, text.size(), t.size()});
                    text += t;
                } else if (named(r, "w:tab")) {
                    segments.push_back({{}, text.size(), 1});
                    text += QLatin1Char('\t');
                } else if (named(r, "w:br") || named(r, "w:cr")) {
                    segments.push_back({{}, text.size(), 1});
                    text += QLatin1Char('\n');
                } else if (named(r, "w:drawing") || named(r, "w:pict") || named(r, "w:object")) {
                    // Text boxes carry their own paragraphs, merged on their own.
                    segments.push_back({{}, text.size(), 1});
                    text += QLatin1Char(' ');
                }
            }
        } else if (isParagraphContainer(c) && !named(c, "w:p")) {
            // Nested w:p elements, as in text boxes, are not entered here; fillKeywords reaches
            // them as paragraphs of their own.
            collectSegments(c, segments, text);
        }
    }
}

const QRegularExpression &keywordPattern()
{
    // A caret, a name without spaces or carets, a caret: a lone caret in a sentence
    // ("2^3 and 4^2") is not taken for a keyword.
    static const QRegularExpression p(QStringLiteral("\\^([^\\^\\s]{1,120})\\^"));
    return p;
}

// Splits the run of `t` after `offset` characters of `t`: the characters after go to a
// new run (same formatting) placed after it, with everything that followed `t`.
pugi::xml_node splitRun(pugi::xml_node t, qsizetype offset)
{
    pugi::xml_node run = t.parent();
    pugi::xml_node right = run.parent().insert_child_after("w:r", run);
    if (pugi::xml_node rPr = run.child("w:rPr"))
        right.append_copy(rPr);
    const QString text = QString::fromUtf8(t.text().get());
    setPlainText(right.append_child("w:t"), text.mid(offset));
    setPlainText(t, text.left(offset));
    while (pugi::xml_node next = t.next_sibling())
        right.append_move(next);
    return right;
}

}  // namespace

// The index is rebuilt lazily. maxId is never lowered by re-indexing, only reset on open and
// close, so ids handed out earlier are never reused.
struct TWordOLEState {
    bool indexed = false;
    QHash<QString, QList<TWordOLE::Mark>> marks;   // by lower-case name
    QStringList order;                            // lower-case names in document order
    int maxId = 0;
    pugi::xml_node copyStart;      // first body node of the current copy (null: the whole body)
    pugi::xml_node lastRepeatedRow;
};

TWordOLE::TWordOLE(SignetDefinitions definitions, MergeSources sources)
    : m_definitions(std::move(definitions)), m_sources(std::move(sources)), m_state(std::make_unique<TWordOLEState>())
{
}

TWordOLE::~TWordOLE() = default;

QString TWordOLE::signetError(int number, const QString &code)
{
    return QStringLiteral("[-%1] : ERREUR DE SIGNET [%2]").arg(number).arg(code);
}

QString TWordOLE::keywordError(int number, const QString &keyword)
{
    return QStringLiteral("[-%1] : ERREUR DE MOT CLEF [%2]").arg(number).arg(keyword);
}

void TWordOLE::requireOpen() const
{
    if (!m_open)
        throw LetterError(QStringLiteral("Aucun document n'est ouvert."));
}

void TWordOLE::OuvrirDocument(const QString &path)
{
    // The package is read before any member changes, so if the read throws, the document already
    // open stays as it was.
    auto package = std::make_unique<DocxPackage>(DocxPackage::read(path));
    m_package = std::move(package);
    m_path = path;
    m_open = true;
    m_firstRepeated.clear();
    *m_state = TWordOLEState();
}

void TWordOLE::FermerDocument()
{
    m_open = false;
    m_package.reset();
    *m_state = TWordOLEState();
}

void TWordOLE::indexBookmarks()
{
    // Only the copy being filled and the headers and footers: the copies before it are
    // final, and walking them again would make each new copy cost more than the last.
    TWordOLEState &s = *m_state;
    s.marks.clear();
    s.order.clear();
    auto walk = [&](const QString &part, pugi::xml_node from) {
        QHash<QString, pugi::xml_node> starts;   // by id
        for (pugi::xml_node n = from; n; n = nextInOrder(n, false)) {
            if (named(n, "w:bookmarkStart")) {
                starts.insert(attr(n, "w:id"), n);
                s.maxId = qMax(s.maxId, attr(n, "w:id").toInt());
            } else if (named(n, "w:bookmarkEnd")) {
                const QString id = attr(n, "w:id");
                s.maxId = qMax(s.maxId, id.toInt());
                const pugi::xml_node start = starts.take(id);
                if (!start)
                    continue;
                const QString name = attr(start, "w:name").toLower();
                if (name.isEmpty() || name.startsWith(QLatin1Char('_')))
                    continue;
                if (!s.marks.contains(name))
                    s.order << name;
                // Every occurrence is kept under its name, body and headers alike, so one name can
                // fill several places.
                s.marks[name].append({part, start, n, true});
            }
        }
    };
    pugi::xml_node body = m_package->body().child("w:document").child("w:body");
    walk(QString(), s.copyStart ? s.copyStart : body.first_child());
    for (const QString &part : m_package->headerFooterParts())
        walk(part, m_package->part(part).first_child());
    s.indexed = true;
}

void TWordOLE::ensureIndex()
{
    if (!m_state->indexed)
        indexBookmarks();
}

QList<TWordOLE::Mark> TWordOLE::marksNamed(const QString &lowerName) const
{
    QList<Mark> current;
    for (const Mark &m : m_state->marks.value(lowerName))
        if (m.current)
            current << m;
    return current;
}

bool TWordOLE::signetExiste(const QString &name) const
{
    if (!m_open)
        return false;
    // const_cast lets this const query build the index lazily on first use.
    const_cast<TWordOLE *>(this)->ensureIndex();
    return !marksNamed(name.toLower()).isEmpty();
}

void TWordOLE::fillMark(const Mark &mark, const QString &value)
{
    // The runs between start and end, in document order; the paragraphs they leave.
    std::vector<pugi::xml_node> runs;
    bool reached = false;
    for (pugi::xml_node n = nextInOrder(mark.start, true); n; n = nextInOrder(n, named(n, "w:r"))) {
        if (n == mark.end) {
            reached = true;
            break;
        }
        if (named(n, "w:r"))
            runs.push_back(n);
    }
    pugi::xml_node rPr;
    if (reached && !runs.empty())
        rPr = runs.front().child("w:rPr");

    // The formatting is copied into a document of its own because the run that holds it is about
    // to be removed.
    pugi::xml_document keep;   // the first run's formatting, kept while its run goes
    if (rPr)
        keep.append_copy(rPr);

    if (reached) {
        for (pugi::xml_node r : runs)
            r.parent().remove_child(r);
        // A bookmark over several paragraphs of one container becomes one paragraph.
        pugi::xml_node startPara = ancestor(mark.start, "w:p");
        pugi::xml_node endPara = ancestor(mark.end, "w:p");
        // This merge happens only when both paragraphs share a parent and the end paragraph
        // follows the start one. Paragraphs between them go, except a w:sectPr. The end
        // paragraph's content, bookmarkEnd included, moves into the start paragraph, whose w:pPr
        // is kept.
        if (startPara && endPara && startPara != endPara && startPara.parent() == endPara.parent()) {
            std::vector<pugi::xml_node> between;
            for (pugi::xml_node b = startPara.next_sibling(); b && b != endPara; b = b.next_sibling())
                between.push_back(b);
            bool endFollows = true;
            for (pugi::xml_node b = startPara.next_sibling(); b != endPara; b = b.next_sibling())
                if (!b) {
                    endFollows = false;
                    break;
                }
            if (endFollows) {
                for (pugi::xml_node b : between)
                    if (!named(b, "w:sectPr"))
                        b.parent().remove_child(b);
                for (pugi::xml_node c = endPara.first_child(); c;) {
                    pugi::xml_node next = c.next_sibling();
                    if (!named(c, "w:pPr"))
                        startPara.append_move(c);
                    c = next;
                }
                endPara.parent().remove_child(endPara);
            }
        }
    }

    // The new run goes right after the start, inside a paragraph.
    pugi::xml_node run;
    pugi::xml_node parent = mark.start.parent();
    if (isParagraphContainer(parent)) {
        run = parent.insert_child_after("w:r", mark.start);
    } else {
        // A bookmarkStart outside any paragraph, for instance between body paragraphs, puts the
        // value into the next paragraph in document order, after its properties. With no paragraph
        // after it, nothing is written.
        pugi::xml_node p = mark.start;
        while (p && !named(p, "w:p"))
            p = nextInOrder(p, false);
        if (!p)
            return;
        pugi::xml_node pPr = p.child("w:pPr");
        run = pPr ? p.insert_child_after("w:r", pPr) : p.prepend_child("w:r");
    }
    // When the end is never reached, the mark's content is left alone and the value is added
    // unformatted after the start.
    if (keep.first_child())
        run.append_copy(keep.first_child());
    appendRunText(run, cleanText(value));
}

void TWordOLE::removeMark(const Mark &mark)
{
    if (mark.start)
        mark.start.parent().remove_child(mark.start);
    if (mark.end)
        mark.end.parent().remove_child(mark.end);
}

void TWordOLE::FusionnerTout()
{
    requireOpen();
    // The index is always rebuilt here. Each name's value is computed once and written to all of
    // its marks, in order of first appearance.
    indexBookmarks();
    const QStringList names = m_state->order;
    for (const QString &name : names) {
        const QList<Mark> marks = marksNamed(name);
        if (marks.isEmpty())
            continue;
        const QString value = ValeurSignet(name);
        for (const Mark &m : marks)
            fillMark(m, value);
    }
    pugi::xml_node body = m_package->body().child("w:document").child("w:body");
    fillKeywords(body, true);
    for (const QString &part : m_package->headerFooterParts())
        fillKeywords(m_package->part(part), false);
    // Filling has changed the tree, so later lookups must walk it again.
    m_state->indexed = false;
}

void TWordOLE::RemplirSignet(const QString &name, const QString &value)
{
    requireOpen();
    ensureIndex();
    for (const Mark &m : marksNamed(name.toLower()))
        fillMark(m, value);
}

void TWordOLE::fillKeywords(pugi::xml_node root, bool currentCopyOnly)
{
    pugi::xml_node from = root.first_child();
    if (currentCopyOnly && m_state->copyStart)
        from = m_state->copyStart;
    // Paragraphs are gathered before any of them is filled, so nodes added by filling do not
    // disturb the walk.
    std::vector<pugi::xml_node> paragraphs;
    // Paragraphs in document order from `from` to the end of `root`.
    for (pugi::xml_node n = from; n; n = nextInOrder(n, false)) {
        if (named(n, "w:p"))
            paragraphs.push_back(n);
    }
    for (pugi::xml_node p : paragraphs)
        fillKeywordsOfParagraph(p);
}

void TWordOLE::fillKeywordsOfParagraph(pugi::xml_node paragraph)
{
    qsizetype from = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        std::vector<Segment> segments;
        QString text;
        // Every pass reads the paragraph again, because the previous replacement split or rewrote
        // its w:t nodes.
        collectSegments(paragraph, segments, text);
        if (!text.contains(QLatin1Char('^')))
            return;
        const QRegularExpressionMatch m = keywordPattern().match(text, from);
        if (!m.hasMatch())
            return;
        const qsizetype a = m.capturedStart(0);
        const qsizetype b = m.capturedEnd(0);
        const QString value = cleanText(keywordValue(m.captured(1)));
        bool placed = false;
        for (const Segment &s : segments) {
            const qsizetype sEnd = s.start + s.length;
            // Tabs, breaks and drawings never overlap a match, since the pattern excludes white
            // space. Only the w:t pieces the match covers are rewritten.
            if (!s.node || sEnd <= a || s.start >= b)
                continue;
            const QString t = QString::fromUtf8(s.node.text().get());
            const qsizetype cutFrom = qMax<qsizetype>(a, s.start) - s.start;
            const qsizetype cutTo = qMin<qsizetype>(b, sEnd) - s.start;
            // The value goes into the first piece the match touches. The following pieces lose
            // only their share of the match and keep their formatting.
            QString replaced = t.left(cutFrom) + (placed ? QString() : value) + t.mid(cutTo);
            placed = true;
            setRunText(s.node, replaced);
        }
        // Go on after the value: what was written is never read again as a keyword.
        from = a + value.size();
    }
}

QString TWordOLE::keywordValue(const QString &keyword) const
{
    // "clients.nom" gives table "clients" and field "nom". A keyword without a full stop has an
    // empty table and ends as error 4.
    const QString table = keyword.contains(QLatin1Char('.')) ? keyword.section(QLatin1Char('.'), 0, 0).toLower() : QString();
    const QString field = keyword.contains(QLatin1Char('.')) ? keyword.section(QLatin1Char('.'), 1).toLower() : keyword.toLower();
    QString result = keywordError(4, keyword);
    // Error 4 means no source table has that name. Error 5 means a table of that name lacks the
    // field. Among tables of that name in different databases, the first one that has the field
    // gives the value.
    for (const SourceTable &t : m_sources.tables()) {
        if (t.table != table)
            continue;
        if (t.hasField(field))
            return formatValue(t.value(field), m_definitions.formatFor(table, field));
        result = keywordError(5, keyword);
    }
    return result;
}

QString TWordOLE::Civilite(const QString &code)
{
    // Any other code, empty included, gives "Monsieur".
    if (code == QLatin1String("MME"))
        return QStringLiteral("Madame");
    if (code == QLatin1String("MLE"))
        return QStringLiteral("Mademoiselle");
    return QStringLiteral("Monsieur");
}

QString TWordOLE::ValeurSignet(const QString &code) const
{
    // Error codes: 1 for an unknown code, 0 for a source table not among the sources, 3 for a
    // missing field, 2 for an unknown or absent function, 6 for a calculation fault.
    const SignetDefinition *d = m_definitions.find(code);
    if (!d)
        return signetError(1, code);
    static const QStringList functions{QStringLiteral("DATETIME"), QStringLiteral("OPERATION"), QStringLiteral("TITRE"),
                                       QStringLiteral("MAX_PAIEMENT")};
    const int function = functions.indexOf(d->fonction.toUpper());
    const SourceTable *source = m_sources.find(d->tableName.toLower(), d->databaseName.toLower());
    // A field the source table lacks: the merge point says so and the merge goes on.
    const QString missingField = signetError(3, code);

    // A plain field has CHAMPS and no known FONCTION. A row with a known FONCTION goes to the
    // switch even when CHAMPS is set.
    if (!d->champs.isEmpty() && function < 0) {
        if (!source)
            return signetError(0, code);
        if (!source->hasField(d->champs))
            return missingField;
        return formatValue(source->value(d->champs), d->format);
    }
    switch (function) {
    case 0: {
        // now() is given to formatValue as ISO text, with "dd/mm/yyyy hh:nn:ss" as the picture
        // when FORMAT is blank.
        const QString format = d->format.trimmed().isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn:ss") : d->format;
        return formatValue(now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), format);
    }
    case 1: {
        // Strictly from left to right, in Money: A+B*C is (A+B)*C.
        Money value;
        static const QRegularExpression operators(QStringLiteral("[-+*/]"));
        const QStringList fields = d->formule.split(operators, Qt::SkipEmptyParts);
        // With no source table or no operand names, the result is zero, formatted.
        if (source && !fields.isEmpty()) {
            QString ops;
            for (QChar c : d->formule)
                if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('/'))
                    ops += c;
            // A formula that begins with an operator has one more operator than pieces.
            if (ops.size() >= fields.size())
                ops = ops.right(fields.size() - 1);
            auto read = [&](const QString &f) -> std::optional<Money> {
                if (!source->hasField(f))
                    return std::nullopt;
                const QString text = source->value(f).trimmed();
                // An empty field counts as zero; text Money::parse rejects throws and ends as
                // error 6.
                if (text.isEmpty())
                    return Money();
                return Money::parse(text);
            };
            try {
                std::optional<Money> first = read(fields.at(0));
                if (!first)
                    return missingField;
                value = *first;
                for (qsizetype i = 1; i < fields.size(); ++i) {
                    const std::optional<Money> operand = read(fields.at(i));
                    if (!operand)
                        return missingField;
                    const QChar op = ops.at(i - 1);
                    if (op == QLatin1Char('+'))
                        value += *operand;
                    else if (op == QLatin1Char('-'))
                        value -= *operand;
                    else if (op == QLatin1Char('*'))
                        value = value.multipliedByRate(*operand);
                    else {
                        if (operand->isZero())
                            return QStringLiteral("[-6] : ERREUR DE CALCUL [%1]").arg(code);
                        // value / operand, rounded to ten-thousandths, half away from zero.
                        __extension__ typedef __int128 Wide;
                        // The dividend is scaled by UnitsPerEuro so the quotient stays in units.
                        // For example, 10 euros divided by 4 euros gives 2.5 euros. C++ division
                        // truncates toward zero, so a remainder of at least half the divisor moves
                        // the quotient one unit away from zero.
                        const Wide num = Wide(value.units()) * Money::UnitsPerEuro;
                        const Wide den = operand->units();
                        Wide q = num / den;
                        const Wide r = num % den;
                        if ((r < 0 ? -r : r) * 2 >= (den < 0 ? -den : den))
                            q += ((num < 0) != (den < 0)) ? -1 : 1;
                        if (q > Wide(INT64_MAX) || q < Wide(INT64_MIN))
                            return QStringLiteral("[-6] : ERREUR DE CALCUL [%1]").arg(code);
                        value = Money::fromUnits(std::int64_t(q));
                    }
                }
            } catch (const std::exception &) {
                return QStringLiteral("[-6] : ERREUR DE CALCUL [%1]").arg(code);
            }
        }
        // The result is written with four decimals and shown with "0.00" unless FORMAT says
        // otherwise.
        const QString format = d->format.trimmed().isEmpty() ? QStringLiteral("0.00") : d->format;
        return formatValue(value.toString(4), format);
    }
    case 2: {
        if (!source)
            return {};
        if (!source->hasField(d->formule))
            return missingField;
        return Civilite(source->value(d->formule).toUpper());
    }
    case 3: {
        if (!source)
            return signetError(0, code);
        if (!source->hasField(d->champs))
            return missingField;
        // CHAMPS holds a number of days added to today. Text that is not a number reads as 0 and
        // gives today.
        const QDate day = now().date().addDays(source->value(d->champs).trimmed().toInt());
        return formatValue(day.toString(QStringLiteral("yyyy-MM-dd")), d->format);
    }
    default:
        return signetError(2, code);
    }
}

int TWordOLE::nextBookmarkId()
{
    // The index is built first, so maxId reflects every id already in the current copy.
    ensureIndex();
    return ++m_state->maxId;
}

void TWordOLE::RepeterLigne(const QStringList &fields, int n)
{
    requireOpen();
    ensureIndex();
    if (n <= 0)
        return;
    const QList<Mark> repete = marksNamed(QStringLiteral("repete"));
    if (repete.isEmpty())
        return;
    // The model is the table row holding the first "repete" bookmark, which must lie inside a
    // w:tr.
    const pugi::xml_node model = ancestor(repete.front().start, "w:tr");
    if (!model)
        return;
    pugi::xml_node after = model;
    // Each new row goes after the previous copy in the same table, so rows appear in call order.
    // The first copy goes right after the model.
    if (m_state->lastRepeatedRow && m_state->lastRepeatedRow.parent() == model.parent())
        after = m_state->lastRepeatedRow;
    pugi::xml_node row = model.parent().insert_copy_after(model, after);
    m_state->lastRepeatedRow = row;
    // The copy carries no bookmark of its own: only the numbered ones added below.
    std::vector<pugi::xml_node> copied;
    // The copy's bookmarks are gathered first and then removed, so names stay unique and the index
    // keeps pointing at the model.
    for (pugi::xml_node x = row.first_child(); x; x = nextWithin(x, row))
        if (named(x, "w:bookmarkStart") || named(x, "w:bookmarkEnd"))
            copied.push_back(x);
    for (pugi::xml_node x : copied)
        x.parent().remove_child(x);

    for (const QString &fieldName : fields) {
        const QString field = fieldName.toLower();
        // Only fields with a bookmark of that name in the index take part. The first such field is
        // remembered for SupprimerLigneModele.
        if (marksNamed(field).isEmpty())
            continue;
        if (m_firstRepeated.isEmpty())
            m_firstRepeated = field;
        // The placeholder: the field's name as a whole word in a paragraph of the row.
        std::vector<pugi::xml_node> paragraphs;
        for (pugi::xml_node x = row.first_child(); x; x = nextWithin(x, row))
            if (named(x, "w:p"))
                paragraphs.push_back(x);
        // The field name is matched as a whole word, ignoring case, and only in paragraphs of this
        // row, not in tables nested inside it. Only the first paragraph that matches gets the
        // bookmark.
        const QRegularExpression word(QStringLiteral("(?<![\\w])") + QRegularExpression::escape(field) + QStringLiteral("(?![\\w])"),
                                      QRegularExpression::CaseInsensitiveOption);
        for (pugi::xml_node p : paragraphs) {
            if (ancestor(p, "w:tr") != row)
                continue;
            std::vector<Segment> segments;
            QString text;
            collectSegments(p, segments, text);
            const QRegularExpressionMatch m = word.match(text);
            if (!m.hasMatch())
                continue;
            const qsizetype a = m.capturedStart(0), b = m.capturedEnd(0);
            const Segment *first = nullptr, *last = nullptr;
            for (const Segment &s : segments)
                if (s.node && s.start < b && s.start + s.length > a) {
                    if (!first)
                        first = &s;
                    last = &s;
                }
            if (!first)
                continue;
            // Split so that the placeholder is whole runs: the end first, offsets before it hold.
            pugi::xml_node lastRun = last->node.parent();
            // If the first and last pieces are one run, its right half after the split at `a` is
            // the placeholder's run, hence the `same` check.
            if (b - last->start < last->length)
                splitRun(last->node, b - last->start);
            pugi::xml_node firstRun = first->node.parent();
            if (a - first->start > 0) {
                const bool same = firstRun == lastRun;
                firstRun = splitRun(first->node, a - first->start);
                if (same)
                    lastRun = firstRun;
            }
            const int id = nextBookmarkId();
            pugi::xml_node start = firstRun.parent().insert_child_before("w:bookmarkStart", firstRun);
            start.append_attribute("w:id") = id;
            start.append_attribute("w:name") = (field + QString::number(n)).toUtf8().constData();
            pugi::xml_node end = lastRun.parent().insert_child_after("w:bookmarkEnd", lastRun);
            end.append_attribute("w:id") = id;
            const QString name = field + QString::number(n);
            if (!m_state->marks.contains(name))
                m_state->order << name;
            m_state->marks[name].append({QString(), start, end, true});
            break;
        }
    }
}

void TWordOLE::SupprimerLigneModele()
{
    requireOpen();
    ensureIndex();
    if (m_firstRepeated.isEmpty())
        return;
    // The model row is the one holding the first repeated field's unnumbered bookmark; copies
    // carry only numbered ones.
    const QList<Mark> marks = marksNamed(m_firstRepeated);
    if (marks.isEmpty())
        return;
    if (pugi::xml_node row = ancestor(marks.front().start, "w:tr")) {
        if (row == m_state->lastRepeatedRow)
            m_state->lastRepeatedRow = pugi::xml_node();
        row.parent().remove_child(row);
    }
    m_state->indexed = false;
}

void TWordOLE::TerminerMarqueurs()
{
    requireOpen();
    ensureIndex();
    // The "repete" marks go first, and the index is rebuilt because the removed nodes are still
    // listed in it.
    for (const Mark &m : marksNamed(QStringLiteral("repete")))
        removeMark(m);
    m_state->indexed = false;
    ensureIndex();
    for (const Mark &m : marksNamed(QStringLiteral("fin_document"))) {
        // The marker and the paragraph it closes go; a paragraph with other text keeps it.
        fillMark(m, QString());
        // The paragraph is found before removeMark detaches the start, since a detached node has
        // no ancestor paragraph.
        pugi::xml_node paragraph = ancestor(m.start, "w:p");
        removeMark(m);
        if (!paragraph)
            continue;
        std::vector<Segment> segments;
        QString text;
        collectSegments(paragraph, segments, text);
        pugi::xml_node container = paragraph.parent();
        int paragraphs = 0;
        for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling())
            paragraphs += named(c, "w:p") ? 1 : 0;
        // A paragraph left empty is removed only if its container has another paragraph and it
        // does not end a section. Tabs and breaks count as text.
        if (text.isEmpty() && paragraphs > 1 && !paragraph.child("w:pPr").child("w:sectPr"))
            container.remove_child(paragraph);
    }
    m_state->indexed = false;
}

void TWordOLE::TerminerCopie()
{
    // The model row is removed while m_firstRepeated's bookmark can still locate it; the marker
    // cleanup then works on the rebuilt index.
    SupprimerLigneModele();
    TerminerMarqueurs();
}

void TWordOLE::AjouterCopie(const QString &path)
{
    requireOpen();
    TerminerCopie();
    // Each template path is read once and kept for later copies.
    auto cached = m_copyTemplates.find(path);
    if (cached == m_copyTemplates.end())
        cached = m_copyTemplates.emplace(path, std::make_unique<DocxPackage>(DocxPackage::read(path))).first;
    const pugi::xml_node source = cached->second->body().child("w:document").child("w:body");
    pugi::xml_node body = m_package->body().child("w:document").child("w:body");
    pugi::xml_node sectPr = body.last_child();
    // New content goes before the body's final w:sectPr, which must stay the last child.
    while (sectPr && !named(sectPr, "w:sectPr"))
        sectPr = sectPr.previous_sibling();

    ensureIndex();
    // Fresh ids continue from the highest one seen. The next index walk finds them in the new copy
    // and raises maxId.
    int id = m_state->maxId;
    pugi::xml_node breakParagraph = sectPr ? body.insert_child_before("w:p", sectPr) : body.append_child("w:p");
    breakParagraph.append_child("w:r").append_child("w:br").append_attribute("w:type") = "page";
    QSet<QString> names;
    for (pugi::xml_node c = source.first_child(); c; c = c.next_sibling()) {
        if (named(c, "w:sectPr"))
            continue;
        pugi::xml_node copy = sectPr ? body.insert_copy_before(c, sectPr) : body.append_copy(c);
        // Fresh bookmark ids, the same for a start and its end.
        QHash<QString, int> ids;
        for (pugi::xml_node x = copy; x; x = nextWithin(x, copy)) {
            if (named(x, "w:bookmarkStart") || named(x, "w:bookmarkEnd")) {
                const QString old = attr(x, "w:id");
                if (!ids.contains(old))
                    ids.insert(old, ++id);
                x.attribute("w:id").set_value(ids.value(old));
                if (named(x, "w:bookmarkStart"))
                    names.insert(attr(x, "w:name").toLower());
            }
        }
    }
    // The finished copies give up the names the new copy carries.
    for (auto it = m_state->marks.cbegin(); it != m_state->marks.cend(); ++it)
        if (names.contains(it.key()))
            for (const Mark &m : it.value())
                if (m.part.isEmpty())
                    removeMark(m);
    // From here on, indexing and keyword filling cover only this copy, and repeated rows start
    // again from its model.
    m_state->copyStart = breakParagraph.next_sibling();
    m_state->lastRepeatedRow = pugi::xml_node();
    m_state->indexed = false;
}

void TWordOLE::Enregistrer(const QString &path)
{
    requireOpen();
    m_package->write(path);
}

QByteArray TWordOLE::documentBytes() const
{
    requireOpen();
    return m_package->toBytes();
}

namespace {

void appendText(pugi::xml_node root, QString &out)
{
    // A page break becomes a form feed. Every paragraph but the first starts on a new line.
    bool firstParagraph = true;
    for (pugi::xml_node n = root.first_child(); n; n = nextInOrder(n, false)) {
        if (named(n, "w:t"))
            out += QString::fromUtf8(n.text().get());
        else if (named(n, "w:tab"))
            out += QLatin1Char('\t');
        else if (named(n, "w:br"))
            out += QLatin1String(n.attribute("w:type").value()) == QLatin1String("page") ? QLatin1Char('\f') : QLatin1Char('\n');
        else if (named(n, "w:p")) {
            if (!firstParagraph)
                out += QLatin1Char('\n');
            firstParagraph = false;
        }
    }
}

}  // namespace

QString documentText(const DocxPackage &package)
{
    // const_cast is used because only the non-const accessors are called; the text is read without
    // being changed.
    auto &p = const_cast<DocxPackage &>(package);
    QString out;
    appendText(p.body().child("w:document").child("w:body"), out);
    for (const QString &part : p.headerFooterParts()) {
        // Each header or footer part follows the body on a line of its own.
        out += QLatin1Char('\n');
        appendText(p.part(part), out);
    }
    return out;
}

QString documentText(const QString &path)
{
    return documentText(DocxPackage::read(path));
}

}  // namespace letters
