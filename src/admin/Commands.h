#pragma once

#include <QStringList>

namespace admin {

// Runs one verb with its arguments; returns the process exit code. Errors are printed in
// French on standard error.
int run(const QStringList &arguments);

int runInit(const QStringList &arguments);
int runCheck(const QStringList &arguments);
int runDemo(const QStringList &arguments);
int runCheckBooks(const QStringList &arguments);
int runExportJournal(const QStringList &arguments);
int runReport(const QStringList &arguments);    // ReportCommand.cpp
int runReceipt(const QStringList &arguments);   // ReceiptCommand.cpp
int runSettle(const QStringList &arguments);    // SettleCommand.cpp
int runCopy(const QStringList &arguments);      // CopyCommand.cpp
int runTerm(const QStringList &arguments);      // TermCommand.cpp
int runDueNotices(const QStringList &arguments);   // DueNoticeCommand.cpp
int runStatement(const QStringList &arguments);    // StatementCommand.cpp
int runDepositSlip(const QStringList &arguments);  // StatementCommand.cpp
int runCloseYear(const QStringList &arguments); // LedgerCommand.cpp
int runFec(const QStringList &arguments);       // LedgerCommand.cpp
int runBackup(const QStringList &arguments);    // BackupCommand.cpp
int runVerify(const QStringList &arguments);    // BackupCommand.cpp
int runList(const QStringList &arguments);      // BackupCommand.cpp
int runRestore(const QStringList &arguments);   // BackupCommand.cpp
int runArchive(const QStringList &arguments);     // ArchiveCommand.cpp
int runUnarchive(const QStringList &arguments);   // ArchiveCommand.cpp
int runLetter(const QStringList &arguments);      // LetterCommand.cpp
int runWho(const QStringList &arguments);          // MaintenanceCommand.cpp
int runCompact(const QStringList &arguments);      // MaintenanceCommand.cpp
int runRebuild(const QStringList &arguments);      // MaintenanceCommand.cpp
int runImportParadox(const QStringList &arguments);  // ImportCommand.cpp

}  // namespace admin
