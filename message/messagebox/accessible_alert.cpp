/*
 * Gives one window the alert role through an accessibility factory and raises an alert event from
 * an event filter at each show. Both rest on the single alertWindow, so a second call moves the
 * role to the newer window.
 */
#include "accessible_alert.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Accessibility factories are plain functions, so the window they serve is
// kept here.
QPointer<QWidget> alertWindow;

QAccessibleInterface *alertInterfaceFor(const QString &, QObject *object)
{
    if (object != nullptr && object == alertWindow) {
        return new QAccessibleWidget(alertWindow, QAccessible::AlertMessage);
    }
    return nullptr;
}

class RaiseAlertOnShow : public QObject
{
  public:
    explicit RaiseAlertOnShow(QWidget &window)
        : QObject(&window)
    {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            QAccessibleEvent alert(watched, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
        // False lets the window still handle its own show event.
        return false;
    }
};

} // namespace

void presentAsAccessibleAlert(QWidget &window, const QString &message)
{
    // Set before the factory can be asked, since Qt caches an object's first interface.
    alertWindow = &window;
    QAccessible::installFactory(alertInterfaceFor);
    window.setAccessibleDescription(message);
    new RaiseAlertOnShow(window);
}
