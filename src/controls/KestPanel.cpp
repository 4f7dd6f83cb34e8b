/*
 * Paints the screens' panel itself: a fill of the Window colour, up to two nested bevels drawn
 * inward from the widget's edge, and a caption. Each bevel setter stores its value, recomputes the
 * contents margins and repaints, so a child layout and the paint code agree on where the bevels
 * end.
 */
#include "controls/KestPanel.h"

#include <QPainter>

namespace controls {

namespace {

// One bevel of `width` pixels inside `rect`: light above and left when raised, dark there
// when lowered.
void drawBevel(QPainter &painter, QRect rect, TKestPanel::Bevel bevel, int width, const QPalette &palette)
{
    if (bevel == TKestPanel::Bevel::None)
        return;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor topLeft = bevel == TKestPanel::Bevel::Raised ? light : dark;
    const QColor bottomRight = bevel == TKestPanel::Bevel::Raised ? dark : light;
    // Each pass draws one ring of the four edges, then shrinks the rectangle by a pixel on every
    // side, so a width of 2 gives two nested rings.
    for (int i = 0; i < width; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        rect.adjust(1, 1, -1, -1);
    }
}

}  // namespace

TKestPanel::TKestPanel(QWidget *parent) : QFrame(parent)
{
    // The colour walk treats it as a panel: PANELS as its Window colour.
    setProperty("ardaneRole", QStringLiteral("panel"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    updateMargins();
}

TKestPanel::TKestPanel(const QString &caption, QWidget *parent) : TKestPanel(parent)
{
    m_caption = caption;
}

void TKestPanel::setCaption(const QString &caption)
{
    m_caption = caption;
    // The size hint depends on the caption, so the layout is told to ask for it again.
    updateGeometry();
    update();
}

void TKestPanel::setBevelOuter(Bevel bevel)
{
    m_outer = bevel;
    updateMargins();
    update();
}

void TKestPanel::setBevelInner(Bevel bevel)
{
    m_inner = bevel;
    updateMargins();
    update();
}

void TKestPanel::setBevelWidth(int width)
{
    m_bevelWidth = std::max(0, width);
    updateMargins();
    update();
}

void TKestPanel::setCaptionAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped because the paint code always adds AlignVCenter itself.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

int TKestPanel::bevelsWidth() const
{
    // A bevel set to None takes no room: with the defaults (raised outer, no inner, width 1) this
    // is 1, and both bevels at width 2 give 4.
    return (m_outer == Bevel::None ? 0 : m_bevelWidth) + (m_inner == Bevel::None ? 0 : m_bevelWidth);
}

void TKestPanel::updateMargins()
{
    const int w = bevelsWidth();
    setContentsMargins(w, w, w, w);
}

QSize TKestPanel::sizeHint() const
{
    const QSize base = QFrame::sizeHint();
    if (m_caption.isEmpty())
        return base;
    const QFontMetrics metrics = fontMetrics();
    const int margin = 2 * bevelsWidth() + 8;
    // Room for the caption with the bevels on both sides and 4 pixels more on each: a 100-pixel
    // caption inside one 1-pixel bevel asks for at least 110 pixels.
    return base.expandedTo(QSize(metrics.horizontalAdvance(m_caption) + margin, metrics.height() + margin));
}

void TKestPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Filled by hand: some styles would otherwise draw their own panel over the colour.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QRect r = rect().adjusted(0, 0, -1, -1);
    drawBevel(painter, r, m_outer, m_bevelWidth, palette());
    // The inner bevel starts inside the outer one only when there is an outer one; otherwise it
    // takes the outer's place at the edge.
    if (m_outer != Bevel::None)
        r.adjust(m_bevelWidth, m_bevelWidth, -m_bevelWidth, -m_bevelWidth);
    drawBevel(painter, r, m_inner, m_bevelWidth, palette());
    if (!m_caption.isEmpty()) {
        const int inset = bevelsWidth() + 2;
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(rect().adjusted(inset, 0, -inset, 0), int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
                         m_caption);
    }
}

}  // namespace controls
