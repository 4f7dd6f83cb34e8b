#pragma once

#include "vizezod/PaletteCodes.h"

#include <QWidget>

class QComboBox;
class QListWidget;
class QMimeData;

namespace store {
class Database;
}

namespace vizezod {

class TFrmShapeInfo;

// The palette (TFormSignets, "Vizezod"): a small tool window that stays on top of the word
// processor, with the groups of def_signets (ComboBoxTablename) and the codes of the group
// chosen (ListBoxCode). Hovering a code shows the info balloon beside the palette;
// a double click puts the code on the clipboard, as its keyword text and as a bookmark
// in rich text, ready to be pasted into the template being written.
class TFormSignets : public QWidget
{
    Q_OBJECT

public:
    explicit TFormSignets(store::Database &db, QWidget *parent = nullptr);
    ~TFormSignets() override;

    QComboBox *groupBox() const { return m_groups; }
    QListWidget *codeList() const { return m_codes; }
    TFrmShapeInfo *balloon() const { return m_balloon; }
    const QList<PaletteCode> &codes() const { return m_listed; }

    // Reads the groups and lists the first one. A failure is shown as an error.
    void load();
    void listGroup(const QString &group);
    // The balloon for the code of that line (hidden for -1).
    void showBalloon(int row);
    // The double click: the code of that line on the clipboard.
    void copyCode(int row);
    // What copyCode puts on the clipboard.
    static QMimeData *clipboardData(const PaletteCode &code);

    // Against the right edge of the screen, its bottom 30 pixels above the screen's bottom.
    void placeOnScreen();
    // Shown, raised and activated (a second start of the palette asks for it).
    void bringToFront();

Q_SIGNALS:
    // The user closed the palette: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    store::Database &m_db;
    QComboBox *m_groups = nullptr;
    QListWidget *m_codes = nullptr;
    TFrmShapeInfo *m_balloon = nullptr;
    QList<PaletteCode> m_listed;
    int m_hovered = -1;
};

}  // namespace vizezod
