#pragma once

#include <QtGlobal>

// The vendor's own data shown in the about window and in the no-update box. The addresses are
// placeholders under example.org until the vendor names real ones. The texts are translated
// where they are shown (context "AboutWidget").
namespace VendorInfo {
constexpr const char* kOwner = QT_TRANSLATE_NOOP("AboutWidget", "Kestrova 开发组");
constexpr const char* kWebSite = "https://kestrova.example.org";
constexpr const char* kChatGroups =
    QT_TRANSLATE_NOOP("AboutWidget", "用户交流群：kestrova-users (Matrix)");
constexpr const char* kChatLink = "https://kestrova.example.org/chat";
constexpr const char* kForum = "https://forum.kestrova.example.org";
constexpr const char* kProEdition = "https://kestrova.example.org/pro";
constexpr const char* kReleaseDate = "2019.09.21";
}  // namespace VendorInfo
