/*
 * Decides from the arguments, read in the local 8-bit encoding, between a windowless command-line
 * run and the main window. Both are given the program's folder.
 */
#include "quarvel/CommandLine.h"
#include "quarvel/ui/TfrmQuarvel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (quarvel::wantsCommandLine(arguments)) {
        // No window. Painting a PDF needs the fonts of a GUI application, off screen.
        std::unique_ptr<QCoreApplication> app;
        if (arguments.contains(QStringLiteral("--pdf"))) {
            // The platform is set to offscreen only when none was chosen, and before
            // QGuiApplication is built, since the platform is read at that point.
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv);
        } else {
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        QTextStream out(stdout), err(stderr);
        // The process exit code is runCommandLine's result.
        return quarvel::runCommandLine(arguments, QCoreApplication::applicationDirPath(), out, err);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    return quarvel::runWindow(QCoreApplication::applicationDirPath());
}
