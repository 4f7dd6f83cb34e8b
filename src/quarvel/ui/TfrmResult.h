#pragma once

#include "quarvel/QueryDefinition.h"
#include "quarvel/Workplace.h"

#include <QDialog>
#include <functional>
#include <memory>

class QFontComboBox;
class QLabel;
class QSpinBox;
class QTableView;

namespace quarvel {

class QueryRunner;
class ResultModel;

// "Résultat": the rows of a definition in a read-only grid, read as the grid scrolls.
// The decimals, the font, the column widths and the titles the user sets here go back
// into the definition.
class TfrmResult : public QDialog
{
    Q_OBJECT

public:
    TfrmResult(const Workplace &place, QueryDefinition &definition, QWidget *parent = nullptr);
    ~TfrmResult() override;

    // Builds and runs the statement, with a progress window and "Annuler" while the engine
    // works; false with error() set when it fails or is cancelled.
    bool openQuery();
    QString error() const { return m_error; }
    bool titlesChanged() const { return m_titlesChanged; }
    bool definitionChanged() const { return m_changed; }

    QTableView *grid() const { return m_grid; }
    ResultModel *model() const { return m_model.get(); }

    // Renames a column as a click on its title does (cut to 25, normalised).
    void renameColumn(int column, const QString &typed);
    // "Aperçu": the printed result in the preview (asks the orientation).
    void preview();
    // The file of "Exporter..." and its format, asked unless replaced (tests).
    std::function<QString(QWidget *)> askExportFile;
    // Writes the result to a .csv or .xlsx file; false with a message shown otherwise.
    bool exportTo(const QString &path);

    // Asks the orientation (Yes portrait, No landscape); false when cancelled.
    std::function<bool(QWidget *, bool *landscape)> askOrientation;
    // Shows the report (the report engine's preview unless replaced).
    std::function<void(class ResultReport &, QWidget *)> showReport;

private:
    void applyFont();
    void applyWidths();

    Workplace m_place;
    QueryDefinition &m_definition;
    std::unique_ptr<QueryRunner> m_runner;
    std::unique_ptr<ResultModel> m_model;
    QLabel *m_name;
    QTableView *m_grid;
    QSpinBox *m_decimals;
    QFontComboBox *m_font;
    QSpinBox *m_size;
    QString m_error;
    bool m_titlesChanged = false;
    bool m_changed = false;
    bool m_applying = false;
};

}  // namespace quarvel
