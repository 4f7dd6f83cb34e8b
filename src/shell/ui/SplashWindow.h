#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace shell {

// The borderless window shown while the tables open and close: the program's name, a
// main text ("Chargement de l'application en cours") followed by dots that blink every
// half second, and two progress labels, the data module and the table.
class SplashWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SplashWindow(QWidget *parent = nullptr);

    void setMainText(const QString &text);
    void setProgress(const QString &moduleLabel, const QString &tableLabel);

    QLabel *mainLabel() const { return m_main; }
    QLabel *dotsLabel() const { return m_dots; }
    QLabel *moduleLabel() const { return m_module; }
    QLabel *tableLabel() const { return m_table; }
    QTimer *dotsTimer() const { return m_timer; }

public Q_SLOTS:
    // One more dot; past three, none.
    void advanceDots();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title = nullptr;
    QLabel *m_main = nullptr;
    QLabel *m_dots = nullptr;
    QLabel *m_module = nullptr;
    QLabel *m_table = nullptr;
    QTimer *m_timer = nullptr;
};

}  // namespace shell
