/*
 * Draws and drives the borderless splash window shown during start-up. The constructor builds
 * white labels in a vertical layout over a gradient painted by paintEvent, with the dots label
 * next to the main text. A half-second timer adds dots; showEvent starts it and centres the
 * window, and hideEvent stops it, so the dots only move while the window is visible.
 */
#include "shell/ui/SplashWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

SplashWindow::SplashWindow(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashWindow"));
    // The size is fixed, so the layout margins and the painted border never move.
    setFixedSize(460, 240);

    m_title = new QLabel(QStringLiteral("Ardane"), this);
    m_title->setObjectName(QStringLiteral("LabelTitre"));
    QFont titleFont = m_title->font();
    titleFont.setPointSize(28);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    m_main = new QLabel(QStringLiteral("Chargement de l'application en cours"), this);
    m_main->setObjectName(QStringLiteral("LabelChargement"));
    QFont mainFont = m_main->font();
    mainFont.setPointSize(11);
    mainFont.setBold(true);
    m_main->setFont(mainFont);
    m_dots = new QLabel(this);
    m_dots->setObjectName(QStringLiteral("LabelPoints"));
    m_dots->setFont(mainFont);
    // Room for the widest text is kept from the start, so the row does not shift each time a dot
    // is added or removed.
    m_dots->setMinimumWidth(m_dots->fontMetrics().horizontalAdvance(QStringLiteral("....")));

    m_module = new QLabel(this);
    m_module->setObjectName(QStringLiteral("LabelModule"));
    m_table = new QLabel(this);
    m_table->setObjectName(QStringLiteral("LabelTable"));

    // The labels have a transparent background, so the gradient painted by paintEvent shows
    // through them.
    for (QLabel *label : {m_title, m_main, m_dots, m_module, m_table})
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    auto *mainRow = new QHBoxLayout;
    mainRow->setSpacing(0);
    mainRow->addWidget(m_main);
    mainRow->addWidget(m_dots);
    mainRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->addWidget(m_title);
    layout->addStretch();
    layout->addLayout(mainRow);
    layout->addSpacing(8);
    layout->addWidget(m_module);
    layout->addWidget(m_table);

    // The timer is not started here; showEvent starts it.
    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &SplashWindow::advanceDots);
}

void SplashWindow::setMainText(const QString &text) { m_main->setText(text); }

void SplashWindow::setProgress(const QString &moduleLabel, const QString &tableLabel)
{
    m_module->setText(moduleLabel);
    m_table->setText(tableLabel);
}

void SplashWindow::advanceDots()
{
    // The dots run "", ".", "..", "..." and then back to "", because the fourth dot makes the
    // string longer than three and it is cleared.
    QString dots = m_dots->text() + QLatin1Char('.');
    if (dots.size() > 3)
        dots.clear();
    m_dots->setText(dots);
}

void SplashWindow::showEvent(QShowEvent *event)
{
    // The window is centred on the available area of the primary screen; with no screen found it
    // stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_timer->start();
    QWidget::showEvent(event);
}

void SplashWindow::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

void SplashWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The gradient runs diagonally from the dark top-left colour to the lighter bottom-right one.
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0.0, QColor(0x1f, 0x3b, 0x63));
    gradient.setColorAt(1.0, QColor(0x3d, 0x6f, 0xa8));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor(255, 255, 255, 90));
    // The rect is shrunk by one pixel on the right and bottom so that the one-pixel translucent
    // border falls inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace shell
