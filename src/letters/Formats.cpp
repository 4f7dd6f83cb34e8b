/*
 * Turns a merge value into display text under a FORMAT. Case words act on the text. A picture with
 * an unquoted 0 or # place formats the value as an exact decimal, and any other picture formats it
 * as a date and time. formatValue is the entry point: numbers go through readDecimal, then
 * formatNumber picks a section and applyNumberSection lays out the digits through rounded. Dates
 * go through readDateTime, then formatDate. Quoted literals in pictures are honoured by every
 * scan, and each scan keeps its own quote state.
 */
#include "letters/Formats.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <optional>

namespace letters {

namespace {

// A value read as an exact decimal: its sign, its integer digits (no leading zeros beyond
// one) and its fraction digits, as written. Values come as text from the tables or from a
// Money, so rounding works on the digits themselves and never goes through a double.
struct Decimal {
    bool negative = false;
    QString integer;    // at least "0"
    QString fraction;   // may be empty
};

// Accepts a plain decimal with an optional sign and digits on either side of an optional point
// (".5" and "3." both read), or scientific notation. Anything else gives nullopt. Leading zeros
// are stripped, so "007.50" reads as integer "7" and fraction "50", and ".5" gets integer "0".
std::optional<Decimal> readDecimal(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    static const QRegularExpression scientific(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)[eE][+-]?\\d{1,3}$"));
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    Decimal d;
    if (const QRegularExpressionMatch m = plain.match(t); m.hasMatch()) {
        // A sign or a point alone matches the plain pattern with no digits, and it is not a
        // number.
        if (m.captured(2).isEmpty() && m.captured(3).isEmpty())
            return std::nullopt;
        d.negative = m.captured(1) == QLatin1String("-");
        d.integer = m.captured(2);
        d.fraction = m.captured(3);
    } else if (scientific.match(t).hasMatch()) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || !qIsFinite(v))
            return std::nullopt;
        // Scientific text goes through a double and comes back through the plain form with 12
        // fraction digits. "1.5e3" becomes "1500.000000000000", so integer "1500" and twelve zero
        // fraction digits.
        const QString f = QString::number(v, 'f', 12);
        return readDecimal(f);
    } else {
        return std::nullopt;
    }
    while (d.integer.size() > 1 && d.integer.front() == QLatin1Char('0'))
        d.integer.remove(0, 1);
    if (d.integer.isEmpty())
        d.integer = QStringLiteral("0");
    return d;
}

// Rounds to `places` fraction digits, half away from zero.
Decimal rounded(Decimal d, int places)
{
    // A value with no more fraction digits than asked is returned unpadded; applyNumberSection
    // pads the fraction itself.
    if (d.fraction.size() <= places) {
        return d;
    }
    // Only the first dropped digit decides. 2.345 to two places sees 5 and rounds up to 2.35,
    // while 2.3449 sees 4 and truncates to 2.34.
    const bool up = d.fraction.at(places) >= QLatin1Char('5');
    QString digits = d.integer + d.fraction.left(places);
    // Integer and kept fraction digits are joined so that a carry can run into the integer. For
    // 9.995 to two places, "999" becomes "000", a "1" is prepended, and the split below gives
    // integer "10" and fraction "00".
    if (up) {
        int i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            --i;
        }
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    // Splitting by the count of places keeps the point in place even after a carry lengthened the
    // digits; with zero places the whole string is the integer.
    d.integer = digits.left(digits.size() - places);
    d.fraction = digits.right(places);
    while (d.integer.size() > 1 && d.integer.front() == QLatin1Char('0'))
        d.integer.remove(0, 1);
    if (d.integer.isEmpty())
        d.integer = QStringLiteral("0");
    return d;
}

// The sign is ignored, so "-0.00" counts as zero.
bool isZero(const Decimal &d)
{
    for (const QString &part : {d.integer, d.fraction})
        for (QChar c : part)
            if (c != QLatin1Char('0'))
                return false;
    return true;
}

