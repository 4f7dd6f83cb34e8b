/*
 * Provides the letter screens: a dialog that creates a letter from a template or as a blank one, a
 * dialog that shows a letter's record, saves its code and situation and reopens its file, and a
 * dialog that opens, copies, creates and deletes templates. Each of them opens files through
 * handOver, which a caller can replace with setHandOver. newLetter runs the creation dialog, hands
 * over the created file, then shows that letter's record dialog. Errors of the letter and store
 * layers are caught in the handlers and shown in an error box, and the dialog stays open.
 */
#include "letters/ui/LetterScreens.h"

#include "controls/DataControl.h"
#include "controls/DbGrids.h"
#include "controls/NeoDlg.h"
#include "firm/Session.h"
#include "letters/DocumentOperations.h"
#include "letters/LetterError.h"
#include "letters/Letters.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace letters::ui {

namespace {

// A function-local static, so the hook exists whenever it is first used; it stays empty until
// setHandOver stores a callable, and while empty handOver uses the desktop.
std::function<void(const QString &)> &handOverOverride()
{
    static std::function<void(const QString &)> f;
    return f;
}

// Keeps the selected item across the refill by comparing item texts: if "relance.docx" was current
// and is still in the folder, it is selected again; if it was deleted, nothing is selected.
void fillTemplateList(QListWidget *list, const QString &dataRoot)
{
    // Old .doc templates are turned into .docx once, the first time they are listed.
    const QString folder = templatesFolder(dataRoot);
    bool hasOld = false;
    for (const QString &f : templateFiles(dataRoot))
        hasOld = hasOld || QFileInfo(f).suffix().compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0;
    // Conversion is only tried when sofficeProgram finds a program; without one, .doc files are
    // listed as they are.
    if (hasOld && !sofficeProgram().isEmpty())
        convertOldTemplates(folder);
    // Read before clear(), because clear() deletes the items and the current item with them.
    const QString current = list->currentItem() ? list->currentItem()->text() : QString();
    list->clear();
    QFileIconProvider icons;
    // templateFiles is called again so the list shows the folder as it stands after any
    // conversion.
    for (const QString &f : templateFiles(dataRoot)) {
        auto *item = new QListWidgetItem(icons.icon(QFileInfo(QDir(folder).filePath(f))), f, list);
        if (f == current)
            list->setCurrentItem(item);
    }
}

}  // namespace

void setHandOver(std::function<void(const QString &path)> handOver)
{
    handOverOverride() = std::move(handOver);
}

// A stored override takes the whole hand-over: neither the desktop nor the extra program is used.
void handOver(const QString &path)
{
    if (handOverOverride()) {
        handOverOverride()(path);
        return;
    }
    // On failure the user is told the file's name and folder, and the extra program below is not
    // started.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        controls::showErrorBox(QStringLiteral("Aucun programme du bureau n'a pu ouvrir « %1 ». Le document est enregistré "
                                              "dans %2.")
                                   .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(QFileInfo(path).path())));
        return;
    }
    // Started detached and without arguments, only when an executable with this name sits in the
    // application's folder.
    const QString palette = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vizezod"));
    if (QFileInfo(palette).isExecutable())
        QProcess::startDetached(palette, {});
}

// ---------------------------------------------------------------------------------------

TNouvCourrierDlg::TNouvCourrierDlg(store::Database &db, const MergeSubject &subject, QWidget *parent)
    : QDialog(parent), m_db(db), m_subject(subject)
{
    setObjectName(QStringLiteral("NouvCourrierDlg"));
    setWindowTitle(QStringLiteral("Nouveau courrier"));
    m_client = subject.client;
    // A client number of zero or less means the subject gave none, so it is looked up from the
    // subject's merge sources.
    if (m_client <= 0)
        m_client = MergeSources::forSubject(db, subject).clientNumber();

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("EditNomNouvCourrier"));
    m_name->setMaxLength(120);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("FileListBoxCourriers"));
    m_copy = new QRadioButton(QStringLiteral("Se baser sur un modèle"), this);
    m_copy->setObjectName(QStringLiteral("RadioButtonCopierCourrier"));
    m_blank = new QRadioButton(QStringLiteral("Créer un courrier vierge"), this);
    m_blank->setObjectName(QStringLiteral("RadioButtonVierge"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonAnnuler"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Nom du nouveau courrier"), this));
    layout->addWidget(m_name);
    layout->addWidget(new QLabel(QStringLiteral("Maquettes existantes"), this));
    layout->addWidget(m_list, 1);
    layout->addWidget(m_copy);
    layout->addWidget(m_blank);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    resize(420, 420);

    connect(m_name, &QLineEdit::textChanged, this, &TNouvCourrierDlg::updateButtons);
    // editingFinished runs the duplicate-name check when the user leaves or confirms the name
    // field.
    connect(m_name, &QLineEdit::editingFinished, this, &TNouvCourrierDlg::nameLeft);
    connect(m_list, &QListWidget::itemClicked, this, &TNouvCourrierDlg::templateClicked);
    connect(m_list, &QListWidget::currentRowChanged, this, &TNouvCourrierDlg::updateButtons);
    connect(m_ok, &QPushButton::clicked, this, &TNouvCourrierDlg::accepted);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TNouvCourrierDlg::client() const { return m_client; }

