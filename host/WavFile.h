#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brindle
{
/** Audio as the command line reads and writes it: whole files in memory, one vector per channel.

    Reads RIFF/WAVE with 16- or 24-bit integer or 32-bit float samples (plain or extensible format
    chunk); writes 32-bit float.
*/
struct WavFile
{
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> channels;

    size_t getNumFrames() const { return channels.empty() ? 0 : channels.front().size(); }

    static std::optional<WavFile> read (const std::string& path, std::string& error);
    bool writeFloat (const std::string& path, std::string& error) const;
};
} // namespace brindle
