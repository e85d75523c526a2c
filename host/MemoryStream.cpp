/*
 * Implements state streams as an in-memory byte buffer with one cursor shared by reads, writes and
 * seeks. Writes grow the buffer as needed. Reads stop quietly at its end. Seeks may place the
 * cursor past the end, where the next write zero-fills the gap.
 */
#include "host/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace brindle
{
using namespace Steinberg;

MemoryStream::MemoryStream (std::vector<uint8_t> initialBytes)
    : bytes (std::move (initialBytes))
{
}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;

    // A seek or a shrink can leave the cursor past the end, so the available count is clamped to
    // zero instead of letting the unsigned subtraction wrap.
    const auto available = position < bytes.size() ? bytes.size() - position : 0;
    // With 10 bytes and the cursor at 8, asking for 5 copies 2, reports 2 and still returns
    // kResultOk; running short is not an error.
    const auto count = std::min (available, static_cast<size_t> (numBytes));

    if (count > 0)
        std::memcpy (buffer, bytes.data() + position, count);

    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32> (count);

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;

    const auto count = static_cast<size_t> (numBytes);

    // Growing by resize value-initialises every new byte, so a gap left by seeking past the end
    // reads back as zeros.
    if (position + count > bytes.size())
        bytes.resize (position + count);

    if (count > 0)
        std::memcpy (bytes.data() + position, buffer, count);

    position += count;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 offset, int32 mode, int64* result)
{
    int64 base = 0;

    if (mode == kIBSeekCur)
        base = static_cast<int64> (position);
    else if (mode == kIBSeekEnd)
        base = static_cast<int64> (bytes.size());
    else if (mode != kIBSeekSet)
        return kInvalidArgument;

    const auto target = base + offset;

    // A negative target is refused with kResultFalse and the cursor stays put; a target beyond the
    // end is accepted.
    if (target < 0)
        return kResultFalse;

    position = static_cast<size_t> (target);

    if (result != nullptr)
        *result = target;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* result)
{
    if (result == nullptr)
        return kInvalidArgument;

    *result = static_cast<int64> (position);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::getStreamSize (int64& size)
{
    size = static_cast<int64> (bytes.size());
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;

    // Shrinking does not move the cursor, which read tolerates by treating it as at the end.
    bytes.resize (static_cast<size_t> (size));
    return kResultOk;
}
} // namespace brindle
