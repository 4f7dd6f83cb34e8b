// Sending files to the support server and fetching an update, against a local FTP server
// (pyftpdlib) and a local HTTP server, both started here.

#include "backup/RemoteSupport.h"
#include "firm/ArdoSettings.h"
#include "shell/ServerUpdate.h"
#include "store/IniFile.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

using namespace backup;

namespace {

// Tests the support upload, the version check and the signed update download against a real
// pyftpdlib FTP server and a Python http.server. Each server runs as a child process on a free
// local port and is killed when its LocalServer goes out of scope. Every server test waits until
// the port accepts connections before calling the code under test. Update tests sign packages with
// fresh libsodium keys; the public key is passed as base64 and the detached signature is served as
// base64 text in download.sig. The last test checks that FTP settings are saved all or nothing and
// kept private.
int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Tries one connection with a 200 ms wait; QTRY_VERIFY_WITH_TIMEOUT calls it repeatedly until the
// server has bound the port or ten seconds pass.
bool listening(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(200);
}

// A local server started with its folder, stopped at the end.
class LocalServer
{
public:
    // Runs /usr/bin/python3 with the given arguments, discarding output and errors. waitForStarted
    // only means the process launched, not that it listens, hence the separate listening() wait.
    explicit LocalServer(const QStringList &arguments, int port) : m_port(port)
    {
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        m_process.waitForStarted();
    }
    // Killing and then waiting ensures the server process has ended before the test's temporary
    // folder is removed.
    ~LocalServer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // False when python3 could not be launched or has already exited.
    bool started() const { return m_process.state() == QProcess::Running; }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port;
};

// Returns an empty array when the file cannot be opened, so a missing upload compares unequal to
// any non-empty content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

}  // namespace

