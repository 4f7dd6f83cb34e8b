#pragma once

#include <QString>
#include <QStringList>

// The subjects of ardane_bench. Each bench file registers one subject at static
// initialisation:
//
//   static const bench::Registration reg("store", "magasin de données face au shell sqlite3", runStoreBench);
//
// `ardane_bench SUBJECT [options]` runs one; `ardane_bench` alone lists them.
namespace bench {

using Runner = int (*)(const QStringList &arguments);

struct Registration {
    Registration(const char *name, const char *summary, Runner runner);
};

}  // namespace bench
