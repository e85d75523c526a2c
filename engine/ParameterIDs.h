#pragma once

// The identifier strings are the only handle on a parameter: the host's parameter IDs are hashed from
// them and saved projects store them, so they must never change.
namespace ParameterIDs
{
inline constexpr const char* blend = "blend";
inline constexpr const char* character = "character";
inline constexpr const char* bypass = "bypass";
} // namespace ParameterIDs
