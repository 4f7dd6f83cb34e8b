/*
 * Draws and fills the info balloon. The constructor builds one grid row per entry of kCaptions,
 * keeping the value labels in m_values in the same order, with a wrapped description below them.
 * setCode writes a code's six values in that order and sizes the window from the widest value.
 * valueOf finds a line by its caption, and placement computes where the palette puts the window.
 * paintEvent paints the rounded shape over a translucent background.
 */
#include "vizezod/ShapeInfo.h"

#include "vizezod/PaletteCodes.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace vizezod {

namespace {

// This order is the order of m_values and of the values array in setCode; valueOf relies on it to
// map a caption to its label.
const char *const kCaptions[] = {"Champs", "Format", "Formule", "Fonction", "Type", "Exemple"};

}  // namespace

// With WA_ShowWithoutActivating below, showing this frameless on-top window does not take the
// focus from the palette.
TFrmShapeInfo::TFrmShapeInfo(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmShapeInfo"));
    // The translucent background keeps the corners outside the rounded rectangle of paintEvent
    // see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // 200/255 of full opacity, about 78%.
    setWindowOpacity(200.0 / 255.0);
    QPalette colours = QToolTip::palette();
    // Labels draw with WindowText, so it takes the tooltip text colour to be readable on the
    // tooltip background painted in paintEvent.
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(6);
    int row = 0;
    for (const char *caption : kCaptions) {
        auto *label = new QLabel(QString::fromUtf8(caption), this);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        auto *value = new QLabel(this);
        // Object names such as "ValeurFormat" let each value label be found by name.
        value->setObjectName(QStringLiteral("Valeur") + QString::fromUtf8(caption));
        // Plain text, so a value or description containing markup is shown as typed.
        value->setTextFormat(Qt::PlainText);
        grid->addWidget(label, row, 0);
        grid->addWidget(new QLabel(QStringLiteral(":"), this), row, 1);
        grid->addWidget(value, row, 2);
        m_values << value;
        ++row;
    }
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("Description"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    // The description spans all three columns: caption, colon and value.
    grid->addWidget(m_description, row, 0, 1, 3);
    grid->setColumnStretch(2, 1);
}

void TFrmShapeInfo::setCode(const PaletteCode &code)
{
    const QString values[] = {code.champs, code.format, code.formule, code.fonction, code.type, code.example};
    int widest = 0;
    for (int i = 0; i < 6; ++i) {
        m_values[i]->setText(values[i]);
        // Measured in each value label's font; for example, a widest value of 180 pixels gives a
        // fixed width of 280 below.
        widest = qMax(widest, m_values[i]->fontMetrics().horizontalAdvance(values[i]));
    }
    m_description->setText(code.description);
    const int width = widest + 100;
    // heightForWidth returns -1 when the layout has no height-for-width item; sizeHint's height is
    // used in that case.
    setFixedWidth(width);
    // The description wraps inside that width; the height follows it.
    setFixedHeight(layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height());
}

QString TFrmShapeInfo::valueOf(const QString &caption) const
{
    // Captions are compared exactly, case included; an unknown caption gives empty text.
    for (int i = 0; i < 6; ++i)
        if (caption == QString::fromUtf8(kCaptions[i]))
            return m_values[i]->text();
    return {};
}

QString TFrmShapeInfo::description() const
{
    return m_description->text();
}

QPoint TFrmShapeInfo::placement(const QRect &palette, const QSize &balloon, const QRect &screen)
{
    // Example with a 250×150 balloon on a 1024×768 screen at the origin: a palette 200 wide at
    // left 100, top 700 first gives x −150, moved to 300. Then 700 + 150 > 768, so the balloon
    // goes to (100, 550), and the left-edge choice is replaced.
    QPoint at(palette.left() - balloon.width(), palette.top());
    if (at.x() < screen.left())
        at.setX(palette.right() + 1);
    if (at.y() + balloon.height() > screen.bottom() + 1)
        at = QPoint(palette.left(), palette.top() - balloon.height());
    return at;
}

void TFrmShapeInfo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath balloon;
    // The half-pixel inset keeps the one-pixel outline inside the widget so it is not clipped; the
    // corner radius is 10.
    balloon.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(balloon, palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawPath(balloon);
}

}  // namespace vizezod
