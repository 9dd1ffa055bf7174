/*
 * Checks how a grey background and a colour layer are derived from one photo. Filter, blur and
 * contrast go into the grey picture, saturation and then hue into the colour one, and neither path
 * may touch the photo or the other. The tests set values on the shared fixture and compare the
 * result, channel by channel, with the same steps done by hand on a copy. Order matters: handing
 * in a photo shows it neutral and unblurred whatever is stored, and the next setter recomputes the
 * grey picture from the stored values.
 */
#include "app/view/EditViewPictures.h"
#include "app/data/FilterTypes.h"
#include "app/lib/utils/ChannelMatrix.h"
#include "platform/raster/BoxBlur.h"
#include "support/EditorTestSupport.h"

#include <cstdlib>

namespace {

using app::EditViewPictures;
using app::FilterTypes;
using editor_test::makeBitmap;
using editor_test::makePhoto;

// The largest difference of any channel between two pictures of one size.
int maxDifference(const platform::Bitmap& a, const platform::Bitmap& b) {
    // A size mismatch is reported but does not stop the function, since the fatal assertions
    // cannot be used where a value is returned. The loops follow the size of a, so b must be at
    // least as large.
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const std::uint32_t p = a.getPixel32(x, y);
            const std::uint32_t q = b.getPixel32(x, y);
            // Shifts 0 to 24 take in all four bytes, so a difference in alpha counts as well. The
            // bytes become int before the subtraction, because 3 − 5 in unsigned arithmetic would
            // wrap to a huge number.
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                                 static_cast<int>((q >> shift) & 0xFF)));
        }
    return worst;
}

// The reference for the grey picture without blur. The filter writes into its argument, so it is
// given a clone and the source stays usable for further comparisons.
platform::BitmapPtr filtered(const platform::Bitmap& source, const QString& filter) {
    platform::BitmapPtr copy = source.cloneShared();
    FilterTypes::applyFilter(filter, *copy);
    return copy;
}

// The reference for the blur step, with the same amount on both axes. A failed blur is reported
// here, but the copy is still returned.
platform::BitmapPtr blurred(const platform::Bitmap& source, float amount) {
    platform::BitmapPtr copy = source.cloneShared();
    EXPECT_TRUE(platform::applyBoxBlur(*copy, amount, amount).ok());
    return copy;
}

class EditViewPicturesTest : public testing::Test {
protected:
    // The filter is set before there is a photo, which relies on setters storing their value.
    // Tests that choose no filter of their own can then compare with a NORMAL reference.
    EditViewPicturesTest() { pictures.setFilter(FilterTypes::NORMAL); }

    platform::BitmapPtr photo = makePhoto(120, 90);
    EditViewPictures pictures;
};

// The contrast and blur set beforehand must not show in the first picture, which equals the filter
// alone. The colour layer is the photo's own bitmap, by pointer, until a colour value is set,
// while the grey data is a separate bitmap from the filtered source.
TEST_F(EditViewPicturesTest, ANewPhotoStartsUnblurredAtNeutralContrastWithTheColourLayerAsItCame) {
    pictures.setContrast(0.9);
    pictures.setBlurAmount(6);
    pictures.setSource(photo);
    EXPECT_EQ(pictures.colorData(), photo);
    EXPECT_EQ(maxDifference(*pictures.greyData(), *filtered(*photo, FilterTypes::NORMAL)), 0);
    EXPECT_NE(pictures.greyData(), pictures.filteredSource());
}

// One contrast setting and the channel values expected from the inputs 200 and 100, one on either
// side of the middle value 128.
struct ContrastCase {
    double contrast;
    int from200;
    int from100;
};

class ContrastTest : public EditViewPicturesTest, public testing::WithParamInterface<ContrastCase> {};

