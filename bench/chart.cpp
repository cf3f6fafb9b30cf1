/*
 * Paints one PNG with a row of two panels for each desktop that has results, settled time on the
 * left and PSS on the right. drawChart picks the rows, sizes the image to them and checks the
 * targets once; drawPanel then fills one cell from the full result list, filtering by desktop and
 * state. A panel finds its largest value first, since the vertical scale must be fixed before a
 * bar, whisker or target line can be placed. Painting text needs a live QGuiApplication, so the
 * caller has to create one beforehand.
 */
#include "chart.h"

#include "report.h"
#include "support/desktops.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPanelWidth = 760;
constexpr int kPanelHeight = 330;

// The measure does two jobs: it picks the figure out of each result, and it is compared with a
// target's measure to find the targets that belong in this panel.
struct Panel {
    QString title;
    Measure value;
};

// A step of 1, 2 or 5 times a power of ten that cuts the range into four to
// eight parts, so that the axis reads 50, 100, 150 rather than 151, 302.
double roundStep(double top)
{
    // The range must be above zero, as log10 has no finite value there. For 166 the rough step is
    // 33.2 and the power 10, so 10 and 20 are too small and 50 is returned; for 330 the rough step
    // is 66, none of the three reaches it, and the step is 100.
    const double rough = top / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double multiple : {1.0, 2.0, 5.0}) {
        if (multiple * power >= rough) {
            return multiple * power;
        }
    }
    return 10 * power;
}

// One decimal below 100, none from there on: 87.26 reads 87.3 and 312.4 reads 312. The test is on
// the unrounded value, so 99.96 reads 100.0.
QString figure(double value)
{
    return QString::number(value, 'f', value < 100 ? 1 : 0);
}

