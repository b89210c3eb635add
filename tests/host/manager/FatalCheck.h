#pragma once

#include <functional>
#include <string>

// Start-up checks that fail inside a test throw FatalCheckFailed instead of ending the process.
struct FatalCheckFailed {
    std::string check;
    std::string detail;
};

class FatalCheck {
public:
    // Makes every failed check throw FatalCheckFailed.
    static void install_throwing_handler();
    // The name of the check that action failed, or "" when it ran through.
    static std::string failed_by(const std::function<void()>& action);
};
