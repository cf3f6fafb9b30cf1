#pragma once

#include "probe.h"

#include <filesystem>
#include <string>
#include <vector>

// Draws the settled first frame and the resident memory of each program as
// bars (medians) with min-max whiskers, into a PNG file.
bool drawChart(const std::vector<ProbeResult> &results, const std::vector<std::string> &programs,
               const std::filesystem::path &path);
