#pragma once

#include "child_process.h"

#include <filesystem>
#include <string>
#include <vector>

// Another local user (nobody, uid 65534), as tests run by root play it.
// Whatever a test hands that user (a program, the suppression files its
// sanitizer options name, a settings file, a socket's folder) lies in a
// folder of its own that every user can reach: the checkout may lie in a
// private home folder, and TMPDIR may be private too.
class AnotherUser
{
  public:
    // Only root can run a process as another user.
    static bool canBePlayed();

    const std::filesystem::path &folder() const { return shared.path(); }

    // The command, run as that user with no groups of ours.
    static std::vector<std::string> running(std::vector<std::string> command);

    // A copy of the file in the folder, which that user can read and run.
    std::string handOver(const std::filesystem::path &file);

    // The environment with each suppression file its sanitizer options name
    // handed over, and the options naming the copies.
    Environment withSanitizerFilesHandedOver(Environment environment);

    // A file or folder the test made in the folder, made readable to that
    // user and counted as handed over.
    void hand(const std::filesystem::path &made);

    // Every copy handed over so far.
    const std::vector<std::string> &handedOver() const { return copies; }

    // Of the given files, those that user cannot read.
    static std::vector<std::string> unreadable(const std::vector<std::string> &files);

  private:
    TemporaryDirectory shared{Reach::EveryUser};
    std::vector<std::string> copies;
};
