/*
 * Makes failed start-up checks throw, and catches them to report which check an action failed.
 */
#include "FatalCheck.h"

#include "TZFatal.h"

void FatalCheck::install_throwing_handler() {
    TZFatal::set_handler([](const QString& check, const QString& detail) {
        throw FatalCheckFailed{check.toStdString(), detail.toStdString()};
    });
}

std::string FatalCheck::failed_by(const std::function<void()>& action) {
    try {
        // Exceptions other than FatalCheckFailed pass through.
        action();
    } catch (const FatalCheckFailed& failed) {
        return failed.check;
    }
    return {};
}