TEST_P(ContrastTest, MapsEachChannelAroundMidGrey) {
    const ContrastCase& c = GetParam();
    const auto twoGreys = makeBitmap(2, 1, 0xFFC8C8C8u); // 200
    twoGreys->setPixel32(1, 0, 0xFF646464u);             // 100
    pictures.setSource(twoGreys);
    // This has to follow setSource: the setter is what recomputes the picture, and a contrast set
    // earlier would leave it neutral.
    pictures.setContrast(c.contrast);
    const std::uint32_t light = pictures.greyData()->getPixel32(0, 0);
    const std::uint32_t dark = pictures.greyData()->getPixel32(1, 0);
    // Only the three colour channels go through the contrast, with a tolerance of 1 for rounding.
    // Alpha is checked apart and has to stay exactly 0xFF.
    for (int shift = 0; shift < 24; shift += 8) {
        EXPECT_NEAR(static_cast<int>((light >> shift) & 0xFF), c.from200, 1);
        EXPECT_NEAR(static_cast<int>((dark >> shift) & 0xFF), c.from100, 1);
    }
    EXPECT_EQ(light >> 24, 0xFFu);
}

// The expected values follow 128 + (value − 128) × 2 × contrast. At 0.75 the factor is 1.5, so 200
// gives 128 + 108 = 236 and 100 gives 128 − 42 = 86. At 1 the light pixel would reach 272 and is
// clamped to 255.
INSTANTIATE_TEST_SUITE_P(Cases, ContrastTest,
                         testing::Values(ContrastCase{0.5, 200, 100}, ContrastCase{0, 128, 128},
                                         ContrastCase{1, 255, 72}, ContrastCase{0.75, 236, 86}));

// Holders of the grey bitmap keep their pointer across recomputes and learn of new pixels from its
// rising version. A recompute that allocated a new bitmap would leave them showing the old one.
TEST_F(EditViewPicturesTest, TheGreyDataIsRecomputedInPlace) {
    pictures.setSource(photo);
    const platform::BitmapPtr grey = pictures.greyData();
    const auto version = grey->version();
    pictures.setContrast(0.8);
    pictures.setBlurAmount(3);
    pictures.setFilter(FilterTypes::SEPIA);
    EXPECT_EQ(pictures.greyData(), grey);
    EXPECT_GT(grey->version(), version);
}

struct ColourCase {
    const char* name;
    double color;
    double tint;
    app::ChannelMatrix reference;
};

class ColourLayerTest : public EditViewPicturesTest, public testing::WithParamInterface<ColourCase> {};

// The reference matrix is applied to a clone in one go, and a difference of 1 is allowed for
// rounding. Even the neutral case has to end in a bitmap other than the photo once the setters
// have run.
TEST_P(ColourLayerTest, IsTheWorkingCopyThroughSaturationThenHue) {
    const ColourCase& c = GetParam();
    pictures.setSource(photo);
    pictures.setColor(c.color);
    pictures.setTint(c.tint);
    platform::BitmapPtr expected = photo->cloneShared();
    c.reference.apply(*expected);
    EXPECT_LE(maxDifference(*pictures.colorData(), *expected), 1);
    EXPECT_NE(pictures.colorData(), photo) << "the working copy is never drawn into";
}

app::ChannelMatrix saturation(double s) {
    app::ChannelMatrix m;
    m.appendSaturation(s);
    return m;
}
app::ChannelMatrix hue(double degrees) {
    app::ChannelMatrix m;
    m.appendHue(degrees);
    return m;
}

