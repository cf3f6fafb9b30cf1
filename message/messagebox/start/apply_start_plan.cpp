#include "start/apply_start_plan.h"

#include "start/libdbus_opens_only_checked_buses.h"

#include <QLoggingCategory>
#include <QString>

#include <cstdio>
#include <cstdlib>

void applyStartPlan(const StartPlan &plan)
{
    if (!plan.failure.empty()) {
        std::fprintf(stderr, "%s\n", plan.failure.c_str());
        std::exit(EXIT_FAILURE);
    }
    for (const auto &[name, value] : plan.environment) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    if (!plan.loggingRules.empty()) {
        QLoggingCategory::setFilterRules(QString::fromStdString(plan.loggingRules));
    }
    letLibdbusOpenOnlyCheckedBuses(plan.busesGiven, plan.busesChecked);
}
