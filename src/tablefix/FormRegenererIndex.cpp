/*
 * Shows a window that lists every table of the firm's databases and rebuilds the ones the user
 * checks. The constructor reads the data root and connects the two buttons. Each button first
 * calls openFirm, which opens the database and registers a session once, then keeps both for the
 * window's life. listTables fills the list and stores each line's database alias and table under
 * two item roles, which rebuildCheckedTables reads back. Rebuilding waits until no other session
 * is connected, then walks the checked, enabled lines in order: it rebuilds, checks and counts
 * each one, and disables those that come out sound.
 */
#include "tablefix/FormRegenererIndex.h"

#include "controls/NeoDlg.h"
#include "store/Database.h"
#include "store/Maintenance.h"
#include "store/Sessions.h"
#include "store/Table.h"
#include "tablefix/TablefixSettings.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tablefix {

namespace {

// Item data roles that hold each line's database alias and table name, so the line's text can
// change (counts, problems) without losing what it refers to.
constexpr int AliasRole = Qt::UserRole;
constexpr int TableRole = Qt::UserRole + 1;

// Builds a line such as "a -> T (12)" from alias a, table T and note 12; an empty note drops the
// parentheses.
QString lineOf(const QString &alias, const QString &table, const QString &note = {})
{
    return alias + QStringLiteral(" -> ") + table + (note.isEmpty() ? QString() : QStringLiteral(" (") + note + QLatin1Char(')'));
}

}  // namespace

TFormRegenererIndex::TFormRegenererIndex(const QString &programFolder, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormRegenererIndex"));
    setWindowTitle(QStringLiteral("Regénérer Index"));
    CheckListBoxTables = new QListWidget(this);
    CheckListBoxTables->setObjectName(QStringLiteral("CheckListBoxTables"));
    btList = new QPushButton(QStringLiteral("Lister les tables"), this);
    btList->setObjectName(QStringLiteral("btList"));
    btFlushTables = new QPushButton(QStringLiteral("Regénérer Index"), this);
    btFlushTables->setObjectName(QStringLiteral("btFlushTables"));
    m_rootLabel = new QLabel(this);
    m_rootLabel->setWordWrap(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btList);
    buttons->addWidget(btFlushTables);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_rootLabel);
    layout->addWidget(CheckListBoxTables, 1);
    layout->addLayout(buttons);
    resize(560, 480);

    // A missing or unreadable setting leaves m_dataRoot empty. The label then shows the error, and
    // openFirm shows it again on each button click instead of opening anything.
    const DataRootSetting setting = readDataRoot(programFolder);
    m_dataRoot = setting.dataRoot;
    m_settingsError = setting.error;
    m_rootLabel->setText(m_dataRoot.isEmpty() ? m_settingsError
                                              : QStringLiteral("Données : ") + QDir::toNativeSeparators(m_dataRoot));

    // Default action when the user gives up waiting: the window closes and the event loop ends
    // with 1. Because it is a public member, it can be replaced before use.
    endProgram = [this] {
        close();
        QCoreApplication::exit(1);
    };
    connect(btList, &QPushButton::clicked, this, &TFormRegenererIndex::listTables);
    connect(btFlushTables, &QPushButton::clicked, this, &TFormRegenererIndex::rebuildCheckedTables);
}

TFormRegenererIndex::~TFormRegenererIndex() = default;

void TFormRegenererIndex::showError(const QString &text)
{
    controls::NeoMessageDlg(QStringLiteral("Erreur"), text, {QStringLiteral("OK")}, controls::NeoDlgType::Error, 0, 0);
}

bool TFormRegenererIndex::openFirm()
{
    // The database is opened once and reused, so later clicks go straight on with the same
    // database and session registration.
    if (m_db)
        return true;
    if (m_dataRoot.isEmpty()) {
        showError(m_settingsError);
        return false;
    }
    try {
        m_db = std::make_unique<store::Database>(m_dataRoot);
        // Registers this tool as a session on the opened database; the registration is kept for
        // the window's life alongside m_db.
        m_registration = std::make_unique<store::SessionRegistration>(*m_db, QStringLiteral("tablefix"), QString());
    } catch (const store::StoreError &e) {
        // Both are reset so a failed open leaves the window as it was and the next click tries
        // again; the registration goes first because it was built on m_db.
        m_registration.reset();
        m_db.reset();
        showError(e.text());
        return false;
    }
    return true;
}

