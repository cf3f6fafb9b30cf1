/*
 * Turns probe results into text tables, target verdicts and a CSV file. Results are split by
 * desktop and accessibility state, then reduced per program to a median, minimum and maximum by
 * spreadOf, which drops negative values because -1 marks something unmeasured. Metrics are plain
 * function pointers, so the tables, ratios and targets go through the same reduction. Missing data
 * travels as an empty optional and ends up as a dash, a ratio of -1 or "not measured", while the
 * CSV keeps the raw values.
 */
#include "report.h"

#include "support/desktops.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

namespace {

double exitMs(const ProbeResult &result)
{
    return result.exitMs;
}

// The conversion keeps -1 negative, so spreadOf still recognises an unmeasured run.
double idleTicks(const ProbeResult &result)
{
    return static_cast<double>(result.idleTicks);
}

// One table row. When ending is set, just the runs ended that way count; otherwise runs of both
// kinds are pooled.
struct Metric {
    const char *label;
    Measure value;
    std::optional<Ending> ending;
};

// The order here is the order of the printed rows. Both exit rows use exitMs and differ only in
// ending, which keeps the two kinds of exit from being mixed in one median.
const std::vector<Metric> &metrics()
{
    static const std::vector<Metric> all = {
        {"window mapped (ms)", [](const ProbeResult &r) { return r.mappedMs; }, std::nullopt},
        {"first content (ms)", [](const ProbeResult &r) { return r.firstContentMs; }, std::nullopt},
        {"settled first frame (ms)", settledMs, std::nullopt},
        {"RSS settled (MB)", [](const ProbeResult &r) { return r.rssKb < 0 ? -1.0 : r.rssKb / 1024.0; }, std::nullopt},
        {"PSS settled (MB)", pssMb, std::nullopt},
        {"CPU ticks while idle", idleTicks, std::nullopt},
        {"exit after SIGTERM (ms)", exitMs, Ending::Terminate},
        {"exit after close (ms)", exitMs, Ending::CloseRequest},
    };
    return all;
}

std::string stateName(bool assistiveTechnology)
{
    return assistiveTechnology ? "assistive technology on" : "assistive technology off";
}

// The desktops and states present in the results, in a fixed order.
std::vector<std::pair<std::string, bool>> environmentsOf(const std::vector<ProbeResult> &results)
{
    std::vector<std::pair<std::string, bool>> found;
    // The order comes from desktops(), with the state off before on. A result whose desktop is not
    // listed there appears in neither the tables nor the targets, though writeCsv still writes it.
    for (const auto &desktop : desktops()) {
        for (const bool assistiveTechnology : {false, true}) {
            if (!resultsIn(results, desktop.name, assistiveTechnology).empty()) {
                found.emplace_back(desktop.name, assistiveTechnology);
            }
        }
    }
    return found;
}

// Joins the distinct statuses in sorted order: runs with "exit 0", "signal TERM" and "exit 0" give
// "exit 0, signal TERM". No matching run gives an empty string. A result of exactly "exit 0"
// therefore means that every matching run ended that way.
std::string statusesOf(const std::vector<ProbeResult> &results, const std::string &program,
                       std::optional<Ending> ending = std::nullopt)
{
    std::set<std::string> statuses;
    for (const auto &result : results) {
        if (result.program == program && (!ending || result.ending == *ending)) {
            statuses.insert(result.exitStatus);
        }
    }
    std::string joined;
    for (const auto &status : statuses) {
        joined += (joined.empty() ? "" : ", ") + status;
    }
    return joined;
}

std::optional<double> medianOf(const std::vector<ProbeResult> &results, const std::string &program, Measure value,
                               std::optional<Ending> ending = std::nullopt)
{
    const auto spread = spreadOf(results, program, value, ending);
    return spread ? std::optional(spread->median) : std::nullopt;
}

// Our median over the peer's, so values below 1 mean that ours is lower: 90 ms against 150 ms
// gives 0.60. The result is empty when either side is unmeasured or the peer's median is zero,
// which could not be divided by.
std::optional<double> ratio(const std::vector<ProbeResult> &results, const std::string &peer, Measure value)
{
    const auto ours = medianOf(results, kOurs, value);
    const auto theirs = medianOf(results, peer, value);
    if (!ours || !theirs || *theirs <= 0) {
        return std::nullopt;
    }
    return *ours / *theirs;
}

// Expects results already narrowed to one desktop and state, because it filters by program and
// ending alone and would otherwise mix environments in one median.
void printEnvironment(const std::vector<ProbeResult> &results, const std::vector<std::string> &programs)
{
    std::printf("%-26s", "medians [min .. max]");
    for (const auto &program : programs) {
        std::printf(" %-24s", program.c_str());
    }
    std::printf("\n");
    for (const auto &metric : metrics()) {
        std::printf("%-26s", metric.label);
        for (const auto &program : programs) {
            const auto spread = spreadOf(results, program, metric.value, metric.ending);
            // The dash stays when no run has a value for this metric. Column widths are minimums,
            // so a longer cell pushes the rest of its row to the right.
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
    for (const auto &program : programs) {
        if (program == kOurs) {
            continue;
        }
        const auto settled = ratio(results, program, settledMs);
        const auto pss = ratio(results, program, pssMb);
        // A ratio that could not be formed prints as -1.00x.
        std::printf("  ours/%-10s settled first frame %5.2fx   PSS %5.2fx\n", program.c_str(), settled.value_or(-1),
                    pss.value_or(-1));
    }
}

} // namespace

double settledMs(const ProbeResult &result)
{
    return result.settledMs;
}

// Converts kB to MB, so 51200 gives 50.0, and passes an unmeasured value on as exactly -1.
double pssMb(const ProbeResult &result)
{
    return result.pssKb < 0 ? -1.0 : result.pssKb / 1024.0;
}

// Takes the runs of one program, optionally of one ending, whose value is not negative. If none is
// left the result is empty, which also protects the indexing and the front and back calls below.
std::optional<Spread> spreadOf(const std::vector<ProbeResult> &results, const std::string &program, Measure value,
                               std::optional<Ending> ending)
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
    // The median needs sorted values, and the first and last then serve as minimum and maximum.
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // With 120, 130 and 150 the middle index is 1 and the median 130. With 120, 130, 150 and 200
    // it is 2, and the median is the mean of 130 and 150, which is 140.
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return Spread{median, values.front(), values.back(), static_cast<int>(values.size())};
}

// Copies the matching runs in their original order; an empty result tells environmentsOf that this
// combination was not run.
std::vector<ProbeResult> resultsIn(const std::vector<ProbeResult> &results, const std::string &desktop,
                                   bool assistiveTechnology)
{
    std::vector<ProbeResult> selected;
    for (const auto &result : results) {
        if (result.desktop == desktop && result.assistiveTechnology == assistiveTechnology) {
            selected.push_back(result);
        }
    }
    return selected;
}

// For each environment present, adds the relative targets of its desktop and then four fixed ones
// for idle CPU, both exits and the exit status. A target without data is still added, so that the
// report can show it as not measured.
std::vector<TargetCheck> checkTargets(const std::vector<ProbeResult> &results)
{
    // Against a peer's median in the same desktop and state.
    struct RelativeTarget {
        std::string desktop;
        const char *what;
        Measure measure;
        std::string peer;
        double factor;
    };
    // Desktop names must match those in the results, and peers must match program names. A desktop
    // without an entry gets just the fixed targets.
    static const std::vector<RelativeTarget> relativeTargets = {
        {"bare", "settled first frame", settledMs, "xmessage", 1.0},
        {"bare", "settled first frame", settledMs, "yad", 0.6},
        {"GNOME", "settled first frame", settledMs, "yad", 0.8},
        {"GNOME", "PSS", pssMb, "yad", 1.0},
        {"XFCE", "settled first frame", settledMs, "yad", 0.8},
        {"XFCE", "PSS", pssMb, "yad", 1.0},
    };
    std::vector<TargetCheck> checks;
    for (const auto &[desktop, assistiveTechnology] : environmentsOf(results)) {
        const auto here = resultsIn(results, desktop, assistiveTechnology);
        for (const auto &target : relativeTargets) {
            if (target.desktop != desktop) {
                continue;
            }
            char factor[16];
            // The trailing space joins the factor to the peer's name, as in "0.6x yad".
            std::snprintf(factor, sizeof factor, "%.1fx ", target.factor);
            TargetCheck check{desktop,
                              assistiveTechnology,
                              std::string(target.what) + " <= " + factor + target.peer,
                              factor + target.peer,
                              target.measure,
                              std::nullopt,
                              medianOf(here, kOurs, target.measure)};
            // With a factor of 0.6 and a peer median of 250 ms the limit is 150 ms. Without a peer
            // median the limit stays empty and measured() is false.
            if (const auto peer = medianOf(here, target.peer, target.measure)) {
                check.limit = *peer * target.factor;
            }
            checks.push_back(check);
        }
        // Uses the maximum instead of the median, so a single round with one tick misses the
        // target.
        const auto worstIdle = spreadOf(here, kOurs, idleTicks);
        checks.push_back({desktop, assistiveTechnology, "CPU ticks while idle, worst round <= 0", "0 ticks", idleTicks,
                          0.0, worstIdle ? std::optional(worstIdle->max) : std::nullopt});
        checks.push_back({desktop, assistiveTechnology, "exit after SIGTERM, median <= 10 ms", "10 ms", exitMs, 10.0,
                          medianOf(here, kOurs, exitMs, Ending::Terminate)});
        checks.push_back({desktop, assistiveTechnology, "exit after close request, median <= 10 ms", "10 ms", exitMs,
                          10.0, medianOf(here, kOurs, exitMs, Ending::CloseRequest)});
        const std::string statuses = statusesOf(here, kOurs);
        // A status has no number, so it is encoded as 0 for met and 1 for not met against a limit
        // of 0. An empty or mixed list counts as 1. The null measure tells printReport to leave
        // out the figures.
        checks.push_back({desktop, assistiveTechnology, "exit status 0 every time (" + statuses + ")", "status 0",
                          nullptr, 0.0, statuses == "exit 0" ? 0.0 : 1.0});
    }
    return checks;
}

void printReport(const std::vector<ProbeResult> &results, const std::vector<std::string> &programs)
{
    const auto environments = environmentsOf(results);
    for (const auto &[desktop, assistiveTechnology] : environments) {
        std::printf("\n== %s, %s ==\n", desktop.c_str(), stateName(assistiveTechnology).c_str());
        printEnvironment(resultsIn(results, desktop, assistiveTechnology), programs);
    }

    // The 14 blank columns match the row prefix below: 6 for the desktop, 4 for " AT " and 4 for
    // the state.
    std::printf("\nSettled first frame (ms) / PSS (MB), medians\n%-14s", "");
    for (const auto &program : programs) {
        std::printf(" %-16s", program.c_str());
    }
    std::printf("\n");
    for (const auto &[desktop, assistiveTechnology] : environments) {
        const auto here = resultsIn(results, desktop, assistiveTechnology);
        std::printf("%-6s AT %-4s", desktop.c_str(), assistiveTechnology ? "on" : "off");
        for (const auto &program : programs) {
            const auto settled = medianOf(here, program, settledMs);
            const auto pss = medianOf(here, program, pssMb);
            char cell[48] = "-";
            // Both medians must exist, otherwise the cell keeps its dash.
            if (settled && pss) {
                std::snprintf(cell, sizeof cell, "%.0f / %.1f", *settled, *pss);
            }
            std::printf(" %-16s", cell);
        }
        std::printf("\n");
    }

    std::printf("\nTargets\n");
    for (const auto &check : checkTargets(results)) {
        char figures[64] = "not measured";
        // Numeric targets show both figures, the status target shows none because its description
        // already lists the statuses, and the rest keep "not measured".
        if (check.limit && check.actual && check.measure != nullptr) {
            std::snprintf(figures, sizeof figures, "%.2f against %.2f", *check.actual, *check.limit);
        } else if (check.actual && check.measure == nullptr) {
            figures[0] = '\0';
        }
        std::printf("  %-6s AT %-4s %-46s %-22s %s\n", check.desktop.c_str(), check.assistiveTechnology ? "on" : "off",
                    check.description.c_str(), figures,
                    !check.measured() ? ""
                    : check.met()     ? "met"
                                      : "NOT MET");
    }
}

// Writes one row per run and replaces an existing file. The header must keep the same order as the
// fields below, and since nothing is quoted, names and statuses must not contain commas.
void writeCsv(const std::vector<ProbeResult> &results, const std::filesystem::path &path)
{
    std::ofstream csv(path);
    csv << "desktop,assistive_technology,program,round,mapped_ms,first_content_ms,settled_ms,rss_kb,pss_kb,idle_ticks,"
           "ending,exit_ms,exit_status\n";
    for (const auto &r : results) {
        csv << r.desktop << ',' << (r.assistiveTechnology ? "on" : "off") << ',' << r.program << ',' << r.round << ','
            << r.mappedMs << ',' << r.firstContentMs << ',' << r.settledMs << ',' << r.rssKb << ',' << r.pssKb << ','
            << r.idleTicks << ',' << (r.ending == Ending::Terminate ? "SIGTERM" : "close") << ',' << r.exitMs << ','
            << r.exitStatus << '\n';
    }
}
