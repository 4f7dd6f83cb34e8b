// ardo-admin: the administrator's command line. Each verb calls the routines the screens
// use; nothing here holds business logic of its own.

#include "admin/Commands.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ardo-admin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ARDANE_VERSION));
    return admin::run(QCoreApplication::arguments().mid(1));
}
