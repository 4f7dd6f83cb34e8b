#include "support/TestFirm.h"

#include "shell/Passwords.h"
#include "store/FirmSetup.h"

#include <QDir>

namespace {
// Hashing costs a few tenths of a second; every firm of a test run shares one hash.
QString adminHash()
{
    static const QString hash = shell::hashPassword(TestFirm::adminPassword());
    return hash;
}

// Building a firm creates some fifty files; tests copy one template made once per run.
QString templateFirm()
{
    static QTemporaryDir dir;
    static const QString root = [] {
        const QString r = dir.path() + QStringLiteral("/modele");
        store::FirmSetup setup;
        setup.adminPasswordHash = adminHash();
        store::createFirm(r, setup);
        return r;
    }();
    return root;
}

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo &fi : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString dest = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir())
            copyTree(fi.filePath(), dest);
        else
            QFile::copy(fi.filePath(), dest);
    }
}
}  // namespace

TestFirm::TestFirm()
{
    m_root = m_dir.path() + QStringLiteral("/cabinet");
    copyTree(templateFirm(), m_root);
}

store::Database &TestFirm::db()
{
    if (!m_db)
        m_db = std::make_unique<store::Database>(m_root);
    return *m_db;
}

std::unique_ptr<store::Database> TestFirm::openAnother() const
{
    return std::make_unique<store::Database>(m_root);
}
