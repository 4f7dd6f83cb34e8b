#pragma once

#include <QDate>
#include <QDialog>
#include <functional>

class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace quarvel {

// "Filtre": the formula built from the tree, sixteen operator buttons and "Date", or
// typed. "Valider" accepts a formula only when it can run.
class TfrmFilter : public QDialog
{
    Q_OBJECT

public:
    // `filter` as the definition holds it ("WHERE " + formula, or empty).
    explicit TfrmFilter(const QString &filter, QWidget *parent = nullptr);

    // The filter to keep: "WHERE " + the formula, or empty.
    QString filter() const { return m_filter; }
    QPlainTextEdit *memo() const { return m_memo; }
    QTreeWidget *tree() const { return m_tree; }

    // Asks the date of the "Date" button (TfrmInput unless replaced).
    std::function<QDate(QWidget *)> askDate;

    static QString operatorCaption(int tag);

private:
    void append(const QString &text);
    void addField(QTreeWidgetItem *item);
    void validate();

    QTreeWidget *m_tree;
    QPlainTextEdit *m_memo;
    QString m_filter;
};

}  // namespace quarvel