// The setters take fractions and the matrices real units: saturation is twice the colour value, so
// 0.8 gives 1.6 and 0.5 is neutral, and the hue is the tint times 360 degrees, so 0.25 gives 90. A
// default matrix stands for no change.
INSTANTIATE_TEST_SUITE_P(Cases, ColourLayerTest,
                         testing::Values(ColourCase{"neutral", 0.5, 0, app::ChannelMatrix()},
                                         ColourCase{"greyByLuminance", 0, 0, saturation(0)},
                                         ColourCase{"halfTurn", 0.5, 0.5, hue(180)},
                                         ColourCase{"fullTurnIsNeutral", 0.5, 1, app::ChannelMatrix()},
                                         ColourCase{"both", 0.8, 0.25, saturation(1.6).appendHue(90)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Saturation 0 discards the colour, so it can only come back at 0.5 if each adjustment starts from
// the photo and not from the previous result.
TEST_F(EditViewPicturesTest, ColourAdjustmentsDoNotAccumulate) {
    pictures.setSource(photo);
    pictures.setColor(0);
    pictures.setColor(0.5);
    EXPECT_LE(maxDifference(*pictures.colorData(), *photo), 1);
}

// Two instances get the same values in opposite order, colour first and filter first. Their grey
// pictures must be identical and equal to the filter alone.
TEST_F(EditViewPicturesTest, TheBackgroundNeverCarriesTheColourAdjustments) {
    pictures.setSource(photo);
    pictures.setColor(0.9);
    pictures.setTint(0.3);
    pictures.setFilter(FilterTypes::SEPIA);
    const platform::BitmapPtr colourFirst = pictures.greyData()->cloneShared();

    EditViewPictures other;
    other.setSource(photo);
    other.setFilter(FilterTypes::SEPIA);
    other.setColor(0.9);
    other.setTint(0.3);
    EXPECT_EQ(maxDifference(*colourFirst, *other.greyData()), 0);
    EXPECT_EQ(maxDifference(*colourFirst, *filtered(*photo, FilterTypes::SEPIA)), 0);
}

TEST_F(EditViewPicturesTest, ValuesSetWithoutAPhotoAreKeptForTheNext) {
    pictures.setSource(photo);
    pictures.setContrast(1);
    pictures.setSource(nullptr);
    EXPECT_FALSE(pictures.greyData());
    // The reset of a new photo arrives while there is none.
    pictures.setContrast(0.5);
    const auto next = makePhoto(80, 60);
    pictures.setSource(next);
    // This setter brings about the recompute that uses the stored contrast. Right after setSource
    // the picture is neutral anyway and would prove nothing.
    pictures.setFilter(FilterTypes::NORMAL);
    EXPECT_EQ(maxDifference(*pictures.greyData(), *filtered(*next, FilterTypes::NORMAL)), 0)
        << "recomputed at 0.5, not at the previous photo's 1";
}

TEST_F(EditViewPicturesTest, OnceSetTheBlurRunsAfreshOnEveryRecompute) {
    pictures.setSource(photo);
    // The blur cache does not exist until a blur has been set. At neutral contrast it then holds
    // the same pixels as the grey data.
    EXPECT_FALSE(pictures.blurCache());
    pictures.setBlurAmount(5);
    ASSERT_TRUE(pictures.blurCache());
    const auto expectedNormal = blurred(*filtered(*photo, FilterTypes::NORMAL), 5);
    EXPECT_EQ(maxDifference(*pictures.blurCache(), *expectedNormal), 0);
    EXPECT_EQ(maxDifference(*pictures.greyData(), *expectedNormal), 0);

    pictures.setFilter(FilterTypes::SEPIA);
    EXPECT_EQ(maxDifference(*pictures.greyData(), *blurred(*filtered(*photo, FilterTypes::SEPIA), 5)), 0);

    // A new photo is blurred afresh at its first recompute.
    const auto next = makePhoto(60, 80);
    pictures.setSource(next);
    // The amount of 5 and the SEPIA filter outlive the change of photo. Setting the neutral
    // contrast changes no value by itself but starts the recompute in which the blur returns.
    pictures.setContrast(0.5);
    EXPECT_EQ(maxDifference(*pictures.greyData(), *blurred(*filtered(*next, FilterTypes::SEPIA), 5)), 0);
}

TEST_F(EditViewPicturesTest, ABlurOfZeroLeavesTheFilteredSourceAfterContrast) {
    pictures.setSource(photo);
    pictures.setBlurAmount(7);
    // Going back to 0 must leave no trace of the blur of 7, neither at once nor in the later
    // contrast recompute, which is compared with an instance that was never blurred.
    pictures.setBlurAmount(0);
    EXPECT_EQ(maxDifference(*pictures.greyData(), *filtered(*photo, FilterTypes::NORMAL)), 0);
    pictures.setContrast(1);
    EditViewPictures unblurred;
    unblurred.setSource(photo);
    unblurred.setFilter(FilterTypes::NORMAL);
    unblurred.setContrast(1);
    EXPECT_EQ(maxDifference(*pictures.greyData(), *unblurred.greyData()), 0);
}

TEST_F(EditViewPicturesTest, TheWorkingCopyIsNeverChanged) {
    // The fixture hands over the photo by pointer, so the comparison needs a clone taken before
    // the first setter runs.
    const platform::BitmapPtr original = photo->cloneShared();
    pictures.setSource(photo);
    pictures.setFilter(FilterTypes::VINTAGE);
    pictures.setBlurAmount(4);
    pictures.setContrast(0.9);
    pictures.setColor(0.2);
    pictures.setTint(0.7);
    EXPECT_EQ(maxDifference(*photo, *original), 0);
}

// Each setter has to cope with the absence of a photo: no picture is created, and the stored
// filter, blur and contrast can be read back.
TEST_F(EditViewPicturesTest, WithoutAPhotoSettersOnlyStore) {
    pictures.setFilter(FilterTypes::SEPIA);
    pictures.setBlurAmount(3);
    pictures.setContrast(0.2);
    pictures.setColor(0.1);
    pictures.setTint(0.4);
    EXPECT_FALSE(pictures.greyData());
    EXPECT_FALSE(pictures.colorData());
    EXPECT_FALSE(pictures.blurCache());
    EXPECT_EQ(pictures.filter(), FilterTypes::SEPIA);
    EXPECT_DOUBLE_EQ(pictures.blurAmount(), 3);
    EXPECT_DOUBLE_EQ(pictures.contrast(), 0.2);
}

// A photo whose pixels are all opaque gives pictures without transparency
// (drawn without a premultiplied copy), a photo with a translucent pixel keeps
// it; the values are those of the plain steps either way.
TEST_F(EditViewPicturesTest, DerivedPicturesHaveTransparencyOnlyWhenThePhotoHasTranslucentPixels) {
    platform::BitmapPtr translucent = photo->cloneShared();
    translucent->setPixel32(7, 5, 0x80102030u);
    // Both photos go through the same instance, the translucent one second, so the transparency
    // has to be worked out again for each photo. A single pixel with alpha 0x80 is enough to
    // change it.
    for (const auto& source : {photo, translucent}) {
        const bool hasTransparency = source == translucent;
        SCOPED_TRACE(hasTransparency ? "translucent photo" : "opaque photo");
        pictures.setSource(source);
        pictures.setFilter(FilterTypes::VINTAGE);
        pictures.setBlurAmount(3);
        pictures.setColor(0.8);
        for (const auto& derived : {pictures.filteredSource(), pictures.greyData(), pictures.colorData()})
            EXPECT_EQ(derived->transparent(), hasTransparency);
        const platform::BitmapPtr expectedGrey = blurred(*filtered(*source, FilterTypes::VINTAGE), 3);
        EXPECT_EQ(maxDifference(*pictures.greyData(), *expectedGrey), 0);
        platform::BitmapPtr expectedColour = source->cloneShared();
        // The reference takes the setter's own values, 0.8 and the untouched tint of 0, through
        // colorLayer, so the match must be exact here.
        app::ChannelMatrix::colorLayer(0.8, 0).apply(*source, *expectedColour);
        EXPECT_EQ(maxDifference(*pictures.colorData(), *expectedColour), 0);
    }
}

} // namespace
