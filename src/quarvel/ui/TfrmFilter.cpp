/*
 * Lets the user edit a filter formula in a text box. Fields from the tree, operator captions and
 * dates are appended at the end of the text. The constructor strips the stored "WHERE " prefix for
 * editing and validate adds it back. Cancelling leaves m_filter as it was given. askDate is a
 * replaceable function, so the date prompt can be swapped.
 */
#include "quarvel/ui/TfrmFilter.h"

#include "quarvel/FilterFormula.h"
#include "quarvel/QueryDefinition.h"
#include "quarvel/ui/FieldTree.h"
#include "quarvel/ui/TfrmInput.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quarvel {

QString TfrmFilter::operatorCaption(int tag)
{
    static const char *captions[] = {"=", "<>", "<", ">", "<=", ">=", "(", ")", "AND", "OR", "NOT", "LIKE", "+", "-", "*", "/"};
    // Tags 1 to 16 index the captions, so tag 9 gives AND; any other tag gives an empty string.
    return tag >= 1 && tag <= 16 ? QString::fromLatin1(captions[tag - 1]) : QString();
}

TfrmFilter::TfrmFilter(const QString &filter, QWidget *parent) : QDialog(parent), m_filter(filter)
{
    setObjectName(QStringLiteral("TfrmFilter"));
    setWindowTitle(QStringLiteral("Filtre"));
    askDate = [](QWidget *p) { return TfrmInput::askDate(p); };

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeViewTable"));
    fillFieldTree(m_tree);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { addField(item); });

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("MemoFormule"));
    // mid(6) drops the six characters of "WHERE "; an empty filter gives an empty memo.
    m_memo->setPlainText(filter.mid(6));

    auto *operators = new QGridLayout;
    for (int tag = 1; tag <= 16; ++tag) {
        auto *b = new QPushButton(operatorCaption(tag), this);
        b->setObjectName(QStringLiteral("btOperator%1").arg(tag));
        // Each operator is padded with spaces so it cannot run into the neighbouring word.
        connect(b, &QPushButton::clicked, this, [this, tag] { append(QLatin1Char(' ') + operatorCaption(tag) + QLatin1Char(' ')); });
        // Four buttons per row: tag 6 lands at row (6-1)/4 = 1, column (6-1)%4 = 1.
        operators->addWidget(b, (tag - 1) / 4, (tag - 1) % 4);
    }
    auto *date = new QPushButton(QStringLiteral("Date"), this);
    date->setObjectName(QStringLiteral("btDate"));
    connect(date, &QPushButton::clicked, this, [this] {
        const QDate day = askDate(this);
        if (day.isValid())
            append(QStringLiteral(" CAST('") + day.toString(QStringLiteral("MM/dd/yyyy")) + QStringLiteral("' AS DATE) "));
    });
    auto *valid = new QPushButton(QStringLiteral("Valider"), this);
    valid->setObjectName(QStringLiteral("btValid"));
    connect(valid, &QPushButton::clicked, this, &TfrmFilter::validate);
    auto *clear = new QPushButton(QStringLiteral("Effacer"), this);
    clear->setObjectName(QStringLiteral("btClear"));
    connect(clear, &QPushButton::clicked, m_memo, &QPlainTextEdit::clear);
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("btCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Formule"), this));
    right->addWidget(m_memo, 1);
    right->addLayout(operators);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(date);
    buttons->addStretch();
    buttons->addWidget(valid);
    buttons->addWidget(clear);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(right, 2);
    resize(820, 480);
}

void TfrmFilter::append(const QString &text)
{
    // Text always goes at the end of the memo, whatever the user had selected.
    m_memo->moveCursor(QTextCursor::End);
    m_memo->insertPlainText(text);
}

void TfrmFilter::addField(QTreeWidgetItem *item)
{
    ColumnDefinition column;
    // A double-click on a database or table node adds nothing.
    if (fieldOfNode(item, &column))
        append(columnText(column));
}

void TfrmFilter::validate()
{
    const QString formula = m_memo->toPlainText();
    // A blank formula is not checked and clears the filter.
    if (!formula.trimmed().isEmpty()) {
        const QString reason = checkFormula(formula);
        if (!reason.isEmpty()) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Filtre"),
                            QStringLiteral("Filtre incorrect : %1.").arg(reason), QMessageBox::Ok, this);
            box.setObjectName(QStringLiteral("filterErrorBox"));
            box.exec();
            return;
        }
    }
    // The formula follows the prefix exactly as typed, untrimmed.
    m_filter = formula.trimmed().isEmpty() ? QString() : QStringLiteral("WHERE ") + formula;
    accept();
}

}  // namespace quarvel
