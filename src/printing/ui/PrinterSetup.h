#pragma once

class QPrinter;
class QWidget;

namespace printing {

// The printer of the session: the printer, paper and page setup chosen in "Configuration
// de l'imprimante..." or in a print dialog stay for every later print until the program
// ends. Reports set their own orientation and margins on it when they print.
QPrinter &sessionPrinter();

// "Configuration de l'imprimante...": the page setup dialog on the session printer. Returns
// whether the user accepted the new setup.
bool showPrinterSetup(QWidget *parent);

}  // namespace printing
