#include "store/Catalogue.h"

// Commercial follow-up of each client: actions to carry out, contacts that took place and
// the letters written. NUM numbers the rows within one client; rows are keyed by
// NUM_SERIE so that two workstations numbering the same client at once cannot collide.

void store::catalogue::addAnimationTables(Catalogue &c)
{
    c.add({"animation", "actions",
           {autoInc("NUM_SERIE"),
            integer("NUM"),
            integer("NUM_CLIENT"),
            date("DATE"),
            text("CIBLE", 60),
            text("MOYEN", 30),
            text("DESCR_ACTION", 255),
            text("SUIVI_PAR", 30),
            date("A_FAIRE_LE"),
            text("SIT", 10),
            date("FAIT_LE")},
           "NUM_SERIE",
           {{"ORD_NUM_CLIENT", "NUM_CLIENT"}},
           "NUM_CLIENT", 0});

    c.add({"animation", "contacts",
           {autoInc("NUM_SERIE"),
            integer("NUM"),
            integer("NUM_CLIENT"),
            date("DATE"),
            text("INTERLOC", 60),
            text("MOYEN", 30),
            text("DESCR_CONT", 255),
            text("SUIVI_PAR", 30),
            text("COMMENTAIR", 255),
            text("SIT", 10)},
           "NUM_SERIE",
           {{"ORD_NUM_CLIENT", "NUM_CLIENT"}},
           "NUM_CLIENT", 0});

    // A letter's file is Courriers/<NUM_CLIENT>_<DATE as yyyy-mm-dd>_<DOC_FIN>.doc.
    c.add({"animation", "courriers",
           {autoInc("NUM_SERIE"),
            integer("NUM"),
            integer("NUM_CLIENT"),
            dateTime("DATE"),
            text("CODE", 20),
            text("DOC_ORIG", 255),
            text("DOC_FIN", 255),
            text("SIT", 30),
            integer("ID_GED")},
           "NUM_SERIE",
           {{"ORD_NUM_CLIENT", "NUM_CLIENT"}},
           "NUM_CLIENT", 0});
}
