#pragma once

#include "quarvel/QueryBuilder.h"
#include "quarvel/Workplace.h"

#include <QObject>
#include <QThread>
#include <QVariant>
#include <QVector>
#include <atomic>
#include <memory>
#include <vector>

namespace store {
class ReadOnlyConnection;
}

// Runs a built statement on a read-only connection of its own thread, so that the window
// stays alive (progress, "Annuler") while the engine works. The connection is made in
// that thread and used only there; cancel() reaches it from any thread.

namespace quarvel {

class QueryRunner : public QObject
{
    Q_OBJECT

public:
    explicit QueryRunner(const Workplace &place, QObject *parent = nullptr);
    ~QueryRunner() override;

    // Starts the statement; finished() tells how it ended (an empty message when the
    // rows can be read).
    void start(const BuiltQuery &query);
    bool isRunning() const { return m_running.load(); }
    // Stops the running statement; finished() then carries the cancel message.
    void cancel();
    // The next rows, typed as their columns say (waits for the thread); false once the
    // result has no more. A failure is put in *error.
    bool fetch(int count, std::vector<QVector<QVariant>> &rows, QString *error);

    const BuiltQuery &query() const { return m_query; }

Q_SIGNALS:
    void finished(const QString &error);

private:
    Workplace m_place;
    BuiltQuery m_query;
    QThread m_thread;
    QObject *m_worker = nullptr;   // lives in m_thread
    std::unique_ptr<store::ReadOnlyConnection> m_connection;   // made and used in m_thread
    std::atomic<store::ReadOnlyConnection *> m_live{nullptr};
    std::atomic<bool> m_running{false};
};

// The message shown for a store or definition failure: the French text and the engine's.
QString failureText(const std::exception &e);

}  // namespace quarvel
