// The cost of processBlock against a plain baseline: the twelve filters of the signal path, each run
// on its own over the whole block with juce::dsp::IIR::Filter. Run by hand:
//     build/bench/DuskBrindleBenchmarks
// After Google Benchmark's own table it prints a summary per case: nanoseconds per sample frame, how
// many times faster than real time, and the ratio processBlock / baseline.

#include "engine/DuskBrindleAudioProcessor.h"
#include "tests/Signals.h"

#include <benchmark/benchmark.h>
#include <map>

namespace
{
// Each benchmark takes the value as its fourth argument and casts it back at the top, so detection
// is 0 and release is 1.
enum Path
{
    detection,
    release
};

// Noise with a harsh top, loud enough to run the detectors, or held under the -60 dB release point.
std::vector<juce::AudioBuffer<float>> makeProgramme (int numChannels, int blockSize, Path path)
{
    // The seed is fixed, so processBlock and the baseline get the same noise for the same channel
    // count, block size and detection path.
    juce::Random random (2024);
    std::vector<juce::AudioBuffer<float>> blocks;

    // The benchmarks loop over these 64 blocks in turn, wrapping with a modulo, so the input
    // changes from one iteration to the next.
    for (int i = 0; i < 64; ++i)
    {
        blocks.emplace_back (numChannels, blockSize);
        Signals::harshNoise (blocks.back(), path == detection ? -3.0 : -70.0, random);
    }

    return blocks;
}

std::string describe (const benchmark::State& state)
{
    // Only 1 or 2 channels are ever registered, so any value other than 1 reads as stereo.
    return std::to_string (state.range (0)) + " Hz, " + std::to_string (state.range (1)) + " samples, " +
           (state.range (2) == 1 ? "mono" : "stereo");
}

void addCounters (benchmark::State& state)
{
    const auto blockSize = (double) state.range (1);
    const auto sampleRate = (double) state.range (0);
    using Counter = benchmark::Counter;
    // An iteration-invariant rate multiplies the value by the iteration count and divides by the
    // measured time, and kInvert takes the reciprocal. For example, a 512-sample block that takes
    // 5 µs gives 512e-9 / 5e-6 = 0.1024 frames per ns, which inverts to 9.77 ns per frame.
    state.counters["ns_per_frame"] =
        Counter (blockSize * 1.0e-9, Counter::kIsIterationInvariantRate | Counter::kInvert);
    // This is the seconds of audio handled per second of measured time. A 512-sample block at 48
    // kHz holds 10.67 ms of audio, so at 5 µs per block the counter reads about 2133.
    state.counters["realtime_x"] = Counter (blockSize / sampleRate, Counter::kIsIterationInvariantRate);
}

void processBlock (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto numChannels = (int) state.range (2);
    const auto path = (Path) state.range (3);

    DuskBrindleAudioProcessor processor;
    // Input and output use the same set, and the layout is applied before prepareToPlay, so the
    // processor is prepared for that channel count.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.prepareToPlay (sampleRate, blockSize);
    // This pushes "character" to the top of its normalised range before the timed loop, so every
    // case measures that one setting.
    processor.apvts.getParameter ("character")->setValueNotifyingHost (1.0f);

    const auto programme = makeProgramme (numChannels, blockSize, path);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    size_t next = 0;

    for (auto _ : state)
    {
        // processBlock works in place, so each iteration restores fresh input first. The baseline
        // pays for the same copy, which keeps the ratio like for like.
        buffer.makeCopyOf (programme[next], true);
        next = (next + 1) % programme.size();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    addCounters (state);
    state.SetLabel (describe (state) + (path == detection ? ", detection" : ", release"));
}

// Twelve JUCE filters per channel (six band-passes, six bells at a 6 dB cut), each over the whole
// block in turn: the filtering alone, done the plain way.
void baseline (benchmark::State& state)
{
    using namespace juce::dsp;
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto numChannels = (int) state.range (2);

    // Each channel gets its own twelve filters, so no two channels share filter state.
    std::vector<std::array<IIR::Filter<float>, 12>> filters ((size_t) numChannels);

    for (auto& channel : filters)
    {
        for (size_t band = 0; band < 6; ++band)
        {
            const auto centre = DuskBrindleAudioProcessor::bandCenters[band];
            const auto q = DuskBrindleAudioProcessor::bandQ[band];
            // Slots 0 to 5 hold the band-passes and slots 6 to 11 hold the bells on the same
            // centres and Qs. A gain factor of 0.5 is about -6.02 dB.
            channel[band].coefficients = IIR::Coefficients<float>::makeBandPass (sampleRate, centre, q);
            channel[band + 6].coefficients =
                IIR::Coefficients<float>::makePeakFilter (sampleRate, centre, q, 0.5f);
        }
    }

    // Filtering costs the same at any level, so the baseline only runs the detection input. This
    // is also why everyCase registers it without the release path.
    const auto programme = makeProgramme (numChannels, blockSize, detection);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    size_t next = 0;

    for (auto _ : state)
    {
        buffer.makeCopyOf (programme[next], true);
        next = (next + 1) % programme.size();

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);
            // The block wraps a single channel, and each filter passes over all of it before the
            // next filter starts.
            AudioBlock<float> block (&samples, 1, (size_t) blockSize);

            for (auto& filter : filters[(size_t) channel])
                filter.process (ProcessContextReplacing<float> (block));
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    addCounters (state);
    state.SetLabel (describe (state) + ", baseline");
}

// This registers 2 rates × 3 block sizes × 2 channel counts, times 2 paths when withPaths is set:
// 24 cases for processBlock and 12 for the baseline.
void everyCase (benchmark::internal::Benchmark* benchmark, bool withPaths)
{
    benchmark->ArgNames ({"rate", "block", "channels", "path"});

    for (const auto rate : {44100, 48000})
        for (const auto block : {64, 512, 2048})
            for (const auto channels : {1, 2})
                for (const auto path : {detection, release})
                    if (withPaths || path == detection)
                        benchmark->Args ({rate, block, channels, path});
}

/** Prints Google Benchmark's table, then a summary per case: nanoseconds per sample frame, how many
    times faster than real time, and processBlock's time over the baseline's for the same case. */
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    SummaryReporter()
        : ConsoleReporter (OO_Tabular)
    {
    }

    // Runs are keyed by the label set in SetLabel, and a later run with the same label replaces an
    // earlier one. Runs that report an error are left out of the summary.
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (!run.error_occurred)
                results[run.report_label] = {run.GetAdjustedRealTime(),
                                             run.counters.at ("ns_per_frame").value,
                                             run.counters.at ("realtime_x").value};

        ConsoleReporter::ReportRuns (runs);
    }

