// The editor's picture, as a host's window shows it, in the states a user sees: idle, playing with the
// overload lamp dark and lit, and switched off. Each state is saved at the three sizes that matter, and
// pairs of states are compared pixel by pixel: what differs must lie where the lamp, the switch, the
// meter faces and the needles belong, scaled from the 1774 x 660 panel design.

#include "BundleTest.h"

#include "EditorDisplay.h"
#include "host/EditorWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

using namespace Steinberg;
using namespace contract;
using brindle::EditorWindow;

namespace
{
struct Box
{
    int x = 0, y = 0, width = 0, height = 0;

    int getRight() const { return x + width; }
    int getBottom() const { return y + height; }
    Box expanded (int amount) const
    {
        return {x - amount, y - amount, width + 2 * amount, height + 2 * amount};
    }

    bool contains (const Box& other) const
    {
        return other.x >= x && other.y >= y && other.getRight() <= getRight() &&
               other.getBottom() <= getBottom();
    }
};

std::ostream& operator<< (std::ostream& stream, const Box& box)
{
    return stream << "(" << box.x << ", " << box.y << ", " << box.width << ", " << box.height << ")";
}

// Panel design, in pixels of the 1774 x 660 background.
constexpr Box lampDesign{160, 224, 76, 76}, switchDesign{143, 384, 76, 76}, facesDesign{622, 95, 1011, 324};
constexpr float inputPivotX = 860.0f, outputPivotX = 1376.0f, pivotY = 488.0f, needleLength = 282.0f;
constexpr float restAngle = -0.62f;

/** The editor's scaling: each value times its axis's factor in single precision, rounded on its own to
    the nearest integer with ties to even (the default rounding mode). */
Box scale (const Box& design, const EditorWindow::Size& size)
{
    const float sx = static_cast<float> (size.width) / 1774.0f,
                sy = static_cast<float> (size.height) / 660.0f;
    const auto round = [] (int value, float factor)
    { return static_cast<int> (std::nearbyint (static_cast<float> (value) * factor)); };
    return {round (design.x, sx), round (design.y, sy), round (design.width, sx), round (design.height, sy)};
}

/** The meters' needle law: radians from straight up, clockwise positive. */
float needleAngleFor (double levelDb)
{
    return 1.12f * static_cast<float> (std::clamp ((levelDb + 40.0) / 37.0, 0.0, 1.0)) + restAngle;
}

struct Picture
{
    EditorWindow::Size size;
    std::vector<uint8_t> rgb;

    const uint8_t* at (int x, int y) const { return &rgb[static_cast<size_t> ((y * size.width + x) * 3)]; }

    int luminance (int x, int y) const
    {
        const auto* pixel = at (x, y);
        return (pixel[0] + pixel[1] + pixel[2]) / 3;
    }

