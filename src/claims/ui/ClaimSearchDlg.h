#pragma once

#include "claims/ClaimSearch.h"

#include <QDialog>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableView;

namespace store {
class Database;
}

namespace claims::ui {

// "Résultats de la recherche": the claims found, one per line; "OK" or a double click
// chooses the line's claim, "Annuler" none.
class TResRechSinistreDlg : public QDialog
{
    Q_OBJECT

public:
    TResRechSinistreDlg(const std::vector<FoundClaim> &found, QWidget *parent = nullptr);
    QTableView *grid() const { return m_grid; }
    int chosenSerial() const;

private:
    std::vector<FoundClaim> m_found;
    QTableView *m_grid = nullptr;
};

// "Recherche avancée" of the claim mode. "OK" with every box empty does nothing; otherwise
// the claims are searched: none says "Aucun résultat correspondant à vos critères." and
// the dialog stays; one is chosen at once; several go through the result list. "Dernière
// rech." shows the last result again. Kept for the run.
class TRechAvSinistreDlg : public QDialog
{
    Q_OBJECT

public:
    enum class Box { ProductFamily, Policy, ClaimNumber, CompanyClaim, From, To };

    explicit TRechAvSinistreDlg(store::Database &db, QWidget *parent = nullptr);
    QLineEdit *box(Box which) const;
    QPushButton *lastSearchButton() const { return m_last; }

    // Puts the simple search's text in the box of its field ("N° sinistre", "N° police").
    void prefill(const QString &searchField, const QString &text);
    // Shows the dialog; the serial of the claim chosen, 0 when none.
    int choose();

    void accept() override;

private:
    bool pick(const std::vector<FoundClaim> &found);
    void showLast();

    store::Database &m_db;
    QList<QLineEdit *> m_boxes;
    QPushButton *m_last = nullptr;
    std::vector<FoundClaim> m_lastFound;
    int m_chosen = 0;
};

}  // namespace claims::ui
