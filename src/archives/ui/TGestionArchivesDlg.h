#pragma once

#include "archives/ArchiveBrowser.h"
#include "archives/Archives.h"

#include <QDialog>
#include <QHash>
#include <functional>

class QComboBox;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace store {
class Database;
}

namespace archives::ui {

// "Gestion des archives": the archived clients or policies ("Fichier :"), sorted ("Tri
// par :") and filtered by archive type, in a read-only grid where several rows can be
// chosen; "Désarchiver" (or a double click) brings the chosen files back, asking first
// whether to keep each number, "Supprimer" (or the Delete key) erases them for good
// after an irreversible-operation question, "Sortie" (or Escape) closes. The filter and
// the sort are remembered for each file.
class TGestionArchivesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TGestionArchivesDlg(store::Database &db, QWidget *parent = nullptr);

    // Told after files came back to the live tables, so that the screens read them again.
    std::function<void()> onRestored;

    void setFile(ArchiveFile file);
    ArchiveFile file() const { return m_file; }
    void reload();
    void restoreSelected();
    void eraseSelected();

    QComboBox *fileBox() const { return m_fileBox; }
    QComboBox *orderBox() const { return m_orderBox; }
    QComboBox *filterBox() const { return m_filterBox; }
    QTableView *grid() const { return m_grid; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList selectedKeys() const;
    void fileChosen(int index);
    bool restoreClient(int number);
    bool restorePolicy(const QString &number);

    store::Database &m_db;
    ArchiveFile m_file = ArchiveFile::Clients;
    QHash<int, int> m_orderOf;    // per file
    QHash<int, int> m_filterOf;   // per file
    QList<ArchivedRow> m_rows;
    QComboBox *m_fileBox = nullptr;
    QComboBox *m_orderBox = nullptr;
    QComboBox *m_filterBox = nullptr;
    QTableView *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_erase = nullptr;
    bool m_filling = false;
};

// Opens the browser over the main window; `restored` is told after files came back.
void openArchiveManager(store::Database &db, QWidget *parent, std::function<void()> restored);

// The toolbar's "Supprimer l'enregistrement" and the policies' "-" (after their own
// question), and "&Archiver le fichier actuel" (after its question): the move with its
// refusal shown. True when the file left the live tables.
bool archiveClientCommand(store::Database &db, int client, ArchiveType type, QWidget *parent);
bool archivePolicyCommand(store::Database &db, const QString &policy, ArchiveType type, QWidget *parent);

}  // namespace archives::ui
