#pragma once

#include <QWidget>

class QLabel;

namespace vizezod {

struct PaletteCode;

// The info balloon (TFrmShapeInfo): a rounded, slightly transparent window in the tooltip
// colours, always on top, with the lines "Champs", "Format", "Formule", "Fonction",
// "Type" and "Exemple" (label, ":", value) and the code's description below.
class TFrmShapeInfo : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmShapeInfo(QWidget *parent = nullptr);

    // Fills the lines; the width becomes the widest of the six values + 100.
    void setCode(const PaletteCode &code);
    // The value shown on the line of that caption ("Champs", …, "Exemple"), and the
    // description.
    QString valueOf(const QString &caption) const;
    QString description() const;

    // Where the balloon goes beside `palette`: its top at the palette's top and its right
    // edge against the palette's left edge; to the right of the palette when it would leave
    // the screen on the left; above the palette, on its left edge, when it would pass the
    // screen's bottom.
    static QPoint placement(const QRect &palette, const QSize &balloon, const QRect &screen);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QLabel *> m_values;
    QLabel *m_description = nullptr;
};

}  // namespace vizezod
