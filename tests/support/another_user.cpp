/*
 * Runs commands as user 65534 and makes the files they need readable to that user. Files are
 * either copied into folder() or opened up where they are, and both ways record the path in the
 * shared list of copies, whose length also numbers the next copy. Changing user needs root, so
 * canBePlayed() is the question to ask first.
 */
#include "another_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

// ASAN_OPTIONS and its kind: name=value pairs, separated by ':'.
std::vector<std::string> optionsOf(const std::string &value)
{
    std::vector<std::string> options;
    // "a=1:b=2" gives the ranges 0-3 and 4-7, then start is 8 and the loop ends. An empty value
    // gives one empty option.
    for (size_t start = 0; start <= value.size();) {
        const size_t end = std::min(value.find(':', start), value.size());
        options.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return options;
}

} // namespace

bool AnotherUser::canBePlayed()
{
    return geteuid() == 0;
}

std::vector<std::string> AnotherUser::running(std::vector<std::string> command)
{
    command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return command;
}

std::string AnotherUser::handOver(const std::filesystem::path &file)
{
    // The number keeps two files of the same name apart, as "1-x.supp" and "2-x.supp"; copy_file
    // throws if its target exists.
    const auto copy = folder() / (std::to_string(copies.size() + 1) + "-" + file.filename().string());
    std::filesystem::copy_file(file, copy);
    std::filesystem::permissions(copy, std::filesystem::perms(0755));
    copies.push_back(copy.string());
    return copies.back();
}

void AnotherUser::hand(const std::filesystem::path &made)
{
    // A directory needs the execute bit to be entered. What lies inside it is not changed.
    std::filesystem::permissions(made, std::filesystem::perms(std::filesystem::is_directory(made) ? 0755 : 0644));
    copies.push_back(made.string());
}

Environment AnotherUser::withSanitizerFilesHandedOver(Environment environment)
{
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const auto variable = environment.find(name);
        if (variable == environment.end()) {
            continue;
        }
        std::string value;
        for (std::string option : optionsOf(variable->second)) {
            const std::string key = "suppressions=";
            // Only an option that starts with the key names a file; its path is replaced by the
            // copy's, and the others pass through in their order.
            if (option.rfind(key, 0) == 0) {
                option = key + handOver(option.substr(key.size()));
            }
            value += (value.empty() ? "" : ":") + option;
        }
        variable->second = value;
    }
    return environment;
}

std::vector<std::string> AnotherUser::unreadable(const std::vector<std::string> &files)
{
    std::vector<std::string> unreadable;
    for (const std::string &file : files) {
        // Giving up root cannot be undone, so each check is made in a child process.
        const pid_t child = fork();
        if (child == 0) {
            // The user id goes last, since without root the groups could no longer be changed.
            // access() judges by the real ids, which these calls set too.
            const bool asNobody = setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
                                  setresuid(kNobody, kNobody, kNobody) == 0;
            _exit(asNobody && access(file.c_str(), R_OK) == 0 ? 0 : 1);
        }
        int status = 0;
        // A failed fork or wait also counts as unreadable.
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            unreadable.push_back(file);
        }
    }
    return unreadable;
}