// Runs on every show, so a reused dialog starts with an empty name, the blank choice and a fresh
// template list.
void TNouvCourrierDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_name->clear();
    m_blank->setChecked(true);
    readTemplates();
    m_name->setFocus();
    updateButtons();
}

void TNouvCourrierDlg::readTemplates()
{
    fillTemplateList(m_list, m_db.dataRoot());
}

// A name of only spaces counts as empty and disables OK and both choices; basing the letter on a
// template also needs a selected list item.
void TNouvCourrierDlg::updateButtons()
{
    const bool named = !m_name->text().trimmed().isEmpty();
    m_ok->setEnabled(named);
    m_blank->setEnabled(named);
    m_copy->setEnabled(named && m_list->currentItem());
    // Keeps a checked but disabled "copy" choice from staying in force once the name is cleared or
    // the selection is gone.
    if (!m_copy->isEnabled() && m_copy->isChecked())
        m_blank->setChecked(true);
}

void TNouvCourrierDlg::templateClicked()
{
    if (!m_list->currentItem())
        return;
    // The name is the file name without its last suffix: "relance.client.docx" gives
    // "relance.client".
    m_name->setText(QFileInfo(m_list->currentItem()->text()).completeBaseName());
    updateButtons();
    m_copy->setChecked(true);
}

void TNouvCourrierDlg::nameLeft()
{
    // The guard stops a second check while the error box is up; the box takes the focus, and the
    // field can emit editingFinished again.
    if (m_checkingName || m_name->text().trimmed().isEmpty())
        return;
    const QString templateFile = m_copy->isChecked() && m_list->currentItem() ? m_list->currentItem()->text() : QString();
    // The check gets the same client, current time, name and template that creation would get.
    if (letterExists(m_db.dataRoot(), client(), QDateTime::currentDateTime(), m_name->text(), templateFile)) {
        m_checkingName = true;
        controls::showErrorBox(QStringLiteral("Ce nom de fichier existe déjà, choisissez-en un nouveau"));
        m_name->setFocus();
        m_checkingName = false;
    }
}