// The sections of a picture, split at ";" outside quoted literals.
QStringList pictureSections(const QString &picture)
{
    // Quotes of either kind stay in the section text for literalText to strip later, and an
    // unclosed quote runs to the end. "0.00;(0.00);-" gives three sections; a picture without ";"
    // gives one.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : picture) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

// Only an unquoted 0 or # counts, so a quoted '0' or a date picture never selects number
// formatting.
bool hasDigitPlaceholder(const QString &section)
{
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            return true;
        }
    }
    return false;
}

// The literal text of a piece of picture, quotes removed.
QString literalText(const QString &piece)
{
    // A quote character of the other kind inside a quoted run is kept as text.
    QString out;
    QChar quote;
    for (QChar c : piece) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

// One section of a number picture: text before the first digit place, the digit places
// ("0" always shown, "#" shown when significant, the first "." the decimal point, a ","
// among the integer places groups thousands), text after the last digit place.
QString applyNumberSection(const Decimal &value, const QString &section, bool showMinus)
{
    // first and last bound the digit places outside quotes. Every character between them,
    // including "," and ".", belongs to the number layout, and the text outside them is literal.
    int first = -1, last = -1;
    {
        QChar quote;
        for (int i = 0; i < section.size(); ++i) {
            const QChar c = section.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
    }
    // A decimal point straight after the last place belongs to the number ("0." shows none).
    int point = -1;
    for (int i = first; i <= last; ++i)
        if (section.at(i) == QLatin1Char('.')) {
            point = i;
            break;
        }
    // minInteger counts integer places that must show. A "#" counts only once a "0" has been seen
    // to its left, so "#,##0" needs one digit and "0#" needs two. places is the fraction length to
    // round to, and minPlaces is the position of the last "0" among the fraction places.
    int minInteger = 0, places = 0, minPlaces = 0;
    bool thousands = false;
    for (int i = first; i <= last; ++i) {
        const QChar c = section.at(i);
        const bool inFraction = point >= 0 && i > point;
        if (c == QLatin1Char(',') && !inFraction)
            thousands = true;
        if (c != QLatin1Char('0') && c != QLatin1Char('#'))
            continue;
        if (inFraction) {
            ++places;
            if (c == QLatin1Char('0'))
                minPlaces = places;
        } else if (c == QLatin1Char('0') || minInteger > 0) {
            ++minInteger;
        }
    }
    // Worked case: "#,##0.00" with 1234.5 gives places 2 and minPlaces 2. Rounding gives "1234"
    // and "50", grouping gives "1 234", and the result is "1 234.50".
    const Decimal r = rounded(value, places);
    QString integer = r.integer;
    // A zero integer part is dropped when no "0" forces it, so "#.##" shows 0.5 as ".5".
    if (integer == QLatin1String("0") && minInteger == 0)
        integer.clear();
    while (integer.size() < minInteger)
        integer.prepend(QLatin1Char('0'));
    if (thousands) {
        // The French group separator, unbreakable so that an amount stays on one line.
        for (int i = integer.size() - 3; i > 0; i -= 3)
            integer.insert(i, QChar(0x00A0));
    }
    QString fraction = r.fraction;
    while (fraction.size() < places)
        fraction += QLatin1Char('0');
    // Trailing zeros past minPlaces are dropped. "0.0#" shows 2.5 as "2.5", and 2.504 as "2.5"
    // after rounding to "2.50".
    while (fraction.size() > minPlaces && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString number = integer;
    if (!fraction.isEmpty())
        number += QLatin1Char('.') + fraction;
    // An all-# picture with a zero value leaves nothing, so a single 0 is shown instead.
    if (number.isEmpty())
        number = QStringLiteral("0");
    // The sign follows the rounded value, so -0.004 under "0.00" shows "0.00". The minus goes
    // before any leading literal text.
    const bool minus = showMinus && value.negative && !isZero(r);
    return (minus ? QStringLiteral("-") : QString()) + literalText(section.left(first)) + number
           + literalText(section.mid(last + 1));
}

// Sections are tried in the order zero, negative, positive, and an empty zero or negative section
// is passed over. A chosen section without digit places shows only its literal text. With
// "0.00;(0.00)", -2.5 shows "(2.50)", and the first section alone shows it as "-2.50".
QString formatNumber(const Decimal &value, const QString &picture)
{
    const QStringList sections = pictureSections(picture);
    const Decimal r = value;
    // Three sections: positive;negative;zero. A negative section shows no sign of its own.
    if (sections.size() >= 3 && isZero(rounded(r, 15)) && !sections.at(2).isEmpty())
        return hasDigitPlaceholder(sections.at(2)) ? applyNumberSection(r, sections.at(2), false)
                                                   : literalText(sections.at(2));
    if (sections.size() >= 2 && r.negative && !sections.at(1).isEmpty())
        return hasDigitPlaceholder(sections.at(1)) ? applyNumberSection(r, sections.at(1), false)
                                                   : literalText(sections.at(1));
    return applyNumberSection(r, sections.at(0), true);
}

// A value read as a date and time: day/month/year dates (with 2- or 4-digit years) and an
// optional time, or the ISO form the store writes.
std::optional<QDateTime> readDateTime(const QString &text)
{
    // Dates are read day first, so "5/3/24" is the fifth day of the third month.
    static const QRegularExpression french(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?$"));
    static const QRegularExpression timeOnly(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    const QString t = text.trimmed();
    int day = 0, month = 0, year = 0;
    QString h, n, s;
    if (const QRegularExpressionMatch m = french.match(t); m.hasMatch()) {
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
        // Two-digit years 00 to 49 fall in the 2000s and 50 to 99 in the 1900s: "49" reads as 2049
        // and "50" as 1950.
        if (m.captured(3).size() == 2)
            year += year < 50 ? 2000 : 1900;   // the two-digit window of the regional settings
        h = m.captured(4), n = m.captured(5), s = m.captured(6);
    } else if (const QRegularExpressionMatch isoMatch = iso.match(t); isoMatch.hasMatch()) {
        year = isoMatch.captured(1).toInt();
        month = isoMatch.captured(2).toInt();
        day = isoMatch.captured(3).toInt();
        // Fractional seconds in the ISO form are matched but dropped.
        h = isoMatch.captured(4), n = isoMatch.captured(5), s = isoMatch.captured(6);
    } else if (const QRegularExpressionMatch timeMatch = timeOnly.match(t); timeMatch.hasMatch()) {
        const QTime time(timeMatch.captured(1).toInt(), timeMatch.captured(2).toInt(), timeMatch.captured(3).toInt());
        if (!time.isValid())
            return std::nullopt;
        // A time alone is placed on a fixed day so that the result is a valid QDateTime; only its
        // time fields carry the value.
        return QDateTime(QDate(1899, 12, 30), time);
    } else {
        return std::nullopt;
    }
    // Impossible dates such as 31/02 fail QDate validation and give nullopt, which formatValue
    // turns into empty text.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    // Missing seconds read as 0, because an empty capture converts to 0.
    if (!h.isEmpty()) {
        time = QTime(h.toInt(), n.toInt(), s.toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// Letters are read case-insensitively in runs of one letter, and each run produces one field.
// Names of days and months come from a fixed French locale, not from the system settings.
QString formatDate(const QDateTime &when, const QString &picture)
{
    static const QLocale french(QLocale::French, QLocale::France);
    const QDate d = when.date();
    const QTime t = when.time();
    QString out;
    bool lastWasHour = false;   // "m" straight after an hour means minutes
    int i = 0;
    const int size = picture.size();
    // Counts from the current position without moving it; each branch advances i by the result.
    auto runOf = [&](QChar c) {
        int j = i;
        while (j < size && picture.at(j).toLower() == c)
            ++j;
        return j - i;
    };
    while (i < size) {
        const QChar c = picture.at(i);
        const QChar lower = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // An unclosed quote copies the rest of the picture as text.
            const int end = picture.indexOf(c, i + 1);
            out += picture.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? size : end + 1;
            continue;
        }
        if (lower == QLatin1Char('d')) {
            const int n = runOf(lower);
            // One to four d give the day, the padded day, the short weekday and the long weekday.
            // Five give the whole numeric date, and six or more the long French date.
            switch (n) {
            case 1: out += QString::number(d.day()); break;
            case 2: out += twoDigits(d.day()); break;
            case 3: out += french.dayName(d.dayOfWeek(), QLocale::ShortFormat); break;
            case 4: out += french.dayName(d.dayOfWeek(), QLocale::LongFormat); break;
            case 5: out += d.toString(QStringLiteral("dd/MM/yyyy")); break;
            default: out += french.toString(d, QStringLiteral("dddd d MMMM yyyy")); break;
            }
            i += n;
            lastWasHour = false;
        } else if (lower == QLatin1Char('m')) {
            const int n = runOf(lower);
            // A run of at most two m means minutes only right after an h run with no letter in
            // between. So "hh:mm" shows minutes, "dd/mm" shows the month, and "hh mmm" still shows
            // the short month name.
            if (lastWasHour && n <= 2)
                out += n == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
            else if (n == 1)
                out += QString::number(d.month());
            else if (n == 2)
                out += twoDigits(d.month());
            else if (n == 3)
                out += french.monthName(d.month(), QLocale::ShortFormat);
            else
                out += french.monthName(d.month(), QLocale::LongFormat);
            i += n;
            lastWasHour = false;
        } else if (lower == QLatin1Char('y')) {
            const int n = runOf(lower);
            // One or two y give the year modulo 100, padded to two digits; three or more give four
            // digits.
            out += n <= 2 ? twoDigits(d.year() % 100) : QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            i += n;
            lastWasHour = false;
        } else if (lower == QLatin1Char('h')) {
            const int n = runOf(lower);
            out += n == 1 ? QString::number(t.hour()) : twoDigits(t.hour());
            i += n;
            lastWasHour = true;
        } else if (lower == QLatin1Char('n')) {
            const int n = runOf(lower);
            out += n == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
            i += n;
            lastWasHour = false;
        } else if (lower == QLatin1Char('s')) {
            const int n = runOf(lower);
            out += n == 1 ? QString::number(t.second()) : twoDigits(t.second());
            i += n;
            lastWasHour = false;
        } else if (lower == QLatin1Char('z')) {
            const int n = runOf(lower);
            // Three or more z pad the milliseconds to three digits; fewer show them unpadded.
            out += n >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')) : QString::number(t.msec());
            i += n;
        } else {
            // Separators and any other character stand for themselves; a space or a
            // separator keeps the hour context for "hh:mm".
            out += c;
            // A letter between an hour and an m breaks the hour context; digits, spaces and
            // punctuation keep it.
            if (c.isLetter())
                lastWasHour = false;
            ++i;
        }
    }
    return out;
}

}  // namespace

// Format words are matched after trimming and ignore case, while the picture tests use the
// untrimmed format.
QString formatValue(const QString &value, const QString &format)
{
    const QString word = format.trimmed();
    if (word.isEmpty())
        return value;
    if (word.compare(QLatin1String("UCFIRST"), Qt::CaseInsensitive) == 0) {
        QString lowered = value.toLower();
        if (lowered.isEmpty())
            return lowered;
        // The first character may be a surrogate pair or a letter whose capital is longer.
        const int firstLength = lowered.at(0).isHighSurrogate() && lowered.size() > 1 ? 2 : 1;
        // The whole value is lowercased first, so "jEAN-pierre" becomes "Jean-pierre": only the
        // first character is capitalised.
        return lowered.left(firstLength).toUpper() + lowered.mid(firstLength);
    }
    if (word.compare(QLatin1String("UCWORDS"), Qt::CaseInsensitive) == 0)
        return value;
    if (word.compare(QLatin1String("UPPER"), Qt::CaseInsensitive) == 0)
        return value.toUpper();
    if (word.compare(QLatin1String("LOWER"), Qt::CaseInsensitive) == 0)
        return value.toLower();
    // NO_USE hides the value entirely.
    if (word.compare(QLatin1String("NO_USE"), Qt::CaseInsensitive) == 0)
        return {};
    // Number formatting applies only when the first section has a digit place. A value that does
    // not read as a decimal falls through to the date reading under the same picture.
    if (hasDigitPlaceholder(pictureSections(format).value(0)))
        if (const std::optional<Decimal> number = readDecimal(value))
            return formatNumber(*number, format);
    if (const std::optional<QDateTime> when = readDateTime(value))
        return formatDate(*when, format);
    // A value that fits neither reading gives empty text, not the raw value.
    return {};
}

}  // namespace letters