class TestRemoteSupport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Remote names put the send time first as yyyy-MM-dd_HH-mm-ss and keep only the file name of
    // the local path. Spaces become underscores, so Copie du soir.bck ends as Copie_du_soir.bck. A
    // capture name is the time plus .jpg.
    void remoteNames()
    {
        const QDateTime when(QDate(2006, 2, 1), QTime(9, 5, 7));
        QCOMPARE(remoteBackupName("/donnees/sauvegardes/Tables_2006-01-31.bck", when),
                 QStringLiteral("2006-02-01_09-05-07_Tables_2006-01-31.bck"));
        QCOMPARE(remoteBackupName("/donnees/sauvegardes/Copie du soir.bck", when),
                 QStringLiteral("2006-02-01_09-05-07_Copie_du_soir.bck"));
        QCOMPARE(remoteCaptureName(when), QStringLiteral("2006-02-01_09-05-07.jpg"));
    }

    void uploadAppendsAndAFailedLoginSaysSo()
    {
        QTemporaryDir served;
        const int port = freePort();
        // -w allows writes, -d serves the temporary folder, and -u and -P set the account the test
        // logs in with.
        LocalServer server({"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(port), "-w", "-d", served.path(),
                            "-u", "ardane", "-P", "motdepasse"},
                           port);
        QVERIFY(server.started());
        QTRY_VERIFY_WITH_TIMEOUT(listening(port), 10000);

        const FtpTarget target{"127.0.0.1", port, "ardane", "motdepasse"};
        QByteArray first(100000, 'a');
        QBuffer source(&first);
        source.open(QIODevice::ReadOnly);
        qint64 lastDone = -1, lastTotal = -1;
        // The callback keeps the last report it receives; after a full send, both numbers must
        // equal the 100000 bytes.
        uploadToSupport(target, source, first.size(), "2006-02-01_09-05-07_Tables.bck", [&](qint64 done, qint64 total) {
            lastDone = done;
            lastTotal = total;
            return true;
        });
        QCOMPARE(readFile(served.filePath("2006-02-01_09-05-07_Tables.bck")), first);
        QCOMPARE(lastDone, qint64(first.size()));
        QCOMPARE(lastTotal, qint64(first.size()));

        // The same name again: the server's file is extended, not replaced.
        QByteArray second("et la suite");
        QBuffer more(&second);
        more.open(QIODevice::ReadOnly);
        // Called without a progress callback this time.
        uploadToSupport(target, more, second.size(), "2006-02-01_09-05-07_Tables.bck");
        QCOMPARE(readFile(served.filePath("2006-02-01_09-05-07_Tables.bck")), first + second);

        // A wrong password: an error naming the refusal, nothing written.
        QBuffer again(&second);
        again.open(QIODevice::ReadOnly);
        // A wrong password must throw. supportErrorText turns the exception into the shown
        // message, which must start with the refusal text; e.what() is printed if it does not.
        try {
            uploadToSupport({"127.0.0.1", port, "ardane", "faux"}, again, second.size(), "autre.bck");
            QFAIL("sent");
        } catch (const std::exception &e) {
            QVERIFY2(supportErrorText(e).startsWith("Connexion au serveur FTP refusée"), e.what());
        }
        QVERIFY(!QFile::exists(served.filePath("autre.bck")));

        // Cancelled on the way.
        QByteArray big(4000000, 'b');
        QBuffer bigSource(&big);
        bigSource.open(QIODevice::ReadOnly);
        try {
            // The callback returns false once 100000 bytes are done, which must abort the
            // 4000000-byte send with the interruption message.
            uploadToSupport(target, bigSource, big.size(), "gros.bck", [](qint64 done, qint64) { return done < 100000; });
            QFAIL("not cancelled");
        } catch (const std::exception &e) {
            QCOMPARE(supportErrorText(e), QStringLiteral("Envoi interrompu."));
        }
    }

    void versionsCompareNumerically_data()
    {
        QTest::addColumn<QString>("published");
        QTest::addColumn<bool>("newer");
        // The trailing CR LF must be ignored when reading the published text.
        QTest::newRow("next build, with a line break") << "3.0.1.7\r\n" << true;
        QTest::newRow("same") << "3.0.1.6" << false;
        // Parts compare as numbers: 10 is greater than 6, although as text it would sort before 6.
        QTest::newRow("ten is more than six") << "3.0.1.10" << true;
        QTest::newRow("older") << "3.0.0.99" << false;
        // With all shared parts equal, an extra part makes the published version newer.
        QTest::newRow("longer") << "3.0.1.6.1" << true;
        // Empty text, an HTML page and a negative part are all treated as not newer.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("an error page") << "<html>404</html>" << false;
        QTest::newRow("negative part") << "3.0.-1.9" << false;
    }
    void versionsCompareNumerically()
    {
        QFETCH(QString, published);
        QFETCH(bool, newer);
        // Every row is compared against the running version 3.0.1.6.
        QCOMPARE(isNewerVersion(published, "3.0.1.6"), newer);
    }

    // The package is written to the target only when download.sig holds a base64 detached
    // signature of its exact bytes by the given key. Otherwise an error text is returned and no
    // file is left behind.
    void updateKeptOnlyWhenItsSignatureVerifies()
    {
        QVERIFY(sodium_init() >= 0);
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        unsigned char otherPk[crypto_sign_PUBLICKEYBYTES], otherSk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(otherPk, otherSk);
        const QString key = QString::fromLatin1(QByteArray(reinterpret_cast<char *>(pk), sizeof pk).toBase64());
        const QByteArray installer("paquet de la version 3.0.1.7");
        // Produces a detached signature of data with the given secret key, base64-encoded as
        // download.sig must hold it.
        auto sign = [&](const unsigned char *secret, const QByteArray &data) {
            QByteArray sig(crypto_sign_BYTES, '\0');
            crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                                 reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()), secret);
            return sig.toBase64();
        };

        QTemporaryDir site;
        // maj.php serves the published version with a trailing newline, which
        // fetchPublishedVersion must strip, and download.php serves the package.
        writeFile(site.filePath("maj.php"), "3.0.1.7\n");
        writeFile(site.filePath("download.php"), installer);
        const int port = freePort();
        LocalServer server({"-m", "http.server", QString::number(port), "--bind", "127.0.0.1", "--directory", site.path()},
                           port);
        QVERIFY(server.started());
        QTRY_VERIFY_WITH_TIMEOUT(listening(port), 10000);
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
        QCOMPARE(fetchPublishedVersion(base, 5000), QStringLiteral("3.0.1.7"));
        // A missing page yields an empty version rather than the server's error text.
        QVERIFY(fetchPublishedVersion(QStringLiteral("http://127.0.0.1:%1/absent/").arg(port), 5000).isEmpty());

        QTemporaryDir program;
        const QString target = program.filePath("maj.deb");
        // No signature, a signature by another key, a signature of other bytes: refused.
        QVERIFY(!downloadVerifiedUpdate(base, key, target).isEmpty());
        QVERIFY(!QFile::exists(target));
        writeFile(site.filePath("download.sig"), sign(otherSk, installer));
        QCOMPARE(downloadVerifiedUpdate(base, key, target),
                 QStringLiteral("La signature de la mise à jour ne correspond pas : mise à jour refusée."));
        QVERIFY(!QFile::exists(target));
        // Signed by the right key, but over the package with one extra byte.
        writeFile(site.filePath("download.sig"), sign(sk, installer + "x"));
        QVERIFY(!downloadVerifiedUpdate(base, key, target).isEmpty());
        QVERIFY(!QFile::exists(target));
        // Signed by the key of the settings: kept, never run.
        writeFile(site.filePath("download.sig"), sign(sk, installer));
        // An empty string means the download was verified and kept.
        QCOMPARE(downloadVerifiedUpdate(base, key, target), QString());
        QCOMPARE(readFile(target), installer);
    }

    // The start-up's check: the address and key come from Ardo.ini; a published version
    // greater than ours is offered, the package kept beside the program only when signed
    // by the key, and never made executable.
    void startupUpdateFromTheSettings()
    {
        QVERIFY(sodium_init() >= 0);
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        const QByteArray package("paquet 99.0");
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(package.constData()), quint64(package.size()), sk);
        QTemporaryDir site;
        writeFile(site.filePath("maj.php"), "99.0.0.0\r\n");
        writeFile(site.filePath("download.php"), package);
        writeFile(site.filePath("download.sig"), sig.toBase64());
        const int port = freePort();
        LocalServer server({"-m", "http.server", QString::number(port), "--bind", "127.0.0.1", "--directory", site.path()},
                           port);
        QVERIFY(server.started());
        QTRY_VERIFY_WITH_TIMEOUT(listening(port), 10000);

        QTemporaryDir program;
        // The MiseAJour section gives the update address and the base64 public key, which
        // ArdoSettings::read loads from the program folder.
        writeFile(program.filePath("Ardo.ini"),
                  QStringLiteral("[MiseAJour]\r\nAdresse=http://127.0.0.1:%1\r\nCleePublique=%2\r\n")
                      .arg(port)
                      .arg(QString::fromLatin1(QByteArray(reinterpret_cast<char *>(pk), sizeof pk).toBase64()))
                      .toUtf8());
        const firm::ArdoSettings settings = firm::ArdoSettings::read(program.path());
        shell::ServerUpdate update(settings.updateAddress, settings.updatePublicKey, program.path(), "0.1.0");
        // Bounds the version request to 5000 ms, as in the direct calls of the previous test.
        update.checkTimeoutMs = 5000;
        QVERIFY(update.isUpdateAvailable());
        QVERIFY(update.downloadAndStart());
        QCOMPARE(readFile(program.filePath("maj.deb")), package);
        // The kept package must carry no execute bit for owner, group or others.
        QCOMPARE(QFile::permissions(program.filePath("maj.deb")) & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
        QVERIFY(update.doneMessage().contains(program.filePath("maj.deb")));

        // Running the published version itself: nothing newer, so nothing is offered.
        shell::ServerUpdate current(settings.updateAddress, settings.updatePublicKey, program.path(), "99.0.0.0");
        current.checkTimeoutMs = 5000;
        QVERIFY(!current.isUpdateAvailable());
        // Without an address no update is offered. Without a key downloadAndStart refuses and
        // writes no maj.deb, which is why the earlier file is removed first.
        shell::ServerUpdate unset(QString(), settings.updatePublicKey, program.path(), "0.1.0");
        QVERIFY(!unset.isUpdateAvailable());
        QFile::remove(program.filePath("maj.deb"));
        shell::ServerUpdate keyless(settings.updateAddress, QString(), program.path(), "0.1.0");
        QVERIFY(!keyless.downloadAndStart());
        QVERIFY(!QFile::exists(program.filePath("maj.deb")));
    }

    // An invalid port returns the message and writes nothing. A valid call trims the host, fills
    // applied and adds the FTP keys while keeping the other sections. It also leaves the file with
    // no group or other access.
    void ftpSettingsAllOrNothingAndPrivate()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("Ardo.ini");
        writeFile(ini, "[Chemins]\r\nBases=/srv/cabinet\r\n");
        FtpTarget applied;
        QCOMPARE(saveFtpSettings(ini, "ftp.exemple.fr", "douze", "cabinet", "s3cret", &applied),
                 QStringLiteral("« douze » n'est pas un numéro de port valide (1 à 65535)."));
        QVERIFY(!readFile(ini).contains("FTP"));
        // applied stays default when the save is refused.
        QVERIFY(applied.host.isEmpty());
        // The spaces around the host are trimmed before saving and in applied.
        QCOMPARE(saveFtpSettings(ini, " ftp.exemple.fr ", "2121", "cabinet", "s3cret", &applied), QString());
        QCOMPARE(applied.host, QStringLiteral("ftp.exemple.fr"));
        QCOMPARE(applied.port, 2121);
        store::IniFile read;
        QVERIFY(read.load(ini));
        QCOMPARE(read.value(u"FTP", u"Password"), QStringLiteral("s3cret"));
        QCOMPARE(read.value(u"Chemins", u"Bases"), QStringLiteral("/srv/cabinet"));
        QCOMPARE(QFile::permissions(ini) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }
};

QTEST_GUILESS_MAIN(TestRemoteSupport)
#include "tst_remotesupport.moc"
