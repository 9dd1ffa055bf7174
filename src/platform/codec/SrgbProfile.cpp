/*
 * Has Little CMS build and serialise the profile on the first call of bytes(); later calls share
 * that result, even an empty one.
 */
#include "platform/codec/SrgbProfile.h"

#include <lcms2.h>

namespace platform {
namespace {

QByteArray made() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile) return {};
    QByteArray bytes;
    cmsUInt32Number size = 0;
    // Without a buffer the call only reports the size needed; the second call fills the bytes.
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(static_cast<qsizetype>(size));
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
    }
    cmsCloseProfile(profile);
    return bytes;
}

} // namespace

const QByteArray& SrgbProfile::bytes() {
    static const QByteArray profile = made();
    return profile;
}

} // namespace platform