void drawPanel(QPainter &painter, const QRect &area, const Panel &panel, const std::string &desktop,
               const std::vector<ProbeResult> &results, const std::vector<std::string> &programs,
               const std::vector<TargetCheck> &targets)
{
    painter.setPen(Qt::black);
    QFont titleFont = painter.font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.drawText(QRect(area.left(), area.top(), area.width(), 22), Qt::AlignCenter,
                     QString::fromStdString(desktop) + ": " + panel.title);
    painter.setFont(QFont());

    // Off comes before on, and the index in this list also places the bar: the light one left, the
    // dark one right.
    const std::vector<bool> states = {false, true};
    // The scale covers the whiskers of both states and the targets' limits, so that a limit far
    // above the bars still falls inside the plot.
    double top = 0;
    for (const bool state : states) {
        const auto here = resultsIn(results, desktop, state);
        for (const auto &program : programs) {
            if (const auto spread = spreadOf(here, program, panel.value)) {
                top = std::max(top, spread->max);
            }
        }
    }
    for (const auto &target : targets) {
        if (target.desktop == desktop && target.measure == panel.value && target.limit) {
            top = std::max(top, *target.limit);
        }
    }
    // With nothing to show, the panel keeps only its title. Going on would take the logarithm of
    // zero in roundStep and divide by zero in yOf.
    if (top <= 0) {
        return;
    }
    // A tenth of headroom, then up to a whole step: a largest value of 151 becomes 166.1, the step
    // is 50 and the axis ends at 200.
    const double step = roundStep(top * 1.1);
    top = std::ceil(top * 1.1 / step) * step;

    const QRect plot = area.adjusted(50, 30, -10, -36);
    // Pixel rows grow downwards, so values are subtracted from the bottom edge. In a plot 254
    // pixels high with the axis ending at 200, the value 100 lies 127 pixels above it.
    const auto yOf = [&](double v) { return plot.bottom() - static_cast<int>(std::lround(plot.height() * v / top)); };
    // The half step of slack keeps the topmost line when repeated addition of a fractional step
    // lands slightly above the end of the axis.
    for (double tick = 0; tick <= top + step / 2; tick += step) {
        painter.setPen(QColor(0xdd, 0xdd, 0xdd));
        painter.drawLine(plot.left(), yOf(tick), plot.right(), yOf(tick));
        painter.setPen(Qt::black);
        painter.drawText(QRect(area.left(), yOf(tick) - 8, 45, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(tick, 'g', 6));
    }

    struct Label {
        int y;
        QString text;
        QColor colour;
    };
    std::vector<Label> labels;
    // Our slot is twice as wide, so that the target labels fit beside our bars.
    const int slot = plot.width() / static_cast<int>(programs.size() + 1);
    int slotLeft = plot.left();
    for (size_t index = 0; index < programs.size(); ++index) {
        // The extra width belongs to the slot just left behind, so it is the previous program that
        // decides how far to move.
        if (index > 0) {
            slotLeft += programs[index - 1] == kOurs ? 2 * slot : slot;
        }
        painter.setPen(Qt::black);
        painter.drawText(QRect(slotLeft, plot.bottom() + 4, slot, 16), Qt::AlignCenter,
                         QString::fromStdString(programs[index]));
        const int barWidth = slot * 3 / 10;
        for (size_t stateIndex = 0; stateIndex < states.size(); ++stateIndex) {
            const bool state = states[stateIndex];
            const auto spread = spreadOf(resultsIn(results, desktop, state), programs[index], panel.value);
            if (!spread) {
                continue;
            }
            // With a slot of 100 pixels each bar gets 30, and the pair starts 20 pixels in: at 20
            // and at 50.
            const int left = slotLeft + slot / 5 + static_cast<int>(stateIndex) * barWidth;
            const bool ours = programs[index] == kOurs;
            const QColor fill = ours ? (state ? QColor(0x1a, 0x55, 0x9a) : QColor(0x5a, 0x9a, 0xe0))
                                     : (state ? QColor(0x70, 0x70, 0x70) : QColor(0xb0, 0xb0, 0xb0));
            // Both corners belong to the rectangle, so ending at barWidth - 2 leaves one pixel
            // free between the two bars.
            painter.fillRect(QRect(QPoint(left, yOf(spread->median)), QPoint(left + barWidth - 2, plot.bottom())),
                             fill);
            const int centre = left + barWidth / 2;
            painter.setPen(Qt::black);
            painter.drawLine(centre, yOf(spread->min), centre, yOf(spread->max));
            painter.drawLine(centre - 4, yOf(spread->max), centre + 4, yOf(spread->max));
            painter.drawText(QRect(left - 10, yOf(spread->max) - 16, barWidth + 20, 14), Qt::AlignCenter,
                             figure(spread->median));
            if (!ours) {
                continue;
            }
            // Each target of this measure, drawn across our bar at its limit.
            for (const auto &target : targets) {
                if (target.desktop != desktop || target.assistiveTechnology != state || target.measure != panel.value ||
                    !target.limit) {
                    continue;
                }
                const QColor colour = target.met() ? QColor(0x1a, 0x8a, 0x3a) : QColor(0xc0, 0x20, 0x20);
                painter.setPen(QPen(colour, 2, Qt::DashLine));
                painter.drawLine(left - 2, yOf(*target.limit), left + barWidth, yOf(*target.limit));
                labels.push_back({yOf(*target.limit),
                                  QString::fromStdString(target.shortLabel + ", AT " + (state ? "on" : "off")),
                                  colour});
            }
        }
        if (!labels.empty()) {
            // Beside our pair of bars, top to bottom, never on top of each other.
            std::sort(labels.begin(), labels.end(), [](const auto &a, const auto &b) { return a.y < b.y; });
            const int x = slotLeft + slot / 5 + 2 * barWidth + 4;
            int nextFree = area.top();
            QFont small = painter.font();
            small.setPointSizeF(small.pointSizeF() * 0.85);
            painter.setFont(small);
            for (const auto &label : labels) {
                // A label takes 14 pixels and moves down only when the one above is in the way.
                // Limits at rows 100 and 105 put the labels at 100 and 114; the short slanted line
                // ties the moved label to its true height.
                const int y = std::max(label.y, nextFree + 7);
                painter.setPen(label.colour);
                painter.drawLine(x - 4, label.y, x, y);
                painter.drawText(QRect(x + 2, y - 7, slot + slot / 5, 14), Qt::AlignLeft | Qt::AlignVCenter,
                                 label.text);
                nextFree = y + 7;
            }
            painter.setFont(QFont());
            // Emptied so that the programs after ours do not draw the same labels again beside
            // their own bars.
            labels.clear();
        }
    }
}

} // namespace

bool drawChart(const std::vector<ProbeResult> &results, const std::vector<std::string> &programs,
               const std::filesystem::path &path)
{
    std::vector<std::string> shown;
    for (const auto &desktop : desktops()) {
        if (!resultsIn(results, desktop.name, false).empty() || !resultsIn(results, desktop.name, true).empty()) {
            shown.push_back(desktop.name);
        }
    }
    const int legendHeight = 30;
    // At least one row of height is kept, so that without any results the image still has room
    // below the legend.
    QImage image(2 * kPanelWidth, legendHeight + kPanelHeight * std::max<int>(1, static_cast<int>(shown.size())),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawText(
        QRect(0, 4, image.width(), legendHeight - 8), Qt::AlignCenter,
        QStringLiteral("Medians with min-max whiskers. Each pair of bars: assistive technology off (light), "
                       "on (dark). Dashed: a target for brevanto-notify, green when met, red when not."));
    const Panel panels[] = {
        {QStringLiteral("settled first frame after exec (ms)"), settledMs},
        {QStringLiteral("proportional memory once settled (PSS, MB)"), pssMb},
    };
    const auto targets = checkTargets(results);
    for (size_t row = 0; row < shown.size(); ++row) {
        for (int column = 0; column < 2; ++column) {
            const QRect area(column * kPanelWidth, legendHeight + static_cast<int>(row) * kPanelHeight, kPanelWidth,
                             kPanelHeight - 10);
            drawPanel(painter, area, panels[column], shown[row], results, programs, targets);
        }
    }
    // Painting has to end before the image is saved; the result of save is the only sign of a path
    // that cannot be written.
    painter.end();
    return image.save(QString::fromStdString(path.string()), "PNG");
}
