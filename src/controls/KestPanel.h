#pragma once

#include <QFrame>
#include <QString>

namespace controls {

// The screens' panel: filled with its own colour (the palette's Window colour, which the
// colour scheme sets to PANELS) whatever the style, framed by an outer and an inner bevel,
// with an optional caption centred vertically. The layout inside starts within the
// bevels.
class TKestPanel : public QFrame
{
    Q_OBJECT

public:
    enum class Bevel { None, Lowered, Raised };

    explicit TKestPanel(QWidget *parent = nullptr);
    explicit TKestPanel(const QString &caption, QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    Bevel bevelOuter() const { return m_outer; }
    Bevel bevelInner() const { return m_inner; }
    int bevelWidth() const { return m_bevelWidth; }
    void setBevelOuter(Bevel bevel);
    void setBevelInner(Bevel bevel);
    void setBevelWidth(int width);

    // Horizontal place of the caption (left, centre, right); always centred vertically.
    Qt::Alignment captionAlignment() const { return m_alignment; }
    void setCaptionAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateMargins();
    int bevelsWidth() const;

    QString m_caption;
    Bevel m_outer = Bevel::Raised;
    Bevel m_inner = Bevel::None;
    int m_bevelWidth = 1;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};

}  // namespace controls
