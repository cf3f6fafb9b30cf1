/*
 * An event filter on the button consumes the press and the release of three keys before the button
 * handles them; everything else goes on to it.
 */
#include "window/keys_that_never_press.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QObject>

namespace {

class SwallowKeys : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Return:
            // The keypad's key, which Qt tells apart from Return.
            case Qt::Key_Enter:
            case Qt::Key_Escape:
                return true;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void keepReturnEnterAndEscapeFromPressing(QAbstractButton &button)
{
    // The button owns the filter and deletes it.
    button.installEventFilter(new SwallowKeys(&button));
}
