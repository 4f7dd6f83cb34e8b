#pragma once

#include "store/Database.h"

#include <QTemporaryDir>
#include <memory>

// A real, empty firm in a temporary folder, made by the same code as `ardo-admin init`,
// with its administrator "ADMIN" whose password is "secret".
class TestFirm
{
public:
    TestFirm();
    QString dataRoot() const { return m_root; }
    store::Database &db();
    // A second connection to the same data root, as another copy of the program.
    std::unique_ptr<store::Database> openAnother() const;

    static QString adminPassword() { return QStringLiteral("secret"); }

private:
    QTemporaryDir m_dir;
    QString m_root;
    std::unique_ptr<store::Database> m_db;
};
