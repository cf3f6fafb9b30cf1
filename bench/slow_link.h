#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// Stands between programs and a display as a slow network link does (ssh -X,
// a remote display): whatever either side sends arrives half the round trip
// later. A program started on name() waits one round trip for each reply it
// needs before it can go on, so its start-up time grows with the round trip
// by the number of such waits.
class SlowLink
{
  public:
    SlowLink(const std::string &display, std::chrono::microseconds roundTrip);
    ~SlowLink();
    SlowLink(const SlowLink &) = delete;
    SlowLink &operator=(const SlowLink &) = delete;

    // The display name that goes through the link, such as ":201".
    const std::string &name() const { return displayName; }

  private:
    void forward();

    std::string upstreamPath;
    std::string socketPath;
    std::string displayName;
    std::chrono::microseconds oneWay;
    int listener = -1;
    int stopPipe[2] = {-1, -1};
    std::thread worker;
};
