#pragma once

// The vendor's own data shown in the about window and in the no-update box. The addresses are
// placeholders under example.org until the vendor names real ones.
namespace VendorInfo {
constexpr const char* kOwner = "Kestrova 开发组";
constexpr const char* kWebSite = "https://kestrova.example.org";
constexpr const char* kChatGroups = "用户交流群：kestrova-users (Matrix)";
constexpr const char* kChatLink = "https://kestrova.example.org/chat";
constexpr const char* kForum = "https://forum.kestrova.example.org";
constexpr const char* kProEdition = "https://kestrova.example.org/pro";
constexpr const char* kReleaseDate = "2019.09.21";
}  // namespace VendorInfo
