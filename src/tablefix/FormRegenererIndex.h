#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace store {
class Database;
class SessionRegistration;
}

namespace tablefix {

// The index tool's window "Regénérer Index": "Lister les tables" checks every table of
// every database (the archives and the term runs included) and checks the damaged ones;
// "Regénérer Index" rebuilds the checked tables, each with its copy kept, once nobody
// else is connected. A rebuilt table's line shows its record count and can no longer be
// checked; one that is still unsound stays checked for another run.
class TFormRegenererIndex : public QWidget
{
    Q_OBJECT

public:
    // The data root comes from Tervo.ini in `programFolder`.
    explicit TFormRegenererIndex(const QString &programFolder, QWidget *parent = nullptr);
    ~TFormRegenererIndex() override;

    QListWidget *CheckListBoxTables = nullptr;
    QPushButton *btList = nullptr;
    QPushButton *btFlushTables = nullptr;

    QString dataRoot() const { return m_dataRoot; }
    QString settingsError() const { return m_settingsError; }

    void listTables();
    void rebuildCheckedTables();

    // "Abandonner" while others are connected ends the program at once.
    std::function<void()> endProgram;

private:
    bool openFirm();
    bool waitForOthers();
    void setBusy(bool busy);
    void showError(const QString &text);

    QString m_dataRoot;
    QString m_settingsError;
    QLabel *m_rootLabel = nullptr;
    std::unique_ptr<store::Database> m_db;
    std::unique_ptr<store::SessionRegistration> m_registration;
};

}  // namespace tablefix
