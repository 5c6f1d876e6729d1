// The checks of `minihost validate`: what a host does to a module over a long
// session, done on purpose and at the edges, each check a row of the table.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "minihost/minihost.hpp"

namespace minihost::cli {

struct CheckRow {
    std::string name;
    bool passed = false;
    std::string detail;
};

struct ValidateTarget {
    std::string module_path;
    std::string class_name;
};

// Runs every check in order, naming each to `starting` before it runs and
// handing its row to `report` when it is done.
// A check that does not finish within `watchdog_seconds` is reported failed
// through `report_hang`, which is expected not to return (the host cannot
// take a hung module call back).
void run_validate_checks(const ValidateTarget& target, double watchdog_seconds,
                         const std::function<void(const char* check)>& starting,
                         const std::function<void(const CheckRow&)>& report,
                         const std::function<void(const std::string& check)>& report_hang);

// What is wrong with a painting of a box, or empty: every rectangle inside
// the box, every pattern used while it lives and destroyed by the end.
std::string painting_fault(const Painting& painting);

}  // namespace minihost::cli
