#pragma once

#include "probe.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Median, min and max of the measured values (unmeasured ones left out).
struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
    int count = 0;
};

std::optional<Spread> spreadOf(const std::vector<ProbeResult> &results, const std::string &program,
                               double (*value)(const ProbeResult &), std::optional<Ending> ending = std::nullopt);

// Prints the table of medians, the ratios ours/peer, the targets and a
// one-line summary.
void printReport(const std::vector<ProbeResult> &results, const std::vector<std::string> &programs);

void writeCsv(const std::vector<ProbeResult> &results, const std::filesystem::path &path);
