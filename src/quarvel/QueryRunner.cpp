/*
 * Runs statements on a worker object living in a thread of its own: start() queues the execution
 * there, cancel() reaches the connection through an atomic pointer, and fetch() blocks the caller
 * while the worker reads a page, then types the values in the caller's thread. The connection is
 * created on the first start and reused by later ones.
 */
#include "quarvel/QueryRunner.h"

#include "quarvel/ResultRows.h"
#include "store/ReadOnlyConnection.h"
#include "store/StoreError.h"

namespace quarvel {

QString failureText(const std::exception &e)
{
    if (const auto *s = dynamic_cast<const store::StoreError *>(&e)) {
        // The cancel message is shown alone, without the engine's details.
        if (s->details().isEmpty() || s->text() == store::ReadOnlyConnection::cancelledMessage())
            return s->text();
        return s->text() + QLatin1Char('\n') + s->details();
    }
    if (const auto *d = dynamic_cast<const DefinitionError *>(&e))
        return d->text();
    // Any other exception's what() is decoded with the local 8-bit encoding.
    return QString::fromLocal8Bit(e.what());
}

QueryRunner::QueryRunner(const Workplace &place, QObject *parent) : QObject(parent), m_place(place)
{
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    // The worker is deleted once the thread's event loop ends, after quit() in the destructor.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

QueryRunner::~QueryRunner()
{
    cancel();
    // The connection is closed in the thread that made it.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_live = nullptr; m_connection.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void QueryRunner::start(const BuiltQuery &query)
{
    // Set before queuing: a ResultModel built on this runner copies these columns.
    m_query = query;
    m_running = true;
    QMetaObject::invokeMethod(m_worker, [this, query] {
        QString error;
        try {
            if (!m_connection) {
                m_connection = std::make_unique<store::ReadOnlyConnection>(m_place.dataRoot, m_place.settings);
                m_live = m_connection.get();
            }
            m_connection->execute(query.sql, query.databases);
        } catch (const std::exception &e) {
            error = failureText(e);
            if (error.isEmpty())
                error = QStringLiteral("Erreur inconnue.");
        }
        // Cleared before finished() is queued, so a slot receiving finished() sees isRunning()
        // false.
        m_running = false;
        // finished() is emitted in the runner's own thread, not the worker's.
        QMetaObject::invokeMethod(this, [this, error] { Q_EMIT finished(error); }, Qt::QueuedConnection);
    });
}

void QueryRunner::cancel()
{
    if (store::ReadOnlyConnection *c = m_live.load(); c && m_running.load())
        c->cancel();
}

bool QueryRunner::fetch(int count, std::vector<QVector<QVariant>> &rows, QString *error)
{
    bool more = false;
    std::vector<QVector<QVariant>> stored;
    QString failure;
    QMetaObject::invokeMethod(
        m_worker,
        [&] {
            // Before any start() there is no connection: nothing is read and false is returned.
            if (!m_connection)
                return;
            try {
                more = m_connection->fetch(count, stored);
            } catch (const std::exception &e) {
                failure = failureText(e);
            }
        },
        Qt::BlockingQueuedConnection);
    for (QVector<QVariant> &row : stored) {
        // Values past the last known column keep their engine type.
        for (int i = 0; i < row.size() && i < int(m_query.columns.size()); ++i)
            row[i] = typedValue(row[i], m_query.columns[std::size_t(i)].kind);
        rows.push_back(std::move(row));
    }
    if (!failure.isEmpty() && error)
        *error = failure;
    // A failure ends the reading even when the connection reported more rows.
    return more && failure.isEmpty();
}

}  // namespace quarvel
