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

using Measure = double (*)(const ProbeResult &);

double settledMs(const ProbeResult &result);
double pssMb(const ProbeResult &result);

std::optional<Spread> spreadOf(const std::vector<ProbeResult> &results, const std::string &program, Measure value,
                               std::optional<Ending> ending = std::nullopt);

// The results of one desktop in one accessibility state.
std::vector<ProbeResult> resultsIn(const std::vector<ProbeResult> &results, const std::string &desktop,
                                   bool assistiveTechnology);

// One target checked against one desktop in one accessibility state.
struct TargetCheck {
    std::string desktop;
    bool assistiveTechnology = false;
    std::string description; // "settled first frame <= 0.8x yad"
    std::string shortLabel;  // "0.8x yad", for the chart
    Measure measure = nullptr;
    std::optional<double> limit;  // absent when the peer was not measured
    std::optional<double> actual; // absent when we were not measured
    bool measured() const { return limit && actual; }
    bool met() const { return measured() && *actual <= *limit; }
};

std::vector<TargetCheck> checkTargets(const std::vector<ProbeResult> &results);

// Per desktop and accessibility state: the table of medians and the ratios
// ours/peer; then a summary across them all and every target.
void printReport(const std::vector<ProbeResult> &results, const std::vector<std::string> &programs);

void writeCsv(const std::vector<ProbeResult> &results, const std::filesystem::path &path);
