/*
 * Lets the base style draw a control as usual, then paints a solid frame in the button text colour
 * over the edges of a push button's bevel.
 */
#include "look/high_contrast_style.h"

#include <QPainter>
#include <QStyleOption>

void HighContrastStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButtonBevel) {
        return;
    }
    const int thickness = (option->state & State_HasFocus) ? 3 : 1;
    const QRect area = option->rect;
    const QBrush ink = option->palette.brush(QPalette::ButtonText);
    painter->save();
    painter->fillRect(area.left(), area.top(), area.width(), thickness, ink);
    painter->fillRect(area.left(), area.bottom() - thickness + 1, area.width(), thickness, ink);
    painter->fillRect(area.left(), area.top(), thickness, area.height(), ink);
    // QRect's right() is left + width - 1: from 0, 80 wide and 3 thick, this strip covers 77 to
    // 79.
    painter->fillRect(area.right() - thickness + 1, area.top(), thickness, area.height(), ink);
    painter->restore();
}
