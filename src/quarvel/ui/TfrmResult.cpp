/*
 * Dialog that shows the result of a definition held by reference, so widths, titles, decimals and
 * font changed here are written straight into the caller's definition and recorded in m_changed.
 * openQuery builds the statement and runs it on a QueryRunner while a local event loop waits for
 * its finished signal. It then wraps the runner in a ResultModel shown in the grid. Preview and
 * export rebuild the statement and read rows through a new read-only connection rather than
 * through the model. m_applying stops programmatic width and font changes from being recorded as
 * user edits.
 */
#include "quarvel/ui/TfrmResult.h"

#include "quarvel/QueryBuilder.h"
#include "quarvel/QueryRunner.h"
#include "quarvel/ResultExport.h"
#include "quarvel/ResultModel.h"
#include "quarvel/ResultReport.h"
#include "quarvel/ResultRows.h"
#include "quarvel/ui/TfrmInput.h"
#include "quarvel/ui/TfrmReport.h"
#include "store/ReadOnlyConnection.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace quarvel {

TfrmResult::TfrmResult(const Workplace &place, QueryDefinition &definition, QWidget *parent)
    : QDialog(parent), m_place(place), m_definition(definition)
{
    setObjectName(QStringLiteral("TfrmResult"));
    setWindowTitle(QStringLiteral("Résultat"));
    // Yes means portrait and No landscape. Cancel returns false, and preview stops without doing
    // anything.
    askOrientation = [](QWidget *p, bool *landscape) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Aperçu"),
                        QStringLiteral("Mode Portrait (oui), Mode Paysage (non) ?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, p);
        box.setObjectName(QStringLiteral("orientationBox"));
        const int answer = box.exec();
        *landscape = answer == QMessageBox::No;
        return answer != QMessageBox::Cancel;
    };
    showReport = [](ResultReport &report, QWidget *p) { TfrmReport::preview(report, p); };
    askExportFile = [](QWidget *p) {
        return QFileDialog::getSaveFileName(p, QStringLiteral("Exporter le résultat"), QString(),
                                            QStringLiteral("Classeur Excel (*.xlsx);;Texte CSV (*.csv)"));
    };

    m_name = new QLabel(definition.name, this);
    m_name->setObjectName(QStringLiteral("lbNameSQL"));
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridResult"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    // Clicking a header asks for a new title, prefilled with the current caption. Cancelling or
    // entering only blanks keeps the old title, and nothing is asked before a model exists.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (!m_model)
            return;
        bool ok = false;
        const QString typed = QInputDialog::getText(this, QStringLiteral("Titre"), QStringLiteral("Nouveau titre"),
                                                    QLineEdit::Normal, m_model->columns()[std::size_t(column)].caption, &ok);
        if (ok && !typed.trimmed().isEmpty())
            renameColumn(column, typed);
    });
    // Widths set by the user are kept in the definition.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // Resizes done by applyWidths are skipped through m_applying. Grid columns beyond the
        // definition's columns are ignored.
        if (m_applying || column < 0 || column >= int(m_definition.columns.size()))
            return;
        m_definition.columns[std::size_t(column)].width = size;
        m_changed = true;
    });

    m_decimals = new QSpinBox(this);
    m_decimals->setObjectName(QStringLiteral("SpinEditDecimal"));
    m_decimals->setRange(1, QueryDefinition::MaxDecimals);
    // A stored value outside the range is clamped, so 0 is shown as 1. The handler is connected
    // after this call, so the initial value is not recorded as a change.
    m_decimals->setValue(qBound(1, definition.decimals, QueryDefinition::MaxDecimals));
    connect(m_decimals, &QSpinBox::valueChanged, this, [this](int value) {
        m_definition.decimals = value;
        m_changed = true;
        if (m_model)
            m_model->setDecimals(value);
    });
    m_font = new QFontComboBox(this);
    m_font->setObjectName(QStringLiteral("FontComboBox"));
    m_size = new QSpinBox(this);
    m_size->setObjectName(QStringLiteral("SpinEdit"));
    m_size->setRange(4, 40);
    // The font handlers connected below also check this flag, and applyFont at the end of the
    // constructor applies the initial font once.
    m_applying = true;
    // An empty name or a non-positive size falls back to the defaults, the same rule applyFont
    // uses.
    m_font->setCurrentFont(QFont(definition.fontName.isEmpty() ? QueryDefinition::DefaultFontName : definition.fontName));
    m_size->setValue(definition.fontSize > 0 ? definition.fontSize : QueryDefinition::DefaultFontSize);
    m_applying = false;
    connect(m_font, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        if (m_applying)
            return;
        m_definition.fontName = font.family();
        m_changed = true;
        applyFont();
    });
    connect(m_size, &QSpinBox::valueChanged, this, [this](int size) {
        if (m_applying)
            return;
        m_definition.fontSize = size;
        m_changed = true;
        applyFont();
    });
    auto *defaults = new QPushButton(QStringLiteral("Défaut"), this);
    defaults->setObjectName(QStringLiteral("btDefault"));
    connect(defaults, &QPushButton::clicked, this, [this] {
        m_definition.fontName = QueryDefinition::DefaultFontName;
        m_definition.fontSize = QueryDefinition::DefaultFontSize;
        m_changed = true;
        // Both controls are set under m_applying so their handlers do not each reapply the font;
        // applyFont then runs once.
        m_applying = true;
        m_font->setCurrentFont(QFont(m_definition.fontName));
        m_size->setValue(m_definition.fontSize);
        m_applying = false;
        applyFont();
    });
    auto *previewButton = new QPushButton(QStringLiteral("Aperçu"), this);
    previewButton->setObjectName(QStringLiteral("btPreview"));
    connect(previewButton, &QPushButton::clicked, this, &TfrmResult::preview);
    auto *exportButton = new QPushButton(QStringLiteral("Exporter..."), this);
    exportButton->setObjectName(QStringLiteral("btExport"));
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString file = askExportFile(this);
        if (!file.isEmpty())
            exportTo(file);
    });
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    close->setObjectName(QStringLiteral("btClose"));
    // Fermer accepts, so the dialog's exec returns Accepted.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Décimal"), this));
    bar->addWidget(m_decimals);
    bar->addWidget(m_font);
    bar->addWidget(m_size);
    bar->addWidget(defaults);
    bar->addStretch();
    bar->addWidget(previewButton);
    bar->addWidget(exportButton);
    bar->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_name);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bar);
    applyFont();
    resize(900, 600);
}

