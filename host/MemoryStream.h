#pragma once

#include "host/ComObject.h"

#include <pluginterfaces/base/ibstream.h>

#include <cstdint>
#include <vector>

namespace brindle
{
/** The stream through which state travels between host and plug-in: a growable byte buffer with a
    read/write position, sizeable as hosts' streams are (JUCE's client asks for the size first). */
class MemoryStream : public ComObject<Steinberg::IBStream, Steinberg::ISizeableStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<uint8_t> initialBytes);

    const std::vector<uint8_t>& getBytes() const noexcept { return bytes; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes,
                                         Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 offset, Steinberg::int32 mode,
                                        Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* position) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

private:
    std::vector<uint8_t> bytes;
    size_t position = 0;
};
} // namespace brindle
