#pragma once

#include <QString>

namespace store {
class Database;
}

// The client's follow-up rows shown on the client window's pages: contacts that took
// place, actions to carry out and letters written. Every routine that writes checks
// first that the session's user has clients access "Total" and runs as one transaction;
// refusals are store::StoreError of code Refused carrying the French message to show.

namespace clients {

// A new follow-up contact (animation.contacts) or action (animation.actions) of the
// client, numbered one more than the highest NUM of its table. The number is read and
// the row inserted under the table's write lock, so two workstations adding at the
// same moment never get the same number. The row is stamped with today's date and the
// session's user; returns its NUM.
int addFollowUpContact(store::Database &db, int clientNumber);
int addFollowUpAction(store::Database &db, int clientNumber);

// "+" of the actions window: a new action of the client numbered one more than the
// highest NUM among that client's own actions, 0 for its first; read and inserted under
// the write lock as above. Stamped with today's date and the session's user; returns its
// NUM_SERIE.
int addClientAction(store::Database &db, int clientNumber);

// Deletes one contact or action row, by its NUM_SERIE; refused when it is gone.
void deleteFollowUpContact(store::Database &db, int serial);
void deleteFollowUpAction(store::Database &db, int serial);

// The file of letter `serial` inside <data root>/courriers/ (letters::letterPath: the file
// name DOC_FIN holds, or <client>_<yyyy-mm-dd>_<DOC_FIN> with .docx or .doc). Empty when
// the row is gone or its DOC_FIN could lead out of the letters folder.
QString letterFilePath(store::Database &db, int serial);

// Deletes a letter: its row, then its own file inside courriers/ (a row whose name would
// lead out of it loses only its row), as one event. When the file cannot be deleted,
// refused with "Une erreur est survenue, le fichier n'a pu être supprimé. Peut-être est-il
// ouvert par une autre application ou en lecture seule ?" and the row is kept.
void deleteLetter(store::Database &db, int serial);
QString letterNotDeletedMessage();

}  // namespace clients