TfrmResult::~TfrmResult()
{
    // The view is detached before the model is destroyed, and the model is destroyed before the
    // runner it was built over.
    m_grid->setModel(nullptr);
    m_model.reset();
    m_runner.reset();
}

void TfrmResult::applyFont()
{
    QFont font(m_definition.fontName.isEmpty() ? QueryDefinition::DefaultFontName : m_definition.fontName);
    font.setPointSize(m_definition.fontSize > 0 ? m_definition.fontSize : QueryDefinition::DefaultFontSize);
    m_grid->setFont(font);
    // Row height follows the font: a font 16 pixels high gives rows of 22.
    m_grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
}

void TfrmResult::applyWidths()
{
    m_applying = true;
    const QFontMetrics metrics(m_grid->font());
    for (int i = 0; i < m_model->columnCount() && i < int(m_definition.columns.size()); ++i) {
        int width = m_definition.columns[std::size_t(i)].width;
        // A column with no stored width gets max(64, caption width + 16): a 30-pixel caption gives
        // 64 and an 80-pixel caption gives 96.
        if (width <= 0)
            width = std::max(64, metrics.horizontalAdvance(m_model->columns()[std::size_t(i)].caption) + 16);
        m_grid->setColumnWidth(i, width);
        // The computed width is written back into the definition so it is saved with it; m_changed
        // is not set for this.
        m_definition.columns[std::size_t(i)].width = width;
    }
    m_applying = false;
}

