#pragma once

#include <functional>

class QBoxLayout;
class QPushButton;
class QString;
class QWidget;

namespace statements::ui {

// A button that Enter does not press: the dialogs' default button stays the one Enter
// means.
QPushButton *button(QWidget *parent, const QString &caption, const char *name);

// The buttons "|<", "<", ">", ">|" (objects first, prior, next, last) added to `row`:
// each calls `go` with the index it leads to among `count()` records from `current()`.
void addRecordButtons(QWidget *parent, QBoxLayout *row, std::function<int()> count, std::function<int()> current,
                      std::function<void(int)> go);

}
