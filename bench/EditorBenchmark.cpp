// What the editor costs: milliseconds per paint at the smallest, the usual and the largest size, and
// the share of one core that an open editor takes while its meters rest and while they move.
// Needs a display (run it under xvfb-run on a headless machine).

#include "editor/DuskBrindleAudioProcessorEditor.h"

#include <X11/Xlib.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{
struct PanelSize
{
    int width, height;
};

constexpr PanelSize panelSizes[]{{887, 330}, {1248, 464}, {1774, 660}};

// A panel with everything on it: faces lit, lamp on, needles off their rest.
void lightUp (DuskBrindleAudioProcessor& processor, DuskBrindleAudioProcessorEditor& editor)
{
    processor.correctionActive = true;
    processor.inputLevel = 0.1f;
    processor.outputLevel = 0.2f;
    editor.timerCallback();
}

void paintWholeEditor (benchmark::State& state, juce::Graphics::ResamplingQuality quality)
{
    const auto size = panelSizes[state.range (0)];
    DuskBrindleAudioProcessor processor;
    DuskBrindleAudioProcessorEditor editor (processor);
    editor.setSize (size.width, size.height);
    lightUp (processor, editor);

    juce::Image target (juce::Image::ARGB, size.width, size.height, true);

    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.setImageResamplingQuality (quality);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (target.getPixelData());
    }

    state.SetLabel (std::to_string (size.width) + " x " + std::to_string (size.height));
}

// JUCE's default quality, which the editor leaves alone; this is what ships.
void BM_PaintEditor (benchmark::State& state)
{
    paintWholeEditor (state, juce::Graphics::mediumResamplingQuality);
}

// For comparison only: how much of the cost is the image filtering.
void BM_PaintEditorLowQuality (benchmark::State& state)
{
    paintWholeEditor (state, juce::Graphics::lowResamplingQuality);
}

BENCHMARK (BM_PaintEditor)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PaintEditorLowQuality)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);

//==============================================================================
double processCpuSeconds()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// Counts and times the paints that the window system asks for.
class CountingEditor : public DuskBrindleAudioProcessorEditor
{
public:
    using DuskBrindleAudioProcessorEditor::DuskBrindleAudioProcessorEditor;

    void paint (juce::Graphics& g) override
    {
        const auto start = std::chrono::steady_clock::now();
        DuskBrindleAudioProcessorEditor::paint (g);
        paintSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        ++paints;
    }

    int paints = 0;
    double paintSeconds = 0.0;
};

// Stands in for the audio thread: publishes new smoothed levels every 10 ms, as blocks of about
// 512 samples would, either silence or a level that drifts between -34 and -6 dBFS.
class LevelFeeder
{
public:
    explicit LevelFeeder (DuskBrindleAudioProcessor& p)
        : processor (p)
        , thread ([this] { run(); })
    {
    }

    ~LevelFeeder()
    {
        running = false;
        thread.join();
    }

    std::atomic<bool> moving{false};

private:
    DuskBrindleAudioProcessor& processor;
    std::atomic<bool> running{true};
    std::thread thread;

    void run()
    {
        for (int block = 0; running; ++block)
        {
            const auto level =
                moving ? juce::Decibels::decibelsToGain (-20.0f + 14.0f * std::sin (0.05f * (float) block))
                       : 0.0f;
            processor.inputLevel = level;
            processor.outputLevel = level * 0.9f;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }
};

struct Phase
{
    PanelSize size;
    bool metersMoving;
};

struct Measurement
{
    double cpuShare = 0.0;
    double paintsPerSecond = 0.0;
    double millisecondsPerPaint = 0.0;
};

// Runs the message loop through the phases, each after a second to settle, then stops it. JUCE's
// dispatch loop cannot be restarted once stopped, so all phases share one run.
class OpenEditorRun : private juce::Timer
{
public:
    OpenEditorRun (CountingEditor& e, LevelFeeder& f, std::vector<Phase> p, int phaseMilliseconds)
        : phases (std::move (p))
        , results (phases.size())
        , editor (e)
        , feeder (f)
        , phaseLength (phaseMilliseconds)
    {
        settle();
    }

    const std::vector<Phase> phases;
    std::vector<Measurement> results;

private:
    CountingEditor& editor;
    LevelFeeder& feeder;
    int phaseLength;
    size_t current = 0;
    bool measuring = false;
    double startCpu = 0.0, startWall = 0.0, startPaintSeconds = 0.0;
    int startPaints = 0;

    void settle()
    {
        const auto& phase = phases[current];
        editor.setSize (phase.size.width, phase.size.height);
        feeder.moving = phase.metersMoving;
        measuring = false;
        startTimer (1000);
    }

    void begin()
    {
        startCpu = processCpuSeconds();
        startWall = juce::Time::getMillisecondCounterHiRes() * 0.001;
        startPaints = editor.paints;
        startPaintSeconds = editor.paintSeconds;
        measuring = true;
        startTimer (phaseLength);
    }

    Measurement end() const
    {
        const auto wall = juce::Time::getMillisecondCounterHiRes() * 0.001 - startWall;
        const auto paints = editor.paints - startPaints;
        return {(processCpuSeconds() - startCpu) / wall, paints / wall,
                paints > 0 ? (editor.paintSeconds - startPaintSeconds) * 1000.0 / paints : 0.0};
    }

    void timerCallback() override
    {
        if (!measuring)
        {
            begin();
            return;
        }

        results[current] = end();

        if (++current < phases.size())
        {
            settle();
            return;
        }

        stopTimer();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }
};

void measureOpenEditor (int phaseMilliseconds)
{
    DuskBrindleAudioProcessor processor;
    CountingEditor editor (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);

    LevelFeeder feeder (processor);
    OpenEditorRun run (editor, feeder,
                       {{{1248, 464}, false}, {{887, 330}, true}, {{1248, 464}, true}, {{1774, 660}, true}},
                       phaseMilliseconds);
    juce::MessageManager::getInstance()->runDispatchLoop();

    // CPU time is this process's, all threads; the X server's own work is not counted.
    std::printf ("\nOpen editor on the desktop, %.1f s per phase:\n", phaseMilliseconds / 1000.0);

    for (size_t i = 0; i < run.phases.size(); ++i)
    {
        const auto& phase = run.phases[i];
        const auto& result = run.results[i];
        std::printf ("  %4d x %3d, meters %s: %5.1f %% of one core, %4.1f paints/s, %.2f ms per paint\n",
                     phase.size.width, phase.size.height, phase.metersMoving ? "moving" : "at rest",
                     result.cpuShare * 100.0, result.paintsPerSecond, result.millisecondsPerPaint);
    }
}

// A bare X server such as Xvfb runs no window manager, so atoms that a desktop would have made
// (WM_PROTOCOLS and the like) are missing, and JUCE, which inside a plug-in leaves X errors to the
// host, would end the process on the first window. Making them up front stands in for the desktop;
// the connection stays open because Xvfb forgets its atoms when its last client leaves.
::Display* provideWindowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);

    if (display != nullptr)
        for (const auto* name :
             {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
              "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_SKIP_TASKBAR"})
            XInternAtom (display, name, False);

    return display;
}
} // namespace

int main (int argc, char** argv)
{
    auto* desktopStandIn = provideWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    measureOpenEditor (5000);

    if (desktopStandIn != nullptr)
        XCloseDisplay (desktopStandIn);

    return 0;
}
