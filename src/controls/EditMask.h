#pragma once

#include <QDate>
#include <QString>

namespace controls {

// Edit masks are kept in the notation of the old screens and settings, for example
// "!99/99/9999;1;_": the mask itself, then ";1" or ";0" (whether the literal characters
// are part of the value) and ";_" (the character shown in an empty position).
//
// Mask characters: '0' required digit, '9' optional digit, '#' optional digit or sign,
// 'L'/'l' required/optional letter, 'A'/'a' required/optional letter or digit,
// 'C'/'c' required/optional any character, '>' upper case from here, '<' lower case,
// "<>" no case conversion, '\' makes the next character a literal, '_' a literal space,
// '!' (where blanks go when optional positions are left empty) has no meaning for a
// positional edit and is dropped. Every other character is a literal.

// The mask of every date box: day, month and year, the slashes kept in the value.
inline const QString DateMask = QStringLiteral("!99/99/9999;1;_");

// The QLineEdit::inputMask() equivalent: "!99/99/9999;1;_" -> "00/00/0000;_".
// An empty mask gives an empty string (no mask). A literal ';' cannot be expressed in
// a QLineEdit mask and is left out.
QString qtInputMask(const QString &legacyMask);

// False only when the second field is "0"; a mask without that field saves its literals.
bool maskSavesLiterals(const QString &legacyMask);

// The blank character of the mask: its third field, "_" when absent.
QChar maskBlank(const QString &legacyMask);

// The value of an edit showing `displayText` (QLineEdit::displayText(), one character per
// mask position): empty positions become spaces, and literals are left out when the mask
// does not save them. "12/__/____" with "!99/99/9999;1;_" -> "12/  /    ";
// "01-2_" with "00-99;0;_" -> "012 ".
QString maskedEditValue(const QString &displayText, const QString &legacyMask);

// The reverse, for presetting an edit: a value holding every position of the mask
// (literals included) gets the blank character in its empty input positions, so that
// QLineEdit::setText() keeps each character in its place. Any other value is returned as
// it is.
QString maskDisplayText(const QString &value, const QString &legacyMask);

// True when the text holds no letter and no digit: an untouched masked box ("  /  /    ",
// "__/__/____", "").
bool maskedTextIsEmpty(const QString &text);

// Reads a date typed through the date mask as dd/mm/yyyy. Blanks (' ' or '_') around the
// day, month or year are ignored ("1_/4_/2024" is 1 April 2024); the year needs its four
// digits. An incomplete text, an empty one or an impossible date (31/04, 29/02 of a
// common year) gives an invalid QDate.
QDate parseMaskedDate(const QString &text);

}  // namespace controls