    void Finalize() override
    {
        auto& out = GetOutputStream();
        out << "\n";
        print (out, "case", "ns/frame", "x real time", "/ baseline");

        for (const auto& [label, result] : results)
        {
            // The last ", " part is dropped and ", baseline" is added: "48000 Hz, 512 samples,
            // stereo, release" pairs with "48000 Hz, 512 samples, stereo, baseline". A baseline
            // finds itself, so its ratio stays blank.
            const auto baseline = results.find (label.substr (0, label.rfind (", ")) + ", baseline");
            const auto ratio = baseline != results.end() && baseline->first != label
                                   ? format ("%.2f", result.time / baseline->second.time)
                                   : std::string();

            print (out, label, format ("%.1f", result.nsPerFrame), format ("%.0f", result.realTimeFactor),
                   ratio);
        }

        ConsoleReporter::Finalize();
    }

private:
    struct Result
    {
        double time, nsPerFrame, realTimeFactor;
    };

    static std::string format (const char* pattern, double value)
    {
        char text[32];
        std::snprintf (text, sizeof (text), pattern, value);
        return text;
    }

    static void print (std::ostream& out, const std::string& label, const std::string& nsPerFrame,
                       const std::string& realTime, const std::string& ratio)
    {
        char line[200];
        // The label is padded to 46 characters, and a longer label pushes the other columns right.
        std::snprintf (line, sizeof (line), "%-46s %10s %12s %11s\n", label.c_str(), nsPerFrame.c_str(),
                       realTime.c_str(), ratio.c_str());
        out << line;
    }

    std::map<std::string, Result> results;
};
} // namespace

BENCHMARK (processBlock)->Apply ([] (auto* b) { everyCase (b, true); });
BENCHMARK (baseline)->Apply ([] (auto* b) { everyCase (b, false); });

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    // Passing this reporter makes it the display reporter, so Finalize prints the summary after
    // the whole table.
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
