#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace quarvel {

// "Saisie": one masked value.
class TfrmInput : public QDialog
{
    Q_OBJECT

public:
    TfrmInput(const QString &caption, const QString &label, const QString &mask, const QString &value,
              QWidget *parent = nullptr);
    QString value() const;

    // "Saissiser une date" preset to today; the date typed, invalid when cancelled or wrong.
    static QDate askDate(QWidget *parent);

private:
    QLabel *m_label;
    QLineEdit *m_edit;
};

}  // namespace quarvel
