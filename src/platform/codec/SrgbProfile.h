#pragma once

#include <QByteArray>

namespace platform {

// The ICC profile of sRGB, the colour space the app works in throughout, for
// pictures whose format carries a profile (JPEG, WebP) rather than a tag
// (PNG's sRGB chunk). Made once, by Little CMS, and kept.
class SrgbProfile {
public:
    SrgbProfile() = delete;
    // Empty only if the profile could not be made (no memory).
    static const QByteArray& bytes();
};

} // namespace platform
