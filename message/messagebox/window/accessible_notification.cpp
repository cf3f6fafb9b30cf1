#include "window/accessible_notification.h"

#include "window/window_manager_focus_decision.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Accessibility factories are plain functions, so the window they serve is
// kept here.
QPointer<QWidget> notificationWindow;

QAccessibleInterface *notificationInterfaceFor(const QString &, QObject *object)
{
    if (object != nullptr && object == notificationWindow) {
        return new QAccessibleWidget(notificationWindow, QAccessible::Notification);
    }
    return nullptr;
}

class AnnounceOnce : public QObject, public QAccessible::ActivationObserver
{
  public:
    explicit AnnounceOnce(QWidget &window)
        : QObject(&window)
        , window(window)
    {
        window.installEventFilter(this);
        QAccessible::installActivationObserver(this);
        if (QAccessible::isActive()) {
            accessibilityActiveChanged(true);
        }
    }

    ~AnnounceOnce() override { QAccessible::removeActivationObserver(this); }

    void accessibilityActiveChanged(bool active) override
    {
        bridgeReady = false;
        if (active) {
            // Observers hear of it before the bridge is connected to the
            // bus; what is sent before then is lost.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    bridgeReady = QAccessible::isActive();
                    startIfShown();
                },
                Qt::QueuedConnection);
        }
    }

  protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            startIfShown();
        } else if (event->type() == QEvent::WindowActivate && QAccessible::isActive()) {
            // The bridge reports the activation and screen readers speak it.
            // (Once accessibility is active the bridge is connected: both
            // happen in one step, never between two events.)
            announced = true;
        }
        return false;
    }

  private:
    void startIfShown()
    {
        if (!bridgeReady || !window.isVisible() || started) {
            return;
        }
        started = true;
        if (announced) {
            return;
        }
        if (window.isActiveWindow()) {
            // Activated before the bridge was there to tell anyone.
            announce();
            return;
        }
        QPointer<AnnounceOnce> self(this);
        whenWindowManagerHasDecidedFocus(window, [self](bool focused) {
            if (self && !focused && !self->announced) {
                self->announce();
            }
        });
    }

    void announce()
    {
        announced = true;
        QAccessibleEvent shown(&window, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

    QWidget &window;
    bool bridgeReady = false;
    bool started = false;
    bool announced = false;
};

} // namespace

void presentAsAccessibleNotification(QWidget &window)
{
    notificationWindow = &window;
    QAccessible::installFactory(notificationInterfaceFor);
    new AnnounceOnce(window);
}