void TNouvCourrierDlg::accepted()
{
    // The template is used only when "copy" is checked and an item is selected; otherwise the
    // empty name makes a blank letter.
    const QString templateFile = m_copy->isChecked() && m_list->currentItem() ? m_list->currentItem()->text() : QString();
    try {
        const CreatedLetter created = createLetter(m_db, {m_name->text(), templateFile, m_subject}, QDateTime::currentDateTime());
        // The serial and path are stored only on success; newLetter reads them after exec()
        // returns Accepted.
        m_serial = created.serial;
        m_path = created.path;
    } catch (const LetterError &e) {
        controls::showErrorBox(e.message());
        return;
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------

TCourrierDlg::TCourrierDlg(store::Database &db, qint64 serial, QWidget *parent)
    : QDialog(parent), m_db(db), m_serial(serial)
{
    setObjectName(QStringLiteral("CourrierDlg"));
    setWindowTitle(QStringLiteral("Courrier"));
    // readLetter may throw LetterError, which the constructor does not catch; newLetter and
    // openLetter build this dialog inside their try blocks.
    const LetterRow row = readLetter(db, serial);
    auto readOnly = [this](const QString &name, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(name);
        e->setReadOnly(true);
        return e;
    };
    m_code = new QLineEdit(row.code, this);
    m_code->setObjectName(QStringLiteral("EditCode"));
    m_code->setMaxLength(20);
    m_sit = new QLineEdit(row.sit, this);
    m_sit->setObjectName(QStringLiteral("EditSit"));
    m_sit->setMaxLength(30);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("N°"), readOnly(QStringLiteral("EditNum"), QString::number(row.number)));
    form->addRow(QStringLiteral("Date"), readOnly(QStringLiteral("EditDate"), row.date.toString(QStringLiteral("dd/MM/yyyy"))));
    form->addRow(QStringLiteral("Doc original"), readOnly(QStringLiteral("EditDocOrig"), row.docOrig));
    form->addRow(QStringLiteral("Doc final"), readOnly(QStringLiteral("EditDocFin"), row.docFin));
    form->addRow(QStringLiteral("Code"), m_code);
    form->addRow(QStringLiteral("Situation"), m_sit);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    // Only users allowed to write clients can save; Editer stays available to everyone.
    m_ok->setEnabled(firm::session().currentUser.canWriteClients());
    m_edit = new QPushButton(QStringLiteral("Editer"), this);
    m_edit->setObjectName(QStringLiteral("ButtonEditer"));
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("ButtonAnnuler"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_edit);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(460);
    adjustSize();

    connect(m_ok, &QPushButton::clicked, this, &TCourrierDlg::save);
    connect(m_edit, &QPushButton::clicked, this, &TCourrierDlg::edit);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// On an error the dialog stays open with the user's entries, and nothing is accepted.
void TCourrierDlg::save()
{
    try {
        updateLetter(m_db, m_serial, m_code->text(), m_sit->text());
    } catch (const LetterError &e) {
        controls::showErrorBox(e.message());
        return;
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
        return;
    }
    accept();
}

void TCourrierDlg::edit()
{
    try {
        // Reopened as it stands: a letter is never merged again.
        const QString path = letterPath(m_db.dataRoot(), readLetter(m_db, m_serial));
        // Checked first, so a missing file gets its own message naming the full path instead of a
        // failed hand-over.
        if (!QFileInfo(path).isFile()) {
            controls::showErrorBox(QStringLiteral("Le fichier du courrier est introuvable : %1").arg(QDir::toNativeSeparators(path)));
            return;
        }
        handOver(path);
    } catch (const LetterError &e) {
        controls::showErrorBox(e.message());
    }
}

// ---------------------------------------------------------------------------------------

TModifModelesDlg::TModifModelesDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("ModifModelesDlg"));
    setWindowTitle(QStringLiteral("Gestion des Maquettes"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("FileListBoxModeles"));
    // The filter lets the Delete key on the list remove the selected template.
    m_list->installEventFilter(this);
    m_modify = new QRadioButton(QStringLiteral("Modifier une maquette existante"), this);
    m_modify->setObjectName(QStringLiteral("RadioButtonMod"));
    m_modify->setChecked(true);
    m_new = new QRadioButton(QStringLiteral("Se baser sur une maquette existante"), this);
    m_new->setObjectName(QStringLiteral("RadioButtonNew"));
    m_blank = new QRadioButton(QStringLiteral("Créer une maquette vierge"), this);
    m_blank->setObjectName(QStringLiteral("RadioButtonVierge"));
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    m_ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("ButtonAnnuler"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_modify);
    layout->addWidget(m_new);
    layout->addWidget(m_blank);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(420, 400);
    readTemplates();

    connect(m_ok, &QPushButton::clicked, this, &TModifModelesDlg::accepted);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TModifModelesDlg::readTemplates()
{
    fillTemplateList(m_list, m_db.dataRoot());
}

QString TModifModelesDlg::selected() const
{
    return m_list->currentItem() ? m_list->currentItem()->text() : QString();
}

bool TModifModelesDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the key, so the list never sees it; any other event goes on to the
    // base filter.
    if (watched == m_list && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && !selected().isEmpty()) {
        deleteSelected();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TModifModelesDlg::deleteSelected()
{
    const QString name = selected();
    if (!controls::askYesNo(QStringLiteral("Supprimer la maquette \"%1\" ?").arg(name)))
        return;
    try {
        deleteTemplate(m_db.dataRoot(), name);
    } catch (const LetterError &e) {
        controls::showErrorBox(e.message());
    }
    // The list is reread even after a failed deletion, so it shows the folder as it stands.
    readTemplates();
}

void TModifModelesDlg::accepted()
{
    try {
        // "Modify" opens the selected file itself and closes the dialog; with nothing selected the
        // dialog stays open without a message.
        if (m_modify->isChecked()) {
            if (selected().isEmpty())
                return;
            handOver(templatePath(m_db.dataRoot(), selected()));
            accept();
            return;
        }
        // Basing a new template on an existing one needs a selection; a blank template does not.
        if (m_new->isChecked() && selected().isEmpty())
            return;
        QString name = QStringLiteral("Nouvelle_Maquette");
        // The proposed name is "Nouvelle_Maquette"; cancelling the query leaves the dialog open
        // and creates nothing.
        if (!controls::InputQuery(this, QStringLiteral("NouvelleMaquette"), QStringLiteral("Nouvelle maquette"),
                                  QStringLiteral("Nom de la nouvelle maquette"), name))
            return;
        // An empty base name makes createTemplate start from blank; the returned path is the file
        // that is then handed over.
        const QString path = createTemplate(m_db.dataRoot(), name, m_new->isChecked() ? selected() : QString());
        readTemplates();
        handOver(path);
        accept();
    } catch (const LetterError &e) {
        controls::showErrorBox(e.message());
    }
}

// ---------------------------------------------------------------------------------------

void newLetter(store::Database &db, const MergeSubject &subject, QWidget *parent)
{
    // The created file is handed over before its record dialog is shown, and the record dialog is
    // shown whether or not the hand-over succeeded.
    try {
        TNouvCourrierDlg dialog(db, subject, parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        handOver(dialog.createdPath());
        TCourrierDlg letter(db, dialog.createdSerial(), parent);
        letter.exec();
    } catch (const LetterError &e) {
        controls::showErrorBox(e.message());
    }
}

// Only LetterError is caught here, which covers a failed readLetter in the dialog's constructor.
void openLetter(store::Database &db, qint64 serial, QWidget *parent)
{
    try {
        TCourrierDlg dialog(db, serial, parent);
        dialog.exec();
    } catch (const LetterError &e) {
        controls::showErrorBox(e.message());
    }
}

void manageTemplates(store::Database &db, QWidget *parent)
{
    // No try block: the dialog's handlers catch LetterError themselves.
    TModifModelesDlg dialog(db, parent);
    dialog.exec();
}

}  // namespace letters::ui
