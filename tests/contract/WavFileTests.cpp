/*
 * Tests brindle::WavFile. It writes WAV files byte by byte in the layouts other programs produce,
 * reads them back through WavFile::read and compares the channels. A second test writes through
 * writeFloat and reads the result back. makeWav assembles a RIFF file holding one fmt chunk and
 * one data chunk, optionally in the extensible form. writeScratchFile places each file in the
 * temporary directory, and each test removes it after reading.
 */
#include "host/WavFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
using Bytes = std::vector<uint8_t>;

// Writes the low count bytes of value, lowest first, and drops any higher bytes.
void append (Bytes& out, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out.push_back (static_cast<uint8_t> (value >> (8 * i)));
}

// Copies exactly four characters, so the space in "fmt " is part of the tag.
void appendTag (Bytes& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back (static_cast<uint8_t> (tag[i]));
}

/** A two-channel file of the given sample encoding, as other programs write them. */
Bytes makeWav (uint16_t format, uint16_t bitsPerSample, const Bytes& samples, bool extensible)
{
    Bytes fmt;
    // The extensible form puts 0xFFFE here and moves the real format code into the extension
    // below.
    append (fmt, extensible ? 0xFFFEu : format, 2);
    append (fmt, 2, 2);
    append (fmt, 44100, 4);
    // Both follow from two channels: 16-bit gives 44100 × 2 × 16 / 8 = 176 400 bytes per second
    // and 4-byte frames.
    append (fmt, 44100u * 2u * bitsPerSample / 8u, 4);
    append (fmt, 2u * bitsPerSample / 8u, 2);
    append (fmt, bitsPerSample, 2);

    if (extensible)
    {
        // 22 bytes of extension follow (valid bits 2, channel mask 4, format code 2 and the 14
        // remaining identifier bytes), making the fmt chunk 40 bytes instead of 16.
        append (fmt, 22, 2);
        append (fmt, bitsPerSample, 2);
        append (fmt, 3, 4); // front left and right
        append (fmt, format, 2);
        const uint8_t guidTail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert (fmt.end(), std::begin (guidTail), std::end (guidTail));
    }

    Bytes file;
    appendTag (file, "RIFF");
    // Counts everything after this field: "WAVE", the fmt header and body, the data header and the
    // samples, so 4 + 8 + 16 + 8 + 8 = 44 for the 16-bit case.
    append (file, static_cast<uint32_t> (4 + 8 + fmt.size() + 8 + samples.size()), 4);
    appendTag (file, "WAVE");
    appendTag (file, "fmt ");
    append (file, static_cast<uint32_t> (fmt.size()), 4);
    file.insert (file.end(), fmt.begin(), fmt.end());
    appendTag (file, "data");
    append (file, static_cast<uint32_t> (samples.size()), 4);
    file.insert (file.end(), samples.begin(), samples.end());
    return file;
}

std::string writeScratchFile (const std::string& name, const Bytes& bytes)
{
    const auto path = (std::filesystem::temp_directory_path() / name).string();
    // The stream is a temporary that is closed at the end of the statement, so the file is
    // complete before the path is returned.
    std::ofstream (path, std::ios::binary)
        .write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    return path;
}

Bytes floatBytes (std::initializer_list<float> values)
{
    Bytes bytes;

    for (float value : values)
    {
        uint32_t bits;
        // memcpy takes the float's bit pattern, which append then writes little-endian.
        std::memcpy (&bits, &value, 4);
        append (bytes, bits, 4);
    }

    return bytes;
}
} // namespace

TEST (WavFile, ReadsIntegerAndFloatSamplesInterleavedByChannel)
{
    struct Case
    {
        const char* name;
        uint16_t format, bits;
        bool extensible;
        Bytes samples;
    };

    // Frames: (half scale, minus half scale), (full negative, zero) in each encoding.
    const Case cases[] = {
        {"16-bit", 1, 16, false, {0x00, 0x40, 0x00, 0xC0, 0x00, 0x80, 0x00, 0x00}},
        {"24-bit", 1, 24, false, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}},
        {"24-bit extensible",
         1,
         24,
         true,
         {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}},
        {"32-bit float", 3, 32, false, floatBytes ({0.5f, -0.5f, -1.0f, 0.0f})},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::string error;
        const auto path =
            writeScratchFile ("brindle-wav-test.wav", makeWav (c.format, c.bits, c.samples, c.extensible));
        const auto wav = brindle::WavFile::read (path, error);
        // Every case reuses the same file name, and the file is removed before any assertion can
        // end the iteration.
        std::filesystem::remove (path);

        ASSERT_TRUE (wav.has_value()) << error;
        EXPECT_EQ (wav->sampleRate, 44100.0);
        ASSERT_EQ (wav->channels.size(), 2u);
        // Samples alternate by channel, so channel 0 gets each frame's first value; in 16-bit,
        // 0x4000 is 16384 of 32768 and 0x8000 is -32768.
        EXPECT_EQ (wav->channels[0], (std::vector<float>{0.5f, -1.0f}));
        EXPECT_EQ (wav->channels[1], (std::vector<float>{-0.5f, 0.0f}));
    }
}

TEST (WavFile, WritesFloatThatReadsBackExactly)
{
    brindle::WavFile original;
    original.sampleRate = 96000.0;
    // 1.5 is above full scale and 1e-7 is tiny, yet the exact comparison below expects both back
    // unchanged, with no clipping or rounding.
    original.channels = {{0.25f, -0.75f, 1.5f}, {0.0f, 1e-7f, -1.0f}};

    const auto path = (std::filesystem::temp_directory_path() / "brindle-wav-roundtrip.wav").string();
    std::string error;
    ASSERT_TRUE (original.writeFloat (path, error)) << error;
    const auto copy = brindle::WavFile::read (path, error);
    std::filesystem::remove (path);

    ASSERT_TRUE (copy.has_value()) << error;
    EXPECT_EQ (copy->sampleRate, original.sampleRate);
    EXPECT_EQ (copy->channels, original.channels);
}

TEST (WavFile, RefusesWhatItCannotRead)
{
    std::string error;
    EXPECT_FALSE (brindle::WavFile::read ("/nonexistent/brindle.wav", error).has_value());
    EXPECT_FALSE (error.empty());

    // 8-bit PCM is a valid WAV encoding that read refuses, and its error names the encodings it
    // accepts.
    const auto eightBit = writeScratchFile ("brindle-wav-8bit.wav", makeWav (1, 8, {0x80, 0x80}, false));
    EXPECT_FALSE (brindle::WavFile::read (eightBit, error).has_value());
    EXPECT_NE (error.find ("16/24-bit PCM or 32-bit float"), std::string::npos) << error;
    std::filesystem::remove (eightBit);
}
