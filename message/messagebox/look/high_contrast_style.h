#pragma once

#include <QProxyStyle>

// The toolkit's style with every push button framed in the text colour, and
// the frame of the focused one three times as thick: in high contrast the
// toolkit's own outline, a shade of the background, all but disappears.
//
// Can go when Qt's Fusion frames buttons in the text colour in high contrast on
// every supported Qt (6.11 does when its theme reports high contrast; 6.4 and
// 6.8 do not).
class HighContrastStyle : public QProxyStyle
{
  public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};
