/*
 * An event filter owned by the window sets its minimum height from the layout, once at the start
 * and again on each resize or layout request.
 */
#include "window/minimum_height_follows_width.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace {

class MinimumHeightFollowsWidth : public QObject
{
  public:
    explicit MinimumHeightFollowsWidth(QWidget &window)
        : QObject(&window)
        , window(window)
    {
        window.installEventFilter(this);
        // Covers a window that was sized before the filter was there.
        update();
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
            update();
        }
        return false;
    }

  private:
    void update()
    {
        QLayout *layout = window.layout();
        if (layout == nullptr || !layout->hasHeightForWidth()) {
            return;
        }
        const int neededHeight = layout->totalHeightForWidth(window.width());
        // Setting the minimum can bring another resize or layout request, which leads back here;
        // an unchanged height ends that round.
        if (neededHeight != window.minimumHeight()) {
            window.setMinimumHeight(neededHeight);
        }
    }

    QWidget &window;
};

} // namespace

void keepMinimumHeightFollowingWidth(QWidget &window)
{
    new MinimumHeightFollowsWidth(window);
}
