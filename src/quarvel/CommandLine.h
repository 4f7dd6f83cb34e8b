#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// quarvel --run FILE.esx [--csv OUT | --xlsx OUT | --pdf OUT] [--root DIR]
// Runs a state file on the firm of "Ardo.ini" beside the program (or of DIR) without a
// window, and writes its result; without an output, the rows go to standard output as
// CSV. Messages are French, on standard error; any fault gives a non-zero exit.

namespace quarvel {

// Whether the arguments ask for the command line rather than the window.
bool wantsCommandLine(const QStringList &arguments);

// `arguments` without the program name.
int runCommandLine(const QStringList &arguments, const QString &programFolder, QTextStream &out, QTextStream &err);

QString commandLineUsage();

}  // namespace quarvel
