#pragma once

#include <QProxyStyle>

// The toolkit's style with every push button framed in the text colour, and
// the frame of the focused one three times as thick: in high contrast the
// toolkit's own outline, a shade of the background, all but disappears.
class HighContrastStyle : public QProxyStyle
{
  public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};