    int difference (const Picture& other, int x, int y) const
    {
        const auto *a = at (x, y), *b = other.at (x, y);
        return std::max ({std::abs (a[0] - b[0]), std::abs (a[1] - b[1]), std::abs (a[2] - b[2])});
    }
};

/** Where two pictures differ by more than the tolerance, within the columns from x0 up to x1. */
std::optional<Box> findDifferences (const Picture& a, const Picture& b, int x0, int x1, int tolerance)
{
    int left = x1, top = a.size.height, right = x0, bottom = 0;

    for (int y = 0; y < a.size.height; ++y)
        for (int x = x0; x < x1; ++x)
            if (a.difference (b, x, y) > tolerance)
            {
                left = std::min (left, x);
                right = std::max (right, x + 1);
                top = std::min (top, y);
                bottom = std::max (bottom, y + 1);
            }

    if (right <= left)
        return std::nullopt;

    return Box{left, top, right - left, bottom - top};
}

double meanDifference (const Picture& a, const Picture& b, const Box& box)
{
    double sum = 0.0;

    for (int y = box.y; y < box.getBottom(); ++y)
        for (int x = box.x; x < box.getRight(); ++x)
            sum += a.difference (b, x, y);

    return sum / (box.width * box.height);
}

// Differences smaller than this are a trace of resampling: the background and an overlay are scaled
// separately, so their edges need not meet to the pixel.
constexpr int faintDifference = 16;

/** Between the columns x0 and x1, the two pictures differ only inside the box (with a pixel's leeway
    at its edges), and their differences span at least the given share of it. */
void expectDifferencesOnlyIn (const Picture& a, const Picture& b, int x0, int x1, const Box& box,
                              double share)
{
    const auto differences = findDifferences (a, b, x0, x1, faintDifference);
    ASSERT_TRUE (differences.has_value()) << "the pictures are the same where " << box << " should differ";
    EXPECT_TRUE (box.expanded (1).contains (*differences))
        << "differences " << *differences << " spill out of " << box;
    EXPECT_GE (differences->width, share * box.width) << *differences << " in " << box;
    EXPECT_GE (differences->height, share * box.height) << *differences << " in " << box;
}

/** The differences' centre of weight lies in the middle of the box, as a lit lamp's or a thrown
    lever's does, to within a pixel and a few hundredths of the box. */
void expectDifferencesCentredIn (const Picture& a, const Picture& b, int x0, int x1, const Box& box)
{
    double weight = 0.0, sumX = 0.0, sumY = 0.0;

    for (int y = 0; y < a.size.height; ++y)
        for (int x = x0; x < x1; ++x)
            if (const auto difference = a.difference (b, x, y); difference > faintDifference)
            {
                weight += difference;
                sumX += difference * (x + 0.5);
                sumY += difference * (y + 0.5);
            }

    ASSERT_GT (weight, 0.0) << "no differences in " << box;
    const double offsetX = sumX / weight - (box.x + 0.5 * box.width);
    const double offsetY = sumY / weight - (box.y + 0.5 * box.height);
    EXPECT_LE (std::abs (offsetX), 1.0 + 0.03 * box.width) << "off the middle of " << box;
    EXPECT_LE (std::abs (offsetY), 1.0 + 0.03 * box.height) << "off the middle of " << box;
}

/** How much darker the picture is than the reference along a needle of this angle, point by point
    over the drawn part of the needle (its lower part is transparent): the darkening summed over a
    3 x 3 patch, which catches a needle one pixel wide wherever it falls in the patch. */
std::vector<int> darkeningAlongNeedle (const Picture& picture, const Picture& reference, float pivotX,
                                       float angle)
{
    const float sx = static_cast<float> (picture.size.width) / 1774.0f;
    const float sy = static_cast<float> (picture.size.height) / 660.0f;
    const float cx = pivotX * sx, cy = pivotY * sy;
    std::vector<int> darkening;

    for (float along = 0.5f; along < 0.96f; along += 0.05f)
    {
        const int x = static_cast<int> (std::lround (cx + std::sin (angle) * along * needleLength * sx));
        const int y = static_cast<int> (std::lround (cy - std::cos (angle) * along * needleLength * sx));
        int sum = 0;

        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                sum +=
                    std::max (0, reference.luminance (x + dx, y + dy) - picture.luminance (x + dx, y + dy));

        darkening.push_back (sum);
    }

    return darkening;
}

/** The needle stands at the law's angle: its line is dark where the reference's needle is not (but for
    a point or two where it crosses the dark print of the scale), and lines a few degrees to either
    side are not. The needle's soft shadow thins out over 20 design pixels to its right: near the foot
    at the smallest size its faint end falls on the line beside it, a few levels a pixel, far short of
    a needle. */
void expectNeedleAt (const Picture& picture, const Picture& reference, float pivotX, float angle)
{
    constexpr int needleDarkening = 120, noDarkening = 45;
    constexpr float aside = 0.12f;
    const auto isDark = [] (int sum) { return sum > needleDarkening; };
    const auto isNotDark = [] (int sum) { return sum < noDarkening; };

    const auto onLine = darkeningAlongNeedle (picture, reference, pivotX, angle);
    EXPECT_GE (std::count_if (onLine.begin(), onLine.end(), isDark), static_cast<long> (onLine.size()) - 2)
        << "no needle at " << angle << " rad about x = " << pivotX << ": "
        << ::testing::PrintToString (onLine);

    for (const float side : {angle - aside, angle + aside})
    {
        const auto offLine = darkeningAlongNeedle (picture, reference, pivotX, side);
        EXPECT_TRUE (std::all_of (offLine.begin(), offLine.end(), isNotDark))
            << "a needle at " << side << " rad, beside the expected " << angle << ": "
            << ::testing::PrintToString (offLine);
    }
}

Signal makeTone (size_t numFrames, double rmsDb)
{
    constexpr double twoPi = 6.283185307179586;
    const double amplitude = std::sqrt (2.0) * std::pow (10.0, rmsDb / 20.0);
    Signal tone (2, std::vector<float> (numFrames));

    for (size_t frame = 0; frame < numFrames; ++frame)
        tone[0][frame] = tone[1][frame] =
            static_cast<float> (amplitude * std::sin (twoPi * 440.0 * static_cast<double> (frame) / 48000.0));

    return tone;
}

/** The level a meter settles at: the power average of both channels over the last 0.3 s. */
double settledLevelDb (const Signal& signal)
{
    const size_t numFrames = signal.front().size(), from = numFrames - 14400;
    double sum = 0.0;

    for (auto& channel : signal)
        for (size_t frame = from; frame < numFrames; ++frame)
            sum += static_cast<double> (channel[frame]) * channel[frame];

    return 10.0 * std::log10 (sum / static_cast<double> (2 * (numFrames - from)));
}

const EditorWindow::Size sizes[] = {{887, 330}, {1248, 464}, {1774, 660}};
} // namespace

class EditorScreenshots : public BundleTest
{
protected:
    void SetUp() override
    {
        if (const auto unfit = displayUnfitForEditor())
            GTEST_SKIP() << *unfit;

        BundleTest::SetUp();
    }

