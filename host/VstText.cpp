/*
 * Converts text between the zero-terminated UTF-16 char16 strings of the VST 3 interfaces and
 * UTF-8 std::string, and prints 16-byte class identifiers as hex. appendUtf8 encodes one code
 * point and nextCodePoint decodes one. toUtf8 joins surrogate pairs before encoding, and toUtf16
 * splits code points above 0xFFFF back into pairs.
 */
#include "host/VstText.h"

#include <cstdio>

namespace brindle
{
namespace
{
    // Code points get one to four bytes by range. For example, U+00E9 becomes 0xC3 0xA9.
    void appendUtf8 (std::string& out, char32_t c)
    {
        if (c < 0x80)
        {
            out += static_cast<char> (c);
        }
        else if (c < 0x800)
        {
            out += static_cast<char> (0xC0 | (c >> 6));
            out += static_cast<char> (0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char> (0xE0 | (c >> 12));
            out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char> (0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char> (0xF0 | (c >> 18));
            out += static_cast<char> (0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char> (0x80 | (c & 0x3F));
        }
    }

    char32_t nextCodePoint (const std::string& text, size_t& i)
    {
        const auto lead = static_cast<unsigned char> (text[i++]);
        // The lead byte sets how many continuation bytes follow. A lone continuation byte (0x80 to
        // 0xBF) counts as zero extra bytes and comes back as its own value.
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        char32_t c = extra == 3   ? (lead & 0x07)
                     : extra == 2 ? (lead & 0x0F)
                     : extra == 1 ? (lead & 0x1F)
                                  : lead;

        // A sequence cut off by the end of the text stops early and returns the bits gathered so
        // far.
        while (extra-- > 0 && i < text.size())
            c = (c << 6) | (static_cast<unsigned char> (text[i++]) & 0x3F);

        return c;
    }
} // namespace

std::string toUtf8 (const Steinberg::char16* text, size_t maxLength)
{
    std::string out;

    for (size_t i = 0; i < maxLength && text[i] != 0; ++i)
    {
        char32_t c = static_cast<char16_t> (text[i]);

        // A high surrogate is joined only when a low one follows inside maxLength; an unpaired
        // surrogate is encoded on its own as three bytes.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < maxLength)
        {
            const char32_t low = static_cast<char16_t> (text[i + 1]);

            if (low >= 0xDC00 && low < 0xE000)
            {
                // For example, 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }

        appendUtf8 (out, c);
    }

    return out;
}

void toUtf16 (const std::string& text, Steinberg::char16* destination, size_t maxLength)
{
    size_t written = 0;

    // Stopping at maxLength - 1 keeps one slot free for the terminator.
    for (size_t i = 0; i < text.size() && written + 1 < maxLength;)
    {
        const auto c = nextCodePoint (text, i);

        if (c >= 0x10000)
        {
            // A pair needs two slots plus the terminator; if they do not fit, the text stops there
            // rather than splitting the pair.
            if (written + 2 >= maxLength)
                break;

            destination[written++] = static_cast<Steinberg::char16> (0xD800 + ((c - 0x10000) >> 10));
            destination[written++] = static_cast<Steinberg::char16> (0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
        {
            destination[written++] = static_cast<Steinberg::char16> (c);
        }
    }

    destination[written] = 0;
}

std::string toHex (const Steinberg::int8* classId)
{
    std::string out;
    char digits[3];

    for (int i = 0; i < 16; ++i)
    {
        // A space goes before bytes 4, 8 and 12, giving four groups of eight digits.
        if (i > 0 && i % 4 == 0)
            out += ' ';

        std::snprintf (digits, sizeof (digits), "%02X", static_cast<unsigned char> (classId[i]));
        out += digits;
    }

    return out;
}
} // namespace brindle
