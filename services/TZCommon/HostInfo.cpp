/*
 * Reads the host name through gethostname and the real user's login name through the reentrant
 * getpwuid_r; both are cut to 255 bytes and are empty on failure.
 */
#include "HostInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace HostInfo {
namespace {
constexpr size_t kMaxNameBytes = 255;
}

std::string computerName() {
    char name[kMaxNameBytes + 1] = {};
    // One byte of the 256-byte buffer stays out of gethostname's reach for the terminator.
    if (::gethostname(name, kMaxNameBytes) != 0) {
        return std::string();
    }
    // gethostname need not terminate a name it had to cut.
    name[kMaxNameBytes] = '\0';
    return std::string(name);
}

std::string userName() {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may report no limit (-1); then 16384 bytes are used.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_name == nullptr) {
        return std::string();
    }
    return std::string(found->pw_name).substr(0, kMaxNameBytes);
}

}  // namespace HostInfo
