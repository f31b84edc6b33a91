#pragma once

// Every address and id the game hands to the host, in one place. The values are our studio's
// placeholders until the store listing exists.
namespace orv::settings {

inline constexpr const char* kPackageId = "com.quellmoor.orvantide";
// Shown to grown-ups in the corner of the main menu.
inline constexpr const char* kGameVersion = "1.0";

// The host activity's own class, which shows advertisements.
inline constexpr const char* kGameActivityClass = "com/quellmoor/orvantide/Orvantide";
// The runtime's activity base class on Android, which opens URLs.
inline constexpr const char* kRuntimeActivityClass = "com/quellmoor/runtime/RuntimeActivity";
inline constexpr const char* kStringToVoid = "(Ljava/lang/String;)V";

inline constexpr const char* kMakerWebPage = "https://quellmoor.example/";
inline constexpr const char* kDeveloperStorePage = "https://quellmoor.example/apps";
inline constexpr const char* kStorePage = "market://details?id=com.quellmoor.orvantide";

// Privacy-policy pages by account tag: tag 1 is the maker's own page, 2 to 5 the pages of four
// other publisher accounts. The maker's page is shipped with the game: a plain file name, which
// each host opens from its own copy (beside the web page, in the desktop's asset tree).
inline constexpr const char* kPrivacyPages[5] = {
    "privacy.html",
    "https://quellmoor.example/privacy/account-2",
    "https://quellmoor.example/privacy/account-3",
    "https://quellmoor.example/privacy/account-4",
    "https://quellmoor.example/privacy/account-5",
};

}  // namespace orv::settings