bool TfrmResult::openQuery()
{
    m_error.clear();
    BuiltQuery query;
    try {
        query = buildQuery(m_definition);
    } catch (const DefinitionError &e) {
        m_error = e.text();
        return false;
    }
    // Any previous result is dropped before the query runs again; the runner is created once and
    // reused by later calls.
    m_grid->setModel(nullptr);
    m_model.reset();
    if (!m_runner)
        m_runner = std::make_unique<QueryRunner>(m_place);
    QEventLoop loop;
    QString failure;
    // finished carries an error text that is empty on success; the local loop blocks this call
    // until the signal arrives.
    connect(m_runner.get(), &QueryRunner::finished, &loop, [&](const QString &error) {
        failure = error;
        loop.quit();
    });
    QProgressDialog progress(QStringLiteral("Exécution de la requête..."), QStringLiteral("Annuler"), 0, 0, this);
    progress.setObjectName(QStringLiteral("queryProgress"));
    progress.setWindowTitle(QStringLiteral("Quarvel"));
    // The progress dialog blocks this window only and appears only if the query takes more than
    // 400 ms; its Annuler button calls the runner's cancel.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    connect(&progress, &QProgressDialog::canceled, m_runner.get(), &QueryRunner::cancel);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_runner->start(query);
    loop.exec();
    QApplication::restoreOverrideCursor();
    progress.reset();
    // Disconnecting keeps a later finished signal from the reused runner from reaching this call's
    // loop and failure, which no longer exist once it returns.
    disconnect(m_runner.get(), &QueryRunner::finished, &loop, nullptr);
    if (!failure.isEmpty()) {
        m_error = failure;
        return false;
    }
    m_model = std::make_unique<ResultModel>(*m_runner, m_definition.decimals);
    m_grid->setModel(m_model.get());
    // The first fetch with an invalid parent index loads the first rows. An error reported by the
    // model makes openQuery fail even though the query ran.
    m_model->fetchMore({});
    if (!m_model->error().isEmpty()) {
        m_error = m_model->error();
        return false;
    }
    // Widths are applied only after the model exists, because default widths depend on its
    // captions.
    applyWidths();
    m_name->setText(m_definition.name);
    return true;
}

void TfrmResult::renameColumn(int column, const QString &typed)
{
    if (column < 0 || column >= int(m_definition.columns.size()))
        return;
    // The text is cut to MaxTitleLength before normalizedTitle is applied.
    const QString title = normalizedTitle(typed.left(MaxTitleLength));
    m_definition.columns[std::size_t(column)].title = title;
    if (m_model)
        m_model->setCaption(column, title);
    // This flag makes the next preview run the query again.
    m_titlesChanged = true;
    m_changed = true;
}

void TfrmResult::preview()
{
    bool landscape = false;
    if (!askOrientation(this, &landscape))
        return;
    if (m_titlesChanged) {
        // The statement names its columns by their titles: run it again.
        if (!openQuery()) {
            QMessageBox::critical(this, QStringLiteral("Quarvel"), m_error);
            return;
        }
        m_titlesChanged = false;
    }
    try {
        BuiltQuery query = buildQuery(m_definition);
        // Each preview opens its own connection; any std::exception from building, connecting or
        // reading is shown in an error box.
        store::ReadOnlyConnection connection(m_place.dataRoot, m_place.settings);
        ResultRows rows(connection, std::move(query));
        ResultReport report(rows, m_definition, landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        showReport(report, this);
    } catch (const std::exception &e) {
        QMessageBox::critical(this, QStringLiteral("Quarvel"), QStringLiteral("Erreur : ") + failureText(e));
    }
}

bool TfrmResult::exportTo(const QString &path)
{
    QString target = path;
    // A name ending in .csv, in any case, is written as CSV; .xlsx is kept; any other name gets
    // .xlsx appended, so result.txt becomes result.txt.xlsx.
    const bool csv = target.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    if (!csv && !target.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        target += QStringLiteral(".xlsx");
    QString message;
    try {
        BuiltQuery query = buildQuery(m_definition);
        store::ReadOnlyConnection connection(m_place.dataRoot, m_place.settings);
        ResultRows rows(connection, std::move(query));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const ExportResult result = csv ? exportCsv(rows, target, m_definition.decimals)
                                        : exportXlsx(rows, target, m_definition.decimals);
        QApplication::restoreOverrideCursor();
        if (result.ok)
            return true;
        message = result.message;
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        message = QStringLiteral("Erreur : ") + failureText(e);
    }
    // Both export failures and thrown errors end in this box, and the function returns false.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Quarvel"), message, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("exportErrorBox"));
    box.exec();
    return false;
}

}  // namespace quarvel
