#pragma once

// The decision each detector makes once per block, kept apart from the processor so that the rule
// can be checked value by value.
namespace BandTarget
{
// The bells never cut deeper than this, however far a band stands above its threshold.
inline constexpr float maximumCutDb = -18.0f;

struct Verdict
{
    float cutDb;
    bool isOver;
};

// A band above its threshold is cut by its excess; one at or below it is left alone. The
// comparisons are written so that a level that is not a number never produces a cut.
inline Verdict judge (float relativeDb, float thresholdDb) noexcept
{
    const auto over = thresholdDb < relativeDb ? thresholdDb - relativeDb : 0.0f;
    const auto cutDb = over < maximumCutDb ? maximumCutDb : (over < 0.0f ? over : 0.0f);
    return {cutDb, over < 0.0f};
}
} // namespace BandTarget
