#pragma once

#include <QList>
#include <QString>

namespace clients {

// A client's letter files, <number>_<yyyy-mm-dd>_<name> whatever the extension, moved to
// another folder and/or renamed under another client number. The number is followed by
// "_" and a real date, so client 1 never takes the letters of client 12, nor a file that
// merely begins with digits.
//
// All or nothing: checkTargetsFree() refuses before anything moves when a target name is
// taken; apply() puts back what it moved when one file cannot be moved, and refuses. The
// refusals name the file and end with `outcome` ("Rien n'a été déplacé.", …); `verb` says
// what happened to the file ("déplacé", "renommé").
class ClientLetterFiles
{
public:
    struct Wording {
        QString verb;
        QString outcome;
        bool namesTargetFolder = false;   // "existe déjà dans le dossier de destination"
    };

    ClientLetterFiles(const QString &fromFolder, int fromNumber, const QString &toFolder, int toNumber, Wording wording);

    bool isEmpty() const { return m_planned.isEmpty(); }
    void checkTargetsFree() const;
    void apply();
    void undo();

private:
    struct Move {
        QString from;
        QString to;
    };
    QList<Move> m_planned;
    QList<Move> m_done;
    QString m_toFolder;
    Wording m_wording;
};

}
