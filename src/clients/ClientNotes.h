#pragma once

#include <QString>

// The client's NOTES are formatted text. New notes are stored as HTML; notes carried over
// from the old system are RTF ("{\rtf1..."), which Qt's rich text cannot show.

namespace clients {

// HTML for a rich-text box: HTML as it is; RTF turned into its plain text (paragraphs,
// tabs, accented and Unicode characters kept; fonts, colours, pictures and other
// formatting dropped) so that the words are shown rather than lost; plain text escaped
// with its line breaks kept.
QString notesAsHtml(const QString &stored);

// The plain text of an RTF document, control words stripped. Text that is not RTF is
// returned as it is.
QString rtfToPlainText(const QString &rtf);

inline bool isRtf(const QString &stored) { return stored.trimmed().startsWith(QLatin1String("{\\rtf")); }

}  // namespace clients
