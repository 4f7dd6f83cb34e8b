// ardane_bench SUBJECT [options]: runs one registered benchmark. The program runs under a
// QApplication so that screen benchmarks can build windows; without a display it uses
// the offscreen platform.

#include "Bench.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QTextStream>

#include <map>
#include <exception>

namespace bench {

namespace {

struct Subject {
    QString summary;
    Runner runner = nullptr;
};

std::map<QString, Subject> &subjects()
{
    static std::map<QString, Subject> s;
    return s;
}

}  // namespace

Registration::Registration(const char *name, const char *summary, Runner runner)
{
    subjects()[QString::fromUtf8(name)] = {QString::fromUtf8(summary), runner};
}

}  // namespace bench

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const auto &subjects = bench::subjects();
    const auto found = args.isEmpty() ? subjects.end() : subjects.find(args.first());
    if (found == subjects.end()) {
        out << "Usage : ardane_bench SUJET [options]\nSujets :\n";
        for (const auto &[name, subject] : subjects)
            out << "  " << name.leftJustified(12) << subject.summary << "\n";
        out.flush();
        return args.isEmpty() ? 0 : 2;
    }
    try {
        return found->second.runner(args.mid(1));
    } catch (const store::StoreError &e) {
        out << "Erreur : " << e.text() << Qt::endl;
    } catch (const std::exception &e) {
        out << "Erreur : " << e.what() << Qt::endl;
    }
    return 1;
}
