/*
 * Stands in for a real renderer under juce::Graphics, answering every clip query as if nothing
 * were clipped and giving a huge fixed clip bounds. A stack of State entries holds the current
 * transform and fill colour. saveState copies the top entry and restoreState pops it, and
 * transparency layers reuse that same pair. Filled rectangles and images are stored with the top
 * entry's transform folded in, and every other drawing call only increments a counter.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// A graphics context that draws nothing and keeps a list of what it was asked to draw, with every
// transform resolved to the coordinates of the context's owner, so paint code can be checked call by
// call.
class RecordingGraphicsContext : public juce::LowLevelGraphicsContext
{
public:
    struct DrawnImage
    {
        juce::Image image;
        juce::AffineTransform transform;

        // Where the image's own bounds end up.
        juce::Rectangle<float> area() const { return image.getBounds().toFloat().transformedBy (transform); }
    };

    struct FilledRectangle
    {
        juce::Rectangle<float> area;
        juce::Colour colour;
    };

    std::vector<DrawnImage> images;
    std::vector<FilledRectangle> fills;
    // Counts fillRectList, fillPath, drawLine and drawGlyph calls, whose shapes are not kept.
    int otherDrawingCalls = 0;
    // Settings that paint code could change but should leave at JUCE's defaults.
    int opacityChanges = 0;
    int resamplingQualityChanges = 0;

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> o) override { addTransform (juce::AffineTransform::translation (o)); }
    void addTransform (const juce::AffineTransform& t) override
    {
        // The new transform is applied first and the earlier one after it, so points go from the
        // newest local space out to the owner's. For example, setOrigin(10, 0) inside an earlier
        // origin of (5, 0) maps x 0 to 15.
        state().transform = t.followedBy (state().transform);
    }
    float getPhysicalPixelScaleFactor() override { return 1.0f; }

    bool clipToRectangle (const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList (const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override {}
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects (const juce::Rectangle<int>&) override { return true; }
    juce::Rectangle<int> getClipBounds() const override { return {-10000, -10000, 20000, 20000}; }
    bool isClipEmpty() const override { return false; }

    // Copies the top entry so that a later transform or fill can be undone. The stack starts with
    // one entry, so back() has an entry to copy.
    void saveState() override { stack.push_back (stack.back()); }
    void restoreState() override
    {
        // The bottom entry is never popped, so an unmatched restoreState leaves the base transform
        // and colour in place rather than emptying the stack.
        if (stack.size() > 1)
            stack.pop_back();
    }
    void beginTransparencyLayer (float) override { saveState(); }
    void endTransparencyLayer() override { restoreState(); }

    // Only the fill's colour member is kept. Any gradient or image in the fill is not recorded.
    void setFill (const juce::FillType& fill) override { state().colour = fill.colour; }
    void setOpacity (float) override { ++opacityChanges; }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override { ++resamplingQualityChanges; }

    // Integer rectangles go through the float overload, so both kinds end up in fills. The
    // anti-aliasing flag is dropped.
    void fillRect (const juce::Rectangle<int>& r, bool) override { fillRect (r.toFloat()); }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        fills.push_back ({r.transformedBy (state().transform), state().colour});
    }
    void fillRectList (const juce::RectangleList<float>&) override { ++otherDrawingCalls; }
    void fillPath (const juce::Path&, const juce::AffineTransform&) override { ++otherDrawingCalls; }
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        // The image's own transform comes first and the current entry's after it, so area() gives
        // where the image lands in owner coordinates.
        images.push_back ({image, t.followedBy (state().transform)});
    }
    void drawLine (const juce::Line<float>&) override { ++otherDrawingCalls; }

    void setFont (const juce::Font& f) override { font = f; }
    const juce::Font& getFont() override { return font; }
    void drawGlyph (int, const juce::AffineTransform&) override { ++otherDrawingCalls; }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::Colour colour{juce::Colours::black};
    };

    std::vector<State> stack{State{}};
    juce::Font font;

    State& state() { return stack.back(); }
};
