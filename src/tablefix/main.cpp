// tablefix: the index tool. Lists every table of the firm named in Tervo.ini, with the
// damaged ones checked, and rebuilds the checked ones.

#include "tablefix/FormRegenererIndex.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tablefix"));
    QApplication::setApplicationVersion(QStringLiteral(ARDANE_VERSION));
    tablefix::TFormRegenererIndex form(QCoreApplication::applicationDirPath());
    form.show();
    return app.exec();
}
