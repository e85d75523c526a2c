// brindle-host render --report, end to end on the real bundle: what the demo prints about the plug-in
// must be there and must say what the audio shows.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace
{
struct Report
{
    int exitCode = -1;
    std::string text;
    double inputDb = 0.0, outputDb = 0.0;
    std::map<int, double> cutByCentre;
    bool lampLit = false, lampDark = false;
};

/** Runs the demo render with a short signal in small blocks (so the cuts have moved by the end). */
Report runDemoReport (const std::string& outputName, const std::string& extraOptions)
{
    const std::string command = std::string ("\"") + BRINDLE_HOST + "\" render \"" + DUSK_BRINDLE_BUNDLE +
                                "\" --demo \"" + SCREENSHOT_FOLDER + "/" + outputName +
                                "\" --seconds 3 --block 32 " + extraOptions + " --report 2>&1";
    Report report;
    auto* pipe = popen (command.c_str(), "r");

    if (pipe == nullptr)
        return report;

    char buffer[512];

    while (std::fgets (buffer, sizeof (buffer), pipe) != nullptr)
        report.text += buffer;

    report.exitCode = pclose (pipe);

    std::istringstream lines (report.text);

    for (std::string line; std::getline (lines, line);)
    {
        int centre = 0;
        double in = 0.0, out = 0.0, change = 0.0, cut = 0.0;

        if (std::sscanf (line.c_str(), "  Level, last 0.3 s: in %lf dBFS RMS, out %lf dBFS RMS",
                         &report.inputDb, &report.outputDb) == 2)
            continue;

        if (std::sscanf (line.c_str(), " %d Hz %lf %lf %lf %lf", &centre, &in, &out, &change, &cut) == 5)
            report.cutByCentre[centre] = cut;

        report.lampLit = report.lampLit || line.find ("Overload lamp: lit") != std::string::npos;
        report.lampDark = report.lampDark || line.find ("Overload lamp: dark") != std::string::npos;
    }

    return report;
}
} // namespace

TEST (RenderReport, ShowsTheDemoCutInEveryBandAndTheLampLit)
{
    const auto report = runDemoReport ("report-demo.wav", "");
    ASSERT_EQ (report.exitCode, 0) << report.text;
    SCOPED_TRACE (report.text);

    EXPECT_NEAR (report.inputDb, -11.4, 0.5) << "the demo signal's level";
    EXPECT_LT (report.outputDb, report.inputDb);
    ASSERT_EQ (report.cutByCentre.size(), 6u);

    for (const int centre : {4500, 7000, 10000, 12000, 14000, 18000})
        EXPECT_LT (report.cutByCentre.at (centre), -1.0) << centre << " Hz";

    EXPECT_TRUE (report.lampLit);
}

// The same signal through the switched-off plug-in: nothing changes, and the report says so.
TEST (RenderReport, ShowsNoCutAndTheLampDarkWhenSwitchedOff)
{
    const auto report = runDemoReport ("report-demo-switched-off.wav", "--param Bypass=On");
    ASSERT_EQ (report.exitCode, 0) << report.text;
    SCOPED_TRACE (report.text);

    EXPECT_NEAR (report.outputDb, report.inputDb, 0.01);
    ASSERT_EQ (report.cutByCentre.size(), 6u);

    for (auto& [centre, cut] : report.cutByCentre)
        EXPECT_NEAR (cut, 0.0, 0.01) << centre << " Hz";

    EXPECT_TRUE (report.lampDark);
}