    /** Pictures of the editor's present state at every size, each also saved as a PNG file. */
    std::vector<Picture> photograph (EditorWindow& editor, const std::string& state)
    {
        const auto folder = std::filesystem::path (SCREENSHOT_FOLDER) / "screenshots";
        std::filesystem::create_directories (folder);
        std::vector<Picture> pictures;

        for (auto& size : sizes)
        {
            const auto applied = editor.resize (size.width, size.height);
            EXPECT_TRUE (applied.has_value() && *applied == size);
            // The needles follow the levels only at the editor's next timer tick.
            editor.pump (std::chrono::milliseconds (100));
            EXPECT_TRUE (editor.waitForStillPicture (std::chrono::seconds (5)));

            Picture picture;
            picture.rgb = editor.capture (picture.size);
            EXPECT_TRUE (picture.size == size);

            const auto name = "editor-" + std::to_string (size.width) + "x" + std::to_string (size.height) +
                              "-" + state + ".png";
            std::string error;
            EXPECT_TRUE (editor.savePng ((folder / name).string(), error)) << error;
            pictures.push_back (std::move (picture));
        }

        return pictures;
    }
};

TEST_F (EditorScreenshots, LampSwitchFacesAndNeedlesSitWhereTheyBelongAtEverySize)
{
    startProcessing (*instance);
    std::string error;
    auto editor = EditorWindow::open (*instance, error);
    ASSERT_NE (editor, nullptr) << error;

    // Idle: nothing played yet, needles at rest, lamp dark.
    const auto idle = photograph (*editor, "idle");

    // A plain tone leaves every band under its threshold: the meters rise, the lamp stays dark.
    constexpr double toneDb = -20.0;
    render (*instance, makeTone (72000, toneDb));
    const auto lampOff = photograph (*editor, "lamp-off");

    // Strong upper partials stand over their thresholds: the plug-in corrects and the lamp lights.
    const auto harsh = makeHarshSignal (72000);
    const auto corrected = render (*instance, harsh);
    const auto lampOn = photograph (*editor, "lamp-on");

    // The power switch off (the plug-in's own bypass), as automation: the panel goes dark and the next
    // block puts the meters to rest and the lamp out.
    auto switchOff = owned (new brindle::ParameterChanges());
    switchOff->add (parameterIdFor ("bypass"), 1.0);
    render (*instance, makeTone (4800, toneDb), switchOff);
    const auto bypassed = photograph (*editor, "bypassed");

    // A picture the display could not give whole would be read past its end below.
    for (const auto* state : {&idle, &lampOff, &lampOn, &bypassed})
        for (size_t i = 0; i < std::size (sizes); ++i)
            ASSERT_EQ ((*state)[i].rgb.size(), static_cast<size_t> (sizes[i].width * sizes[i].height * 3))
                << "no whole picture of the editor at " << sizes[i].width << " x " << sizes[i].height;

    for (size_t i = 0; i < std::size (sizes); ++i)
    {
        const auto size = sizes[i];
        SCOPED_TRACE (std::to_string (size.width) + "x" + std::to_string (size.height));
        const auto lamp = scale (lampDesign, size), powerSwitch = scale (switchDesign, size),
                   faces = scale (facesDesign, size);
        // The meters' needles may differ between any two states; left and right of them, only the
        // panel's overlays may.
        const int metersLeft = faces.x - 2, metersRight = faces.getRight() + 2;

        // Lamp: lit and dark differ in its box and nowhere else beside the meters.
        expectDifferencesOnlyIn (lampOn[i], lampOff[i], 0, metersLeft, lamp, 0.6);
        expectDifferencesCentredIn (lampOn[i], lampOff[i], 0, metersLeft, lamp);
        EXPECT_FALSE (
            findDifferences (lampOn[i], lampOff[i], metersRight, size.width, faintDifference).has_value());
        EXPECT_GT (meanDifference (lampOn[i], lampOff[i], lamp), 40.0);

        // Switched off: the switch's lever and the lit faces go, the needles (at rest in both) stay.
        expectDifferencesOnlyIn (bypassed[i], idle[i], 0, metersLeft, powerSwitch, 0.15);
        expectDifferencesCentredIn (bypassed[i], idle[i], 0, metersLeft, powerSwitch);
        expectDifferencesOnlyIn (bypassed[i], idle[i], metersLeft, size.width, faces, 0.9);
        EXPECT_GT (meanDifference (bypassed[i], idle[i], powerSwitch), 5.0);
        EXPECT_GT (meanDifference (bypassed[i], idle[i], faces), 40.0);

        // Needles, each against a picture where it stands elsewhere.
        const auto toneAngle = needleAngleFor (toneDb);
        expectNeedleAt (lampOff[i], idle[i], inputPivotX, toneAngle);
        expectNeedleAt (lampOff[i], idle[i], outputPivotX, toneAngle);
        expectNeedleAt (idle[i], lampOff[i], inputPivotX, restAngle);
        expectNeedleAt (idle[i], lampOff[i], outputPivotX, restAngle);
        expectNeedleAt (lampOn[i], lampOff[i], inputPivotX, needleAngleFor (settledLevelDb (harsh)));
        expectNeedleAt (lampOn[i], lampOff[i], outputPivotX, needleAngleFor (settledLevelDb (corrected)));
    }
}