void TFormRegenererIndex::setBusy(bool busy)
{
    btList->setEnabled(!busy);
    btFlushTables->setEnabled(!busy);
    // Calls must come in pairs, since override cursors stack: each true pushes one wait cursor and
    // each false pops one.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TFormRegenererIndex::listTables()
{
    if (!openFirm())
        return;
    setBusy(true);
    CheckListBoxTables->clear();
    // The callback only keeps the window painted during a long scan. It ignores user input so no
    // button fires mid-scan, and it always returns true, so the scan is never cancelled.
    const QList<store::TableStatus> tables = store::listTables(*m_db, [](const QString &, const QString &, int, int) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    });
    for (const store::TableStatus &s : tables) {
        auto *item = new QListWidgetItem(s.line(), CheckListBoxTables);
        item->setData(AliasRole, s.database);
        item->setData(TableRole, s.table);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // A table the scan reports as damaged starts checked, so a rebuild right after listing
        // handles exactly the damaged ones.
        item->setCheckState(s.error.isEmpty() ? Qt::Unchecked : Qt::Checked);
    }
    setBusy(false);
}

// While another program is connected, "OK" counts again and "Abandonner" ends the tool.
bool TFormRegenererIndex::waitForOthers()
{
    for (;;) {
        int others = 0;
        try {
            // A failure to count sessions shows the error and gives up this rebuild, but leaves
            // the tool running.
            others = store::Sessions::otherCount(*m_db);
        } catch (const store::StoreError &e) {
            showError(e.text());
            return false;
        }
        if (others == 0)
            return true;
        const int answer = controls::NeoMessageDlg(QStringLiteral("Erreur"), store::Sessions::connectedMessage(others),
                                                   {QStringLiteral("OK"), QStringLiteral("Abandonner")},
                                                   controls::NeoDlgType::Error, 0, 1);
        if (answer != 0) {
            endProgram();
            return false;
        }
    }
}

void TFormRegenererIndex::rebuildCheckedTables()
{
    // The rebuild starts only with a database open and nobody else connected; otherwise no line
    // changes.
    if (!openFirm() || !waitForOthers())
        return;
    setBusy(true);
    // A database file holds several tables: rebuilt once per run, its other checked
    // tables then only checked again.
    QSet<QString> rebuilt;
    for (int row = 0; row < CheckListBoxTables->count(); ++row) {
        QListWidgetItem *item = CheckListBoxTables->item(row);
        // Lines already rebuilt in this window are disabled, and they are skipped even if still
        // checked.
        if (item->checkState() != Qt::Checked || !(item->flags() & Qt::ItemIsEnabled))
            continue;
        // Making the line being worked on the current item shows the progress in the list.
        CheckListBoxTables->setCurrentItem(item);
        const QString alias = item->data(AliasRole).toString();
        const QString table = item->data(TableRole).toString();
        QString problem;
        try {
            // On a server every table is rebuilt. For file databases, an alias is rebuilt the
            // first time one of its tables comes up, and the check below still runs for every
            // checked table.
            if (m_db->isServer() || !rebuilt.contains(alias)) {
                store::RebuildTable(*m_db, alias, table);
                rebuilt.insert(alias);
            }
            problem = store::checkTable(*m_db, alias, table);
        } catch (const store::StoreError &e) {
            // A rebuild that could not be done stops the run; the lines handled keep their state.
            setBusy(false);
            showError(e.text());
            return;
        }
        // An unsound table keeps its check and stays enabled, so a later click retries it; the
        // loop goes on with the next line.
        if (!problem.isEmpty()) {
            item->setText(lineOf(alias, table, problem));
            showError(QStringLiteral("Table ") + table + QStringLiteral(" non ré-indexée ! Contactez le service technique"));
            continue;
        }
        qint64 records = 0;
        try {
            // The table name is upper-cased for the query; the alias is used as it stands.
            records = m_db->scalar(QStringLiteral("SELECT count(*) FROM %1.%2").arg(alias, table.toUpper())).toLongLong();
        } catch (const store::StoreError &) {
            // Counted sound just above; a count that fails now shows as 0.
        }
        item->setText(lineOf(alias, table, QString::number(records)));
        item->setCheckState(Qt::Unchecked);
        // Clearing these flags makes the line inert: unchecked, not selectable, and skipped by
        // later runs.
        item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable));
        item->setSelected(false);
    }
    // Nothing stays highlighted once the walk is over.
    CheckListBoxTables->setCurrentItem(nullptr);
    setBusy(false);
}

}  // namespace tablefix
