#pragma once

#include <pluginterfaces/base/ftypes.h>

#include <string>

namespace brindle
{
/** UTF-16 text of the VST 3 interfaces (String128 and friends) to UTF-8, up to the first zero. */
std::string toUtf8 (const Steinberg::char16* text, size_t maxLength = 128);

/** UTF-8 to zero-terminated UTF-16; at most maxLength - 1 characters are kept. */
void toUtf16 (const std::string& text, Steinberg::char16* destination, size_t maxLength = 128);

/** A 16-byte class identifier as 32 upper-case hex digits in four groups, e.g. "ABCDEF01 9182FAEB ...". */
std::string toHex (const Steinberg::int8* classId);
} // namespace brindle
