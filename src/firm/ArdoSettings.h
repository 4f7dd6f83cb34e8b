#pragma once

#include <QString>

namespace firm {

// "Ardo.ini" beside the program: where the data root is, and the support server's FTP
// account. A missing key reads as the marker "Erreur", never a usable path.
struct ArdoSettings {
    static inline const QString FileName = QStringLiteral("Ardo.ini");
    static inline const QString MissingMarker = QStringLiteral("Erreur");
    static inline const QString DefaultFtpHost = QStringLiteral("ftp.support-ardane.fr");

    QString bases = MissingMarker;     // [Chemins] Bases: the data root, empty = program folder
    QString serveur = MissingMarker;   // [Chemins] Serveur: the share that holds it
    bool connectLecteur = false;       // [Chemins] ConnectLecteur
    QString ftpHost = DefaultFtpHost;  // [FTP] IP
    int ftpPort = 21;                  // [FTP] Port
    QString ftpUser;                   // [FTP] User
    QString ftpPassword;               // [FTP] Password
    // [MiseAJour]: the web server that publishes updates ("maj.php", "download.php",
    // "download.sig" under this address) and the Ed25519 public key their signature must
    // verify against. No address, no check.
    QString updateAddress;             // [MiseAJour] Adresse
    QString updatePublicKey;           // [MiseAJour] CleePublique
    // [Base]: where the tables live when this workstation names it (a server engine and
    // its connection); empty when the section is absent, the data root's base.ini then
    // decides. The file's path, for ServerSettings::fromIni.
    QString baseEngine;                // [Base] Moteur
    QString iniPath;

    // Reads "Ardo.ini" from `programFolder` (its name matched without regard to case).
    // A missing file gives the defaults, markers included.
    static ArdoSettings read(const QString &programFolder);

    bool namesEngine() const { return !baseEngine.trimmed().isEmpty(); }

    // True when either path key holds the marker: the file is missing or incomplete.
    bool isMissing() const { return bases == MissingMarker || serveur == MissingMarker; }

    // The data root with a trailing separator: `bases` as written, the program folder
    // when it is empty; a relative path is taken from the program folder.
    QString dataRoot(const QString &programFolder) const;
};

// "GED/GED.ini" beside the program, [Chemins] Base: the document manager's data. An
// empty value means the "GED" folder beside the program.
QString documentManagerFolder(const QString &programFolder);

}  // namespace firm
