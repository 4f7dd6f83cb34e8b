/*
 * Builds and runs the palette window. The group combo box drives listGroup, which refills m_listed
 * and the list from paletteCodes; list rows index into m_listed for the balloon and the clipboard.
 * Mouse moves over the list's viewport, caught by eventFilter, go through showBalloon, which
 * positions the separate balloon window with TFrmShapeInfo::placement. Pressing, leaving, hiding
 * and closing all hide the balloon. A double click hands its row to copyCode. load must be called
 * after construction to fill the combo box and list the first group.
 */
#include "vizezod/PaletteWindow.h"

#include "store/StoreError.h"
#include "vizezod/ShapeInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace vizezod {

// Qt::Tool with WindowStaysOnTopHint keeps the palette a small window above other windows.
TFormSignets::TFormSignets(store::Database &db, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_db(db)
{
    setObjectName(QStringLiteral("FormSignets"));
    setWindowTitle(QStringLiteral("Vizezod"));
    resize(200, 360);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_groups = new QComboBox(this);
    m_groups->setObjectName(QStringLiteral("ComboBoxTablename"));
    m_groups->setEditable(false);
    layout->addWidget(m_groups);
    m_codes = new QListWidget(this);
    m_codes->setObjectName(QStringLiteral("ListBoxCode"));
    m_codes->setMouseTracking(true);
    m_codes->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list's mouse events arrive on its viewport, so the filter is installed there rather than
    // on the list.
    m_codes->viewport()->installEventFilter(this);
    layout->addWidget(m_codes, 1);

    // The balloon is a window of its own, kept while the palette lives.
    m_balloon = new TFrmShapeInfo;
    m_balloon->hide();

    connect(m_groups, &QComboBox::textActivated, this, &TFormSignets::listGroup);
    // Pressing an item hides the balloon and forgets the hovered row, so the next mouse move over
    // that same row shows it again.
    connect(m_codes, &QListWidget::itemPressed, this, [this] {
        m_balloon->hide();
        m_hovered = -1;
    });
    connect(m_codes, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { copyCode(m_codes->row(item)); });
}

TFormSignets::~TFormSignets()
{
    // The balloon was made without a parent, so nothing else deletes it.
    delete m_balloon;
}

void TFormSignets::load()
{
    QStringList groups;
    try {
        groups = paletteGroups(m_db);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, windowTitle(), e.text());
        // On failure only the computed group is listed, so groups is never empty and
        // groups.first() below is valid.
        groups = QStringList{computedGroup()};
    }
    m_groups->clear();
    m_groups->addItems(groups);
    m_groups->setCurrentIndex(0);
    listGroup(groups.first());
}

void TFormSignets::listGroup(const QString &group)
{
    m_balloon->hide();
    m_hovered = -1;
    m_codes->clear();
    try {
        // A failing read leaves an empty list rather than the previous group's codes, keeping
        // m_listed and the list rows in step.
        m_listed = paletteCodes(m_db, group);
    } catch (const store::StoreError &e) {
        m_listed.clear();
        QMessageBox::critical(this, windowTitle(), e.text());
    }
    for (const PaletteCode &code : std::as_const(m_listed))
        m_codes->addItem(code.code);
    if (m_codes->count() > 0)
        m_codes->setCurrentRow(0);
}

void TFormSignets::showBalloon(int row)
{
    // Nothing is done when the row is unchanged and either nothing is hovered or the balloon
    // already shows; the same row with the balloon hidden, as after a hide event, shows it again.
    if (row == m_hovered && (row < 0 || m_balloon->isVisible()))
        return;
    m_hovered = row;
    m_balloon->hide();
    if (row < 0 || row >= m_listed.size())
        return;
    m_balloon->setCode(m_listed.at(row));
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without any screen, a 1024×768 area at the origin is assumed.
    const QRect available = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // setCode has already fixed the balloon's size, which placement needs.
    m_balloon->move(TFrmShapeInfo::placement(frameGeometry(), m_balloon->size(), available));
    m_balloon->show();
}

QMimeData *TFormSignets::clipboardData(const PaletteCode &code)
{
    auto *data = new QMimeData;
    data->setText(keywordText(code));
    // RTF under the names the word processors of the desktop look for.
    const QByteArray rtf = bookmarkRtf(code);
    data->setData(QStringLiteral("text/rtf"), rtf);
    data->setData(QStringLiteral("text/richtext"), rtf);
    data->setData(QStringLiteral("application/rtf"), rtf);
    return data;
}

void TFormSignets::copyCode(int row)
{
    if (row < 0 || row >= m_listed.size())
        return;
    m_balloon->hide();
    // The clipboard takes ownership of the QMimeData that clipboardData creates.
    QGuiApplication::clipboard()->setMimeData(clipboardData(m_listed.at(row)));
}

void TFormSignets::placeOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QRect frame = frameGeometry();
    const QPoint frameOffset = pos() - frame.topLeft();
    // area.right() + 1 is the screen's right edge. On a 1920×1080 screen at the origin, a 206×390
    // frame goes to x 1714 and y 1080 − 30 − 390 = 660; frameOffset turns that frame position into
    // the coordinates move() takes.
    move(QPoint(area.right() + 1 - frame.width(), area.bottom() + 1 - 30 - frame.height()) + frameOffset);
}

void TFormSignets::bringToFront()
{
    show();
    // Clearing only the minimized flag restores a minimized palette while keeping its other
    // states.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

bool TFormSignets::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_codes->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QModelIndex index = m_codes->indexAt(at);
            // A point between or below the items gives an invalid index and so -1, which hides the
            // balloon.
            showBalloon(index.isValid() ? index.row() : -1);
        } else if (event->type() == QEvent::Leave) {
            showBalloon(-1);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormSignets::leaveEvent(QEvent *event)
{
    showBalloon(-1);
    QWidget::leaveEvent(event);
}

void TFormSignets::closeEvent(QCloseEvent *event)
{
    m_balloon->hide();
    QWidget::closeEvent(event);
    Q_EMIT closed();
}

void TFormSignets::hideEvent(QHideEvent *event)
{
    // The balloon is a separate top-level window, so hiding the palette would otherwise leave it
    // shown.
    m_balloon->hide();
    QWidget::hideEvent(event);
}

}  // namespace vizezod
