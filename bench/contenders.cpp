/*
 * Builds the list of commands to measure. The two programs given by the caller go in
 * unconditionally; a stock tool follows only when the full path in its argv[0] exists. The stock
 * tools share one title and message, so that their windows carry comparable content.
 */
#include "contenders.h"

#include <filesystem>

namespace {

const std::string kTitle = "Brevanto Notify";
const std::string kMessage = "Dit vester sluit zichzelf, er is geen actie nodig.";

} // namespace

std::vector<Contender> findContenders(const std::string &ourProgram, const std::string &plainQtProgram)
{
    std::vector<Contender> contenders = {{kOurs, {ourProgram}}, {kPlainQt, {plainQtProgram}}};
    const std::vector<Contender> stockTools = {
        {"xmessage", {"/usr/bin/xmessage", "-title", kTitle, "-buttons", "Annuleren", kMessage}},
        {"yad", {"/usr/bin/yad", "--title=" + kTitle, "--text=" + kMessage, "--button=Annuleren:1"}},
        {"zenity", {"/usr/bin/zenity", "--info", "--title=" + kTitle, "--text=" + kMessage, "--ok-label=Annuleren"}},
        {"kdialog", {"/usr/bin/kdialog", "--title", kTitle, "--msgbox", kMessage}},
    };
    // A missing tool shortens the list and is no error.
    for (const auto &tool : stockTools) {
        if (std::filesystem::exists(tool.argv.front())) {
            contenders.push_back(tool);
        }
    }
    return contenders;
}
