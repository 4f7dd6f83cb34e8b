#include "printing/ui/PrinterSetup.h"

#include <QCoreApplication>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>

namespace printing {

namespace {

// The printer lives as long as the application object, and goes with it.
class PrinterHolder : public QObject
{
public:
    using QObject::QObject;
    QPrinter printer{QPrinter::HighResolution};
};

}  // namespace

QPrinter &sessionPrinter()
{
    static QPointer<PrinterHolder> holder;
    if (!holder)
        holder = new PrinterHolder(QCoreApplication::instance());
    return holder->printer;
}

bool showPrinterSetup(QWidget *parent)
{
    QPageSetupDialog dialog(&sessionPrinter(), parent);
    dialog.setWindowTitle(QStringLiteral("Configuration de l'imprimante"));
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace printing
