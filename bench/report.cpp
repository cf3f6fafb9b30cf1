#include "report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

namespace {

const std::string kOurs = "brevanto-notify";

struct Metric {
    const char *label;
    double (*value)(const ProbeResult &);
    std::optional<Ending> ending;
};

const std::vector<Metric> &metrics()
{
    static const std::vector<Metric> all = {
        {"window mapped (ms)", [](const ProbeResult &r) { return r.mappedMs; }, std::nullopt},
        {"first content (ms)", [](const ProbeResult &r) { return r.firstContentMs; }, std::nullopt},
        {"settled first frame (ms)", [](const ProbeResult &r) { return r.settledMs; }, std::nullopt},
        {"RSS settled (MB)", [](const ProbeResult &r) { return r.rssKb < 0 ? -1.0 : r.rssKb / 1024.0; }, std::nullopt},
        {"PSS settled (MB)", [](const ProbeResult &r) { return r.pssKb < 0 ? -1.0 : r.pssKb / 1024.0; }, std::nullopt},
        {"CPU ticks while idle", [](const ProbeResult &r) { return static_cast<double>(r.idleTicks); }, std::nullopt},
        {"exit after SIGTERM (ms)", [](const ProbeResult &r) { return r.exitMs; }, Ending::Terminate},
        {"exit after close (ms)", [](const ProbeResult &r) { return r.exitMs; }, Ending::CloseRequest},
    };
    return all;
}

std::string statusesOf(const std::vector<ProbeResult> &results, const std::string &program, Ending ending)
{
    std::set<std::string> statuses;
    for (const auto &result : results) {
        if (result.program == program && result.ending == ending) {
            statuses.insert(result.exitStatus);
        }
    }
    std::string joined;
    for (const auto &status : statuses) {
        joined += (joined.empty() ? "" : ", ") + status;
    }
    return joined;
}

std::optional<double> ratio(const std::vector<ProbeResult> &results, const std::string &peer,
                            double (*value)(const ProbeResult &))
{
    const auto ours = spreadOf(results, kOurs, value);
    const auto theirs = spreadOf(results, peer, value);
    if (!ours || !theirs || theirs->median <= 0) {
        return std::nullopt;
    }
    return ours->median / theirs->median;
}

void printTarget(const char *what, std::optional<double> actual, double limit, const char *unit)
{
    if (!actual) {
        std::printf("  %-44s not measured\n", what);
        return;
    }
    std::printf("  %-44s %8.2f%s  (target <= %.2f%s)  %s\n", what, *actual, unit, limit, unit,
                *actual <= limit ? "met" : "NOT MET");
}

} // namespace

std::optional<Spread> spreadOf(const std::vector<ProbeResult> &results, const std::string &program,
                               double (*value)(const ProbeResult &), std::optional<Ending> ending)
{
    std::vector<double> values;
    for (const auto &result : results) {
        if (result.program == program && (!ending || result.ending == *ending) && value(result) >= 0) {
            values.push_back(value(result));
        }
    }
    if (values.empty()) {
        return std::nullopt;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return Spread{median, values.front(), values.back(), static_cast<int>(values.size())};
}

void printReport(const std::vector<ProbeResult> &results, const std::vector<std::string> &programs)
{
    std::printf("\nMedians [min .. max] over the rounds\n");
    std::printf("%-26s", "");
    for (const auto &program : programs) {
        std::printf(" %-24s", program.c_str());
    }
    std::printf("\n");
    for (const auto &metric : metrics()) {
        std::printf("%-26s", metric.label);
        for (const auto &program : programs) {
            const auto spread = spreadOf(results, program, metric.value, metric.ending);
            char cell[64] = "-";
            if (spread) {
                std::snprintf(cell, sizeof cell, "%.1f [%.1f .. %.1f]", spread->median, spread->min, spread->max);
            }
            std::printf(" %-24s", cell);
        }
        std::printf("\n");
    }
    for (const auto ending : {Ending::Terminate, Ending::CloseRequest}) {
        std::printf("%-26s", ending == Ending::Terminate ? "status after SIGTERM" : "status after close");
        for (const auto &program : programs) {
            std::printf(" %-24s", statusesOf(results, program, ending).c_str());
        }
        std::printf("\n");
    }

    std::printf("\nRatios ours/peer (medians)\n");
    const auto settled = [](const ProbeResult &r) { return r.settledMs; };
    const auto rss = [](const ProbeResult &r) { return static_cast<double>(r.rssKb); };
    const auto pss = [](const ProbeResult &r) { return static_cast<double>(r.pssKb); };
    for (const auto &program : programs) {
        if (program == kOurs) {
            continue;
        }
        const auto settledRatio = ratio(results, program, settled);
        const auto rssRatio = ratio(results, program, rss);
        const auto pssRatio = ratio(results, program, pss);
        std::printf("  vs %-10s settled first frame %5.2fx   RSS %5.2fx   PSS %5.2fx\n", program.c_str(),
                    settledRatio.value_or(-1), rssRatio.value_or(-1), pssRatio.value_or(-1));
    }

    std::printf("\nTargets\n");
    printTarget("settled first frame vs xmessage", ratio(results, "xmessage", settled), 1.0, "x");
    printTarget("settled first frame vs yad", ratio(results, "yad", settled), 0.6, "x");
    printTarget("RSS vs yad", ratio(results, "yad", rss), 1.0, "x");
    const auto idle = spreadOf(results, kOurs, [](const ProbeResult &r) { return static_cast<double>(r.idleTicks); });
    printTarget("CPU ticks while idle (max)", idle ? std::optional(idle->max) : std::nullopt, 0, "");
    const auto exitMs = [](const ProbeResult &r) { return r.exitMs; };
    const auto afterTerm = spreadOf(results, kOurs, exitMs, Ending::Terminate);
    const auto afterClose = spreadOf(results, kOurs, exitMs, Ending::CloseRequest);
    printTarget("exit after SIGTERM (median)", afterTerm ? std::optional(afterTerm->median) : std::nullopt, 10, " ms");
    printTarget("exit after close request (median)", afterClose ? std::optional(afterClose->median) : std::nullopt, 10,
                " ms");

    const auto ours = spreadOf(results, kOurs, settled);
    const auto oursRss = spreadOf(results, kOurs, rss);
    std::printf("\nSummary: brevanto-notify settles its first frame in %.1f ms with %.1f MB resident",
                ours ? ours->median : -1, oursRss ? oursRss->median / 1024 : -1);
    for (const char *peer : {"xmessage", "yad"}) {
        if (const auto r = ratio(results, peer, settled)) {
            std::printf("; %.2fx %s's time", *r, peer);
        }
    }
    std::printf("; exits in %.1f ms after SIGTERM with %s.\n", afterTerm ? afterTerm->median : -1,
                statusesOf(results, kOurs, Ending::Terminate).c_str());
}

void writeCsv(const std::vector<ProbeResult> &results, const std::filesystem::path &path)
{
    std::ofstream csv(path);
    csv << "program,round,mapped_ms,first_content_ms,settled_ms,rss_kb,pss_kb,idle_ticks,ending,exit_ms,exit_status\n";
    for (const auto &r : results) {
        csv << r.program << ',' << r.round << ',' << r.mappedMs << ',' << r.firstContentMs << ',' << r.settledMs << ','
            << r.rssKb << ',' << r.pssKb << ',' << r.idleTicks << ','
            << (r.ending == Ending::Terminate ? "SIGTERM" : "close") << ',' << r.exitMs << ',' << r.exitStatus << '\n';
    }
}
