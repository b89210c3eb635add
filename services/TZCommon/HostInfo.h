#pragma once

#include <string>

// Names of this machine and of the user running the program. Stateless: any thread.
namespace HostInfo {

// The host name (at most 255 bytes); empty when the system does not tell.
std::string computerName();

// The login name of the real user id (at most 255 bytes); empty when it has no passwd entry.
std::string userName();

}  // namespace HostInfo
