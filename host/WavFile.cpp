/*
 * Reads WAV files whole into memory and writes them back as 32-bit float. read checks the
 * RIFF/WAVE header, walks the chunks to find the format and the sample data, and de-interleaves
 * the samples into one float vector per channel. writeFloat builds the complete file (header, fmt,
 * fact and data chunks) in a byte vector and writes it in one call. All multi-byte fields are
 * little-endian, through readLE and appendLE.
 */
#include "host/WavFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace brindle
{
namespace
{
    constexpr uint16_t formatPcm = 1, formatFloat = 3, formatExtensible = 0xFFFE;

    // Bytes are combined from the last one down, so 0x34 0x12 with a count of 2 gives 0x1234.
    uint32_t readLE (const uint8_t* bytes, int count)
    {
        uint32_t value = 0;

        for (int i = count - 1; i >= 0; --i)
            value = (value << 8) | bytes[i];

        return value;
    }

    void appendLE (std::vector<uint8_t>& out, uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            out.push_back (static_cast<uint8_t> (value >> (8 * i)));
    }

    void appendTag (std::vector<uint8_t>& out, const char* tag)
    {
        out.insert (out.end(), tag, tag + 4);
    }

    // Any format that is neither float nor 16-bit is decoded as 24-bit; read only calls this after
    // its check of supported formats.
    float decodeSample (const uint8_t* bytes, uint16_t format, uint16_t bitsPerSample)
    {
        if (format == formatFloat)
        {
            float value;
            const auto bits = readLE (bytes, 4);
            std::memcpy (&value, &bits, 4);
            return value;
        }

        // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.
        if (bitsPerSample == 16)
            return static_cast<float> (static_cast<int16_t> (readLE (bytes, 2))) / 32768.0f;

        // 24-bit: shift into the top of an int32 so the sign comes along.
        const auto value = static_cast<int32_t> (readLE (bytes, 3) << 8);
        // For example, the 24-bit value 0x800000 becomes 0x80000000 after the shift, which is
        // -1.0.
        return static_cast<float> (value) / 2147483648.0f;
    }
} // namespace

std::optional<WavFile> WavFile::read (const std::string& path, std::string& error)
{
    std::ifstream file (path, std::ios::binary);

    if (!file)
    {
        error = "Cannot open " + path;
        return std::nullopt;
    }

    const std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (file)),
                                      std::istreambuf_iterator<char>());

    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
    {
        error = path + " is not a RIFF/WAVE file";
        return std::nullopt;
    }

    uint16_t format = 0, numChannels = 0, bitsPerSample = 0;
    uint32_t sampleRate = 0;
    const uint8_t* sampleData = nullptr;
    size_t sampleDataSize = 0;

    // Each chunk has an 8-byte header (tag, then size) followed by its body. The walk ends once
    // fewer than 8 bytes remain.
    for (size_t position = 12; position + 8 <= bytes.size();)
    {
        const auto* chunk = bytes.data() + position;
        const size_t chunkSize = readLE (chunk + 4, 4);
        // A chunk whose declared size runs past the end of the file is cut to the bytes actually
        // present, so a truncated data chunk is still read as far as it goes.
        const auto available = std::min (chunkSize, bytes.size() - position - 8);

        if (std::memcmp (chunk, "fmt ", 4) == 0 && available >= 16)
        {
            // The offsets count from the chunk start, past the 8-byte header: format at 8,
            // channels at 10, rate at 12, bits per sample at 22. In the extensible form the
            // sub-format sits at 32, which needs a body of at least 26 bytes.
            format = static_cast<uint16_t> (readLE (chunk + 8, 2));
            numChannels = static_cast<uint16_t> (readLE (chunk + 10, 2));
            sampleRate = readLE (chunk + 12, 4);
            bitsPerSample = static_cast<uint16_t> (readLE (chunk + 22, 2));

            // The extensible form carries the real format in the first two bytes of its sub-format.
            if (format == formatExtensible && available >= 26)
                format = static_cast<uint16_t> (readLE (chunk + 32, 2));
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            // If the file has more than one data chunk, the last one is used.
            sampleData = chunk + 8;
            sampleDataSize = available;
        }

        // Odd-sized chunks are followed by a pad byte. The step uses the declared size, so a
        // truncated chunk ends the walk.
        position += 8 + chunkSize + (chunkSize & 1);
    }

    const bool supported = (format == formatPcm && (bitsPerSample == 16 || bitsPerSample == 24)) ||
                           (format == formatFloat && bitsPerSample == 32);

    if (!supported || numChannels == 0 || sampleRate == 0 || sampleData == nullptr)
    {
        error = path + ": only 16/24-bit PCM or 32-bit float WAV files with a data chunk can be read";
        return std::nullopt;
    }

    WavFile wav;
    wav.sampleRate = sampleRate;
    const size_t bytesPerSample = bitsPerSample / 8u;
    // A partial last frame is dropped. For example, 1001 bytes of 16-bit stereo hold 250 frames.
    const size_t numFrames = sampleDataSize / (bytesPerSample * numChannels);
    wav.channels.assign (numChannels, std::vector<float> (numFrames));

    for (size_t frame = 0; frame < numFrames; ++frame)
        for (size_t channel = 0; channel < numChannels; ++channel)
            wav.channels[channel][frame] = decodeSample (
                sampleData + (frame * numChannels + channel) * bytesPerSample, format, bitsPerSample);

    return wav;
}

bool WavFile::writeFloat (const std::string& path, std::string& error) const
{
    const auto numChannels = static_cast<uint32_t> (channels.size());
    // The frame count comes from the first channel; every channel is read up to that length.
    const auto numFrames = static_cast<uint32_t> (getNumFrames());
    const auto dataSize = numFrames * numChannels * 4;

    std::vector<uint8_t> out;
    out.reserve (58 + dataSize);
    appendTag (out, "RIFF");
    // The RIFF size is 50 + data: 4 for "WAVE", 26 for the fmt chunk, 12 for the fact chunk and 8
    // for the data header. The whole file is therefore 58 + data bytes.
    appendLE (out, 50 + dataSize, 4);
    appendTag (out, "WAVE");

    appendTag (out, "fmt ");
    appendLE (out, 18, 4);
    appendLE (out, formatFloat, 2);
    appendLE (out, numChannels, 2);
    // The sample rate is stored as a whole number, so any fractional part of the double is
    // dropped.
    appendLE (out, static_cast<uint32_t> (sampleRate), 4);
    appendLE (out, static_cast<uint32_t> (sampleRate) * numChannels * 4, 4);
    appendLE (out, numChannels * 4, 2);
    appendLE (out, 32, 2);
    // The fmt body is 18 bytes: the 16 standard bytes plus a zero extension size.
    appendLE (out, 0, 2);

    // Float WAV files name their frame count in a "fact" chunk.
    appendTag (out, "fact");
    appendLE (out, 4, 4);
    appendLE (out, numFrames, 4);

    appendTag (out, "data");
    appendLE (out, dataSize, 4);

    for (uint32_t frame = 0; frame < numFrames; ++frame)
    {
        for (auto& channel : channels)
        {
            uint32_t bits;
            // The float's bits are copied and then written little-endian, whatever the machine's
            // byte order.
            std::memcpy (&bits, &channel[frame], 4);
            appendLE (out, bits, 4);
        }
    }

    std::ofstream file (path, std::ios::binary);
    file.write (reinterpret_cast<const char*> (out.data()), static_cast<std::streamsize> (out.size()));

    // This one check covers both failing to open the file and failing to write it.
    if (!file)
    {
        error = "Cannot write " + path;
        return false;
    }

    return true;
}
} // namespace brindle
