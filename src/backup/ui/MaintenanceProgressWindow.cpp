/*
 * Builds the progress window for long maintenance work and runs that work on a worker thread while
 * the calling thread keeps its event loop. The "Annuler" button and reject both set the window's
 * cancel flag. runInBackground gives that flag to the job through Progress, whose return value
 * turns false once the flag is set. Progress calls from the worker are queued to a receiver object
 * on the calling thread, so only that thread touches the window's labels and bar. An exception
 * thrown by the job comes back as French text rather than being rethrown.
 */
#include "backup/ui/MaintenanceProgressWindow.h"

#include "store/StoreError.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <mutex>
#include <thread>

namespace backup::ui {

MaintenanceProgressWindow::MaintenanceProgressWindow(QWidget *owner, const QString &caption, const QString &firstLine,
                                                     const QString &nameLabel, const QString &counterLabel)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("MaintenanceProgressWindow"));
    setWindowTitle(caption);
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    auto *first = new QLabel(firstLine, this);
    first->setObjectName(QStringLiteral("LabelFirst"));
    layout->addWidget(first);
    auto *grid = new QGridLayout;
    m_databaseLabel = new QLabel(this);
    m_database = new QLabel(this);
    m_database->setObjectName(QStringLiteral("LabelDatabase"));
    grid->addWidget(m_databaseLabel, 0, 0);
    grid->addWidget(m_database, 0, 1);
    // The database row stays hidden until setDatabaseLine fills it in and shows it.
    m_databaseLabel->hide();
    m_database->hide();
    grid->addWidget(new QLabel(nameLabel, this), 1, 0);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("LabelName"));
    // Plain text, so a name containing "<" or "&" is shown as typed instead of being read as rich
    // text.
    m_name->setTextFormat(Qt::PlainText);
    grid->addWidget(m_name, 1, 1);
    m_counterLabel = new QLabel(counterLabel, this);
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("LabelCounter"));
    grid->addWidget(m_counterLabel, 2, 0);
    grid->addWidget(m_counter, 2, 1);
    // With no counter label the whole counter row stays hidden, although setProgress still writes
    // its text.
    if (counterLabel.isEmpty()) {
        m_counterLabel->hide();
        m_counter->hide();
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    m_bar->setRange(0, 100);
    layout->addWidget(m_bar);
    m_cancelButton = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancelButton->setObjectName(QStringLiteral("btAnnuler"));
    layout->addWidget(m_cancelButton, 0, Qt::AlignRight);
    // The button only raises the flag. The job notices it at its next Progress call, and the
    // button is disabled so further clicks do nothing.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        m_cancel = true;
        m_cancelButton->setEnabled(false);
    });
}

void MaintenanceProgressWindow::setDatabaseLine(const QString &label, const QString &value)
{
    m_databaseLabel->setText(label);
    m_database->setText(value);
    m_databaseLabel->show();
    m_database->show();
}

void MaintenanceProgressWindow::setName(const QString &name) { m_name->setText(name); }

void MaintenanceProgressWindow::setProgress(qint64 count, qint64 maximum)
{
    // Percent of the maximum: 30 of 120 gives 25. A maximum of zero or less shows a full bar
    // instead of dividing by zero.
    m_bar->setValue(maximum > 0 ? int(count * 100 / maximum) : 100);
    m_counter->setText(QString::number(count) + QStringLiteral(" / ") + QString::number(maximum));
}

void MaintenanceProgressWindow::reject()
{
    // Escape or the close box must not close the window while the work runs. This only raises the
    // flag, as the button does, and the window stays until its owner hides it.
    m_cancel = true;
    m_cancelButton->setEnabled(false);
}

namespace {

QString errorText(const std::exception_ptr &error)
{
    // The module's own errors carry French text. Other standard exceptions give their what() in
    // the local encoding, and anything else gives a fixed message.
    try {
        std::rethrow_exception(error);
    } catch (const BackupError &e) {
        return e.text();
    } catch (const store::StoreError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Erreur inattendue.");
    }
}

// What the worker and the screen share; the queued calls hold it, so a late one finds it
// marked finished rather than gone.
struct Shared {
    std::mutex mutex;
    bool finished = false;
    std::function<void(const QString &, qint64, qint64)> onProgress;
};

}  // namespace

QString runInBackground(const std::function<void(const Progress &)> &job,
                        const std::function<void(const QString &, qint64, qint64)> &onProgress,
                        const std::atomic_bool &cancel)
{
    // Each queued progress call keeps its own copy of shared, so it never points at a destroyed
    // object. Once finished is set, such a call does nothing.
    auto shared = std::make_shared<Shared>();
    shared->onProgress = onProgress;
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    QObject receiver;   // lives on this thread: the queued calls run here
    std::exception_ptr failure;
    QElapsedTimer sinceLast;
    sinceLast.start();
    // Runs on the worker thread. It only posts to receiver, never touches the window, and its
    // return value tells the job whether to go on.
    const Progress progress = [&, shared](const QString &name, qint64 done, qint64 total) {
        // A few repaints a second are enough; the last one always goes.
        if (done >= total || sinceLast.elapsed() >= 50) {
            sinceLast.restart();
            QMetaObject::invokeMethod(&receiver, [shared, name, done, total] {
                if (!shared->finished && shared->onProgress)
                    shared->onProgress(name, done, total);
            }, Qt::QueuedConnection);
        }
        // The flag is read on every call, even when the repaint is skipped, so cancelling is not
        // delayed by the throttle.
        return !cancel.load();
    };
    std::thread worker([&] {
        try {
            job(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        // The quit is queued to receiver as well, so it runs after any progress posted before it,
        // and only once loop.exec has started, even if the job ends at once.
        QMetaObject::invokeMethod(&receiver, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // The wait cursor shows while the loop still handles events, so the window repaints and
    // "Annuler" can be pressed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    loop.exec();
    QApplication::restoreOverrideCursor();
    // Posting the quit is the worker's last step, so this join only waits for the thread to end.
    worker.join();
    // Progress still queued is shown before the window goes.
    QCoreApplication::sendPostedEvents(&receiver);
    shared->finished = true;
    return failure ? errorText(failure) : QString();
}

}  // namespace backup::ui
