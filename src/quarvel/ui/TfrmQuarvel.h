#pragma once

#include "quarvel/QueryDefinition.h"
#include "quarvel/Workplace.h"

#include <QMainWindow>
#include <functional>

class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace quarvel {

// "Quarvel": the tree of databases, tables and fields, the displayed columns, the filter
// and sort dialogs, running the definition, and its state file.
class TfrmQuarvel : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmQuarvel(const Workplace &place, QWidget *parent = nullptr);

    const QueryDefinition &definition() const { return m_definition; }
    bool isModified() const { return m_modified; }

    // "&Nouveau", "&Ouvrir..." on a given file, "&Enregistrer" / "Enregistrer &sous...".
    void newDefinition();
    bool openFile(const QString &path);
    bool save(bool askName);
    // "&Valider...": runs the definition and shows the result.
    void runQuery();
    // A popup entry (tag 10 plain, 20 Total, 30 Moyenne, 40 Somme, 50 Unique) on a node.
    void addFieldNode(QTreeWidgetItem *node, int tag);
    // The four arrows: to the top (-2), one up (-1), one down (1), to the bottom (2).
    void moveSelected(int step);
    void removeSelected();
    void editFilter();
    void editOrder();

    QTreeWidget *tree() const { return m_tree; }
    QListWidget *columnList() const { return m_list; }
    QPlainTextEdit *errorMemo() const { return m_error; }
    QLineEdit *nameEdit() const { return m_name; }

    // The file of the open and save dialogs (empty when cancelled); replaced by tests.
    std::function<QString(QWidget *, bool save, const QString &folder)> askFileName;
    // Shows a result window (modal, maximised) once its query is open; replaced by tests.
    std::function<void(class TfrmResult &)> showResult;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void refreshList(int select = -1);
    void setModified() { m_modified = true; }
    void showError(const QString &text);
    bool confirm(const QString &text, const QString &objectName);

    Workplace m_place;
    QueryDefinition m_definition;
    bool m_modified = false;
    QTreeWidget *m_tree;
    QListWidget *m_list;
    QLineEdit *m_name;
    QPlainTextEdit *m_error;
    QMenu *m_functions;
};

// The window of the program: reads Ardo.ini beside it and shows the main window.
int runWindow(const QString &programFolder);

}  // namespace quarvel
