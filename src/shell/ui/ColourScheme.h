#pragma once

#include "firm/Configuration.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// The colour scheme of the current user and the display formats, as the screens receive
// them.
//
// How a screen takes part (conventions for the controls and the record windows):
//
// * A form is a window (dialog or top-level widget), or a record window living as a page
//   of the main window. A record window's objectName begins with "MDIChild"
//   ("MDIChildClients", "MDIChildPolices", "MDIChildSinistres", …); any other widget that
//   must be treated as a form sets the dynamic property "ardaneForm" to true. The form's
//   background is FENETRECLI, FENETREPOL or FENETRESIN for the three named record windows,
//   FENETRES for every other form. The main window ("MainFormArdo") itself is never
//   coloured.
//
// * Inside a form, by the widget's class:
//     QLabel                                          labels: LABELS / LAB_FD (see below)
//     QLineEdit, QComboBox, QAbstractSpinBox (QDateEdit, …), QTextEdit, QPlainTextEdit
//                                                     edit boxes: text EDIT, background EDIT_FD
//     QGroupBox, a plain QFrame (not a line)           panels: background PANELS
//     QAbstractItemView (not a header)                 record grids: background PANELS,
//                                                      selected row LIGN_SEL
//   A custom widget says what it is with the dynamic property "ardaneRole": "edit",
//   "panel" or "grid" (the bound panel of the controls is a "panel"). A widget whose
//   property "ardaneKeepColours" is true is left alone, with everything inside it.
//
// * A label keeps a text colour that its screen gave it (red, blue, …); a label in the
//   default black takes LABELS, and follows every later scheme. Labels are transparent:
//   LAB_FD is set as their background colour but, as the labels are not filled, the
//   panel or form behind them shows through.
//
// * A label that opens a code list or jumps to another record calls setClickableLabel()
//   (or sets the property "ardaneClickable" to true before the form is coloured): its text
//   turns white while the mouse is over it.
//
// * Display formats: a data-aware control bound to a field tells what the field holds by
//   the dynamic property "ardaneField", set when it is created:
//     "Float"      an amount               display format "0.00"
//     "Percent"    a percentage            display format "0.00%"
//     "TwoDigits"  a day or month number   display format "00"
//     "Date"       a date                  edit mask "!99/99/9999;1;_"
//     "Phone"      a telephone number      edit mask "!99.99.99.99.99;1;_"
//   applyDisplayFormats(form) then gives each such control the property
//   "ardaneDisplayFormat" (for the control to show its value through
//   formatDisplayValue()) or "ardaneEditMask" (the mask, in the notation of
//   controls/EditMask.h), and does itself what a plain Qt widget needs: a QLineEdit gets
//   the input mask, or its number text reformatted when it is left; a QDateEdit shows
//   dd/MM/yyyy; a QDoubleSpinBox shows two decimals. Controls added to the form later get
//   the same when they are first shown, or when their "ardaneField" changes.

namespace shell {

// The scheme in force for the current user (the delivered colours until one is set).
const firm::ColourScheme &currentColourScheme();
void setCurrentColourScheme(const firm::ColourScheme &scheme);

// The background a form takes, by its objectName.
QColor formBackground(const QString &formName, const firm::ColourScheme &scheme);

// Colours one form: its widgets depth first (a widget's children before the widget), then
// the form itself, each repainted.
void applyColourScheme(QWidget *form, const firm::ColourScheme &scheme);

// Makes `scheme` the current one and colours every form of the application: every window
// but the main window, and the record windows inside the main window.
void applyColourSchemeToAllForms(const firm::ColourScheme &scheme);

// From now on, a window (or record window) that is shown for the first time, or for the
// first time since the scheme changed, is coloured with the current scheme and gets its
// display formats: the dialogs created on demand need do nothing. Installed once, on the
// application object; later calls do nothing.
void installSchemeOnShownForms();

// The hover colour of a label that opens a list or jumps to another record.
void setClickableLabel(QLabel *label);
inline const QColor HoverLabelColour = QColor(Qt::white);

// Gives the controls of a form their display formats and edit masks, and keeps watching
// the form for controls added later (see above).
void applyDisplayFormats(QWidget *form);

}  // namespace shell
