#pragma once

#include "backup/BackupFile.h"

#include <QDialog>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace backup::ui {

// The progress window of long maintenance work (backups, transfers): it stays on top,
// centred on its owner, with a first line ("Sauvegarde en cours..."), an optional
// database line, a name line ("Fichiers : " and the current name), a counter line and a
// bar. "Annuler" asks the work to stop at its next step.
class MaintenanceProgressWindow : public QDialog
{
    Q_OBJECT

public:
    MaintenanceProgressWindow(QWidget *owner, const QString &caption, const QString &firstLine,
                              const QString &nameLabel, const QString &counterLabel = {});

    void setDatabaseLine(const QString &label, const QString &value);   // hidden until set
    void setName(const QString &name);
    // The bar and the counter line ("count / maximum"); the bar shows a percentage when
    // the maximum is beyond an int.
    void setProgress(qint64 count, qint64 maximum);

    bool cancelRequested() const { return m_cancel.load(); }
    const std::atomic_bool &cancelFlag() const { return m_cancel; }

    QLabel *nameValue() const { return m_name; }
    QProgressBar *bar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancelButton; }

protected:
    void reject() override;   // Escape or the close box: cancel, the work ends the window

private:
    QLabel *m_databaseLabel = nullptr;
    QLabel *m_database = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_counterLabel = nullptr;
    QLabel *m_counter = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancelButton = nullptr;
    std::atomic_bool m_cancel{false};
};

// Runs `job` on a worker thread while the event loop goes on (the screens repaint and
// "Annuler" can be pressed); the job's progress reaches `onProgress` on this thread. The
// job's Progress returns false once `cancel` is set. Returns the French error text, empty
// when the job completed.
QString runInBackground(const std::function<void(const Progress &)> &job,
                        const std::function<void(const QString &name, qint64 done, qint64 total)> &onProgress,
                        const std::atomic_bool &cancel);

}  // namespace backup::ui
