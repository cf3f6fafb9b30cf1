#include "chart.h"

#include "report.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

struct Panel {
    QString title;
    double (*value)(const ProbeResult &);
};

void drawPanel(QPainter &painter, const QRect &area, const Panel &panel, const std::vector<ProbeResult> &results,
               const std::vector<std::string> &programs)
{
    painter.setPen(Qt::black);
    QFont titleFont = painter.font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.drawText(area.adjusted(0, 0, 0, -area.height() + 24), Qt::AlignCenter, panel.title);
    painter.setFont(QFont());

    double top = 0;
    for (const auto &program : programs) {
        if (const auto spread = spreadOf(results, program, panel.value)) {
            top = std::max(top, spread->max);
        }
    }
    if (top <= 0) {
        return;
    }
    top *= 1.15;
    const QRect plot = area.adjusted(50, 34, -10, -40);
    painter.setPen(QColor(0xcc, 0xcc, 0xcc));
    for (int tick = 0; tick <= 4; ++tick) {
        const int y = plot.bottom() - plot.height() * tick / 4;
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(Qt::black);
        painter.drawText(QRect(area.left(), y - 8, 45, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(top * tick / 4, 'f', top < 10 ? 1 : 0));
        painter.setPen(QColor(0xcc, 0xcc, 0xcc));
    }

    const int slot = plot.width() / static_cast<int>(programs.size());
    for (size_t index = 0; index < programs.size(); ++index) {
        const auto spread = spreadOf(results, programs[index], panel.value);
        const int left = plot.left() + static_cast<int>(index) * slot + slot / 5;
        const int width = slot * 3 / 5;
        const auto yOf = [&](double v) {
            return plot.bottom() - static_cast<int>(std::lround(plot.height() * v / top));
        };
        painter.setPen(Qt::black);
        painter.drawText(QRect(left - slot / 5, plot.bottom() + 4, slot, 18), Qt::AlignCenter,
                         QString::fromStdString(programs[index]));
        if (!spread) {
            continue;
        }
        const QColor fill = index == 0 ? QColor(0x2a, 0x7a, 0xd0) : QColor(0x99, 0x99, 0x99);
        painter.fillRect(QRect(QPoint(left, yOf(spread->median)), QPoint(left + width, plot.bottom())), fill);
        const int centre = left + width / 2;
        painter.drawLine(centre, yOf(spread->min), centre, yOf(spread->max));
        painter.drawLine(centre - 6, yOf(spread->min), centre + 6, yOf(spread->min));
        painter.drawLine(centre - 6, yOf(spread->max), centre + 6, yOf(spread->max));
        painter.drawText(QRect(left - slot / 5, yOf(spread->max) - 20, slot, 16), Qt::AlignCenter,
                         QString::number(spread->median, 'f', 1));
    }
}

} // namespace

bool drawChart(const std::vector<ProbeResult> &results, const std::vector<std::string> &programs,
               const std::filesystem::path &path)
{
    QImage image(1200, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const Panel panels[] = {
        {QStringLiteral("Settled first frame after exec (ms, median, min-max)"),
         [](const ProbeResult &r) { return r.settledMs; }},
        {QStringLiteral("Resident memory once settled (MB, median, min-max)"),
         [](const ProbeResult &r) { return r.rssKb < 0 ? -1.0 : r.rssKb / 1024.0; }},
    };
    drawPanel(painter, QRect(0, 10, 600, 460), panels[0], results, programs);
    drawPanel(painter, QRect(600, 10, 600, 460), panels[1], results, programs);
    painter.end();
    return image.save(QString::fromStdString(path.string()), "PNG");
}
