/*
 * Builds the shared dialog buttons and a row of four record-navigation buttons. Each navigation
 * click turns a fixed step into an index clamped to the record range and passes it to the `go`
 * callback.
 */
#include "statements/ui/DialogParts.h"

#include <QBoxLayout>
#include <QPushButton>

#include <algorithm>

namespace statements::ui {

QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

void addRecordButtons(QWidget *parent, QBoxLayout *row, std::function<int()> count, std::function<int()> current,
                      std::function<void(int)> go)
{
    const struct {
        const char *caption;
        const char *name;
        int step;
    } moves[] = {{"|<", "first", -2}, {"<", "prior", -1}, {">", "next", 1}, {">|", "last", 2}};
    for (const auto &m : moves) {
        QPushButton *b = button(parent, QString::fromLatin1(m.caption), m.name);
        const int step = m.step;
        QObject::connect(b, &QPushButton::clicked, parent, [count, current, go, step] {
            const int last = count() - 1;
            // Steps -2 and 2 jump to the first and last record, and other steps move from
            // current() and are clamped into 0..last. With 5 records and current 4, ">" gives 4.
            // With no records last is -1, so "|<" and "<" give 0 but ">|" passes -1.
            go(step == -2 ? 0 : step == 2 ? last : std::clamp(current() + step, 0, std::max(0, last)));
        });
        row->addWidget(b);
    }
}

}
