/*
 * Loads SVG drawings from the fixtures folder, builds display objects from them and checks their
 * kinds, places, text, button states and clip frames. Vector parts are also painted and compared
 * pixel by pixel with Qt's own SVG renderer. The asset folder and the asset cache are shared
 * state, so the fixture class sets both up before a test and resets them afterwards. Failures are
 * expected to give empty but usable objects and a counted number of log lines, never a null
 * pointer.
 */
#include "support/LogCapture.h"

#include "platform/assets/SvgAsset.h"
#include "platform/core/AssetFolder.h"
#include "platform/display/Shape.h"
#include "platform/display/render/Renderer.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// The macro is joined to the path by literal concatenation, so the build must define it as a
// quoted string. The path does not depend on the directory the tests are run from.
const QString kFixtures = QStringLiteral(HUVELA_SOURCE_DIR "/tests/platform/assets/fixtures");

// Gives the tests a known asset folder and an empty cache. The cache also affects logging, since a
// failed load is logged once and not again for a second load of the same name.
struct Assets : ::testing::Test {
    void SetUp() override {
        AssetFolder::set(kFixtures);
        SvgAsset::clearCache();
    }
    // Clears the fixture drawings out of the cache and points the folder back at the real assets,
    // so tests that run later in the same process do not pick up fixtures.
    void TearDown() override {
        SvgAsset::clearCache();
        AssetFolder::set(QStringLiteral(HUVELA_SOURCE_DIR "/assets"));
    }
};

// Asks for the two classes that own graphics one after the other, and gives null for other
// objects. The pointer refers into the object and is valid only as long as the object lives.
const Graphics* graphicsOf(const DisplayObject& object) {
    if (const auto* sprite = dynamic_cast<const Sprite*>(&object)) return &sprite->graphics();
    if (const auto* shape = dynamic_cast<const Shape*>(&object)) return &shape->graphics();
    return nullptr;
}

// A plain reference painter for vector parts: each object's drawing through
// its matrix, children on top.
void paintVectors(QPainter& painter, const DisplayObject& object, const QTransform& parent) {
    // Qt applies the left matrix first, so a point goes through the object's own matrix and then
    // through its parent's. Swapping the factors would misplace parts that are rotated or scaled.
    const QTransform here = object.matrix() * parent;
    if (const Graphics* graphics = graphicsOf(object)) {
        // setTransform replaces the painter's matrix instead of adding to it, which is why the
        // combined matrix has to be passed down the recursion.
        painter.setTransform(here);
        // Items are painted in list order, so later ones cover earlier ones. An item with a fill
        // is filled and its line is not looked at.
        for (const GraphicsItem& item : graphics->items()) {
            if (item.fill)
                painter.fillPath(item.path, item.brush());
            else if (item.line)
                painter.strokePath(item.path, item.line->pen());
        }
    }
    // Children are painted whether or not they are visible, and an object without graphics still
    // passes its matrix on to them.
    if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(&object))
        for (const auto& child : container->children())
            paintVectors(painter, *child, here);
}

QImage blank(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before painting or comparing.
    image.fill(Qt::transparent);
    return image;
}

// The colour of the first thing an object draws itself, when that is a solid fill.
std::uint32_t firstSolidFill(const DisplayObject* object) {
    // 0xDEAD is the answer for a null object, for one with no graphics or no items, and for a
    // first item that is a line or a fill that is not solid. Tests can then compare colours
    // directly and fail with a readable value. Children are not searched.
    const Graphics* graphics = object ? graphicsOf(*object) : nullptr;
    if (!graphics || graphics->items().empty() || !graphics->items().front().fill) return 0xDEADu;
    const auto* solid = std::get_if<SolidFill>(&*graphics->items().front().fill);
    return solid ? solid->color : 0xDEADu;
}

// Takes the largest difference of the four channels, so a fault in one channel is not averaged
// away: colours that differ by 4 in red alone have a distance of 4.
int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

} // namespace

// Checks with casts that the drawing's ids lead to the right classes, since a part is handed out
// as a general display object.
TEST_F(Assets, NamedPartsBecomeDisplayObjectsOfTheirKind) {
    const AssetInstance instance = SvgAsset::load(QStringLiteral("Parts"))->instantiate();
    for (const char* id : {"bg", "panel", "turned", "hiddenPart"})
        EXPECT_NE(std::dynamic_pointer_cast<Sprite>(instance.part(QString::fromLatin1(id))), nullptr) << id;
    for (const char* id : {"title", "caption", "widthText", "message"})
        EXPECT_NE(std::dynamic_pointer_cast<TextField>(instance.part(QString::fromLatin1(id))), nullptr)
            << id;
    for (const char* id : {"saveButton", "plainButton", "toggle"})
        EXPECT_NE(std::dynamic_pointer_cast<PushButton>(instance.part(QString::fromLatin1(id))), nullptr)
            << id;
    EXPECT_NE(std::dynamic_pointer_cast<Clip>(instance.part(QStringLiteral("redModeButton"))), nullptr);
    EXPECT_FALSE(instance.hasPart(QStringLiteral("fade"))); // a definition draws nothing by itself
    EXPECT_EQ(instance.part(QStringLiteral("bg"))->name(), QStringLiteral("bg"));
    EXPECT_EQ(instance.root()->getChildByName(QStringLiteral("panel")),
              instance.part(QStringLiteral("panel")));

    // Each instance has objects of its own.
    const AssetInstance second = SvgAsset::load(QStringLiteral("Parts"))->instantiate();
    // Both loads ask for the same asset, but a part changed in one instance must not change in the
    // other.
    EXPECT_NE(second.part(QStringLiteral("bg")), instance.part(QStringLiteral("bg")));
}

// The expected numbers are the positions written in the drawing; bounds and hit tests add the
// panel's own place, 20 and 80, to coordinates inside it.
TEST_F(Assets, PartsStandWhereTheDrawingPutsThem) {
    const AssetInstance instance = SvgAsset::load(QStringLiteral("Parts"))->instantiate();
    const auto panel = instance.sprite(QStringLiteral("panel"));
    EXPECT_EQ(panel->x(), 20);
    EXPECT_EQ(panel->y(), 80);
    // The rectangle from 0 to 100 and the circle around 150 with its 4-unit stroke.
    const QRectF bounds = panel->getBounds(instance.root().get());
    EXPECT_NEAR(bounds.left(), 20, 0.01);
    EXPECT_NEAR(bounds.top(), 80, 0.01);
    EXPECT_NEAR(bounds.right(), 20 + 172, 0.01);
    EXPECT_NEAR(bounds.bottom(), 80 + 50, 0.01);
    EXPECT_NEAR(instance.sprite(QStringLiteral("turned"))->rotation(), 30, 1e-9);
    const auto button = instance.button(QStringLiteral("saveButton"));
    EXPECT_EQ(button->x(), 300);
    EXPECT_EQ(button->y(), 200);
    // Hit tests follow the shapes: inside the circle, and beside it.
    EXPECT_TRUE(panel->hitTestPoint(20 + 150, 80 + 25, true));
    // This point lies inside the bounding box, which is 172 by 50, but right of the rectangle and
    // about 34 units from the circle's centre. With a test of the box alone it would count as a
    // hit.
    EXPECT_FALSE(panel->hitTestPoint(20 + 125, 80 + 2, true));
}

// Paints a part three ways, by Qt's SVG renderer, by the plain painter above and by the display
// tree's renderer, and holds the last two against the first.
TEST_F(Assets, VectorPartsDrawAsTheSvgRendererDrawsThem) {
    QFile file(kFixtures + QStringLiteral("/Parts.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QSvgRenderer reference(file.readAll());
    const AssetInstance instance = SvgAsset::load(QStringLiteral("Parts"))->instantiate();

    // At 3 times the size the parts are drawn again from their vectors, as crisp as the SVG renderer draws
    // them.
    for (const double scale : {1.0, 3.0})
        for (const char* id : {"bg", "panel", "turned"}) {
            const QString part = QString::fromLatin1(id);
            // The drawing measures 400 by 300 units, so scale 3 gives an image of 1200 by 900.
            const QSize size(static_cast<int>(400 * scale), static_cast<int>(300 * scale));
            QImage expected = blank(size);
            {
                // The painters live in blocks of their own so that they are finished before the
                // image is read.
                QPainter painter(&expected);
                painter.scale(scale, scale);
                // Qt stretches a single element over the given rectangle, or over the whole image
                // if there is none. Passing the element's own bounds keeps its size and place.
                reference.render(&painter, part, reference.boundsOnElement(part));
            }
            const DisplayObjectPtr object = instance.part(part);
            QImage plain = blank(size);
            {
                QPainter painter(&plain);
                painter.setRenderHint(QPainter::Antialiasing);
                // paintVectors multiplies in the object's own matrix itself, so just the scale is
                // passed.
                paintVectors(painter, *object, QTransform::fromScale(scale, scale));
            }
            QImage rendered = blank(size); // by the display tree's renderer, as the window paints
            {
                Renderer renderer;
                QPainter painter(&rendered);
                // The renderer is handed the complete matrix, the object's own included, unlike
                // paintVectors.
                renderer.render(*object, painter, {object->matrix() * QTransform::fromScale(scale, scale)});
            }
            for (const QImage* actual : {&plain, &rendered}) {
                // Edges may be antialiased a little differently; everything else matches.
                int painted = 0, differing = 0;
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        const QRgb e = expected.pixel(x, y);
                        if (qAlpha(e) != 0) ++painted;
                        // Counts differences over the whole image, so paint outside the expected
                        // shape is found as well as paint that is absent.
                        if (channelDistance(e, actual->pixel(x, y)) > 3) ++differing;
                    }
                const char* by = actual == &plain ? "plain painter" : "renderer";
                // Guards against comparing nearly blank images. The floor grows with the area: 500
                // pixels at scale 1 and 4500 at scale 3.
                EXPECT_GT(painted, 500 * scale * scale) << id;
                // Fewer than one in fifty of the painted pixels may differ; with 6000 painted, 119
                // pass and 120 fail.
                EXPECT_LT(differing, painted / 50) << id << " at " << scale << " by the " << by << ": "
                                                   << differing << " of " << painted << " pixels differ";
            }
        }
}

TEST_F(Assets, TextFieldsTakeTheirTextLookAndAnchorFromTheDrawing) {
    const AssetInstance instance = SvgAsset::load(QStringLiteral("Parts"))->instantiate();
    // The drawing places text by a point on the baseline, while a field is placed by its box. This
    // works back from the box to that point: the line's left edge plus nothing, half or all of its
    // width for left, centred or right text, and the baseline of the first line. The field must
    // have at least one line.
    const auto anchorOf = [](const TextField& field, TextAlign align) {
        const TextLine& line = field.layout().front();
        const double offset = align == TextAlign::Left     ? 0
                              : align == TextAlign::Center ? line.width / 2
                                                           : line.width;
        return QPointF(field.x() + line.x + offset, field.y() + line.baseline);
    };

    const auto title = instance.textField(QStringLiteral("title"));
    EXPECT_EQ(title->text(), QStringLiteral("Huvela"));
    EXPECT_EQ(title->textFormat().font, QStringLiteral("Arial"));
    EXPECT_EQ(title->textFormat().size, 24);
    EXPECT_EQ(title->textFormat().color, 0xFFFFFFu);
    EXPECT_TRUE(title->textFormat().bold);
    EXPECT_EQ(title->textFormat().align, TextAlign::Center);
    // A centred title keeps its middle at 200 however wide the font makes the text, so the check
    // does not depend on font metrics.
    EXPECT_NEAR(anchorOf(*title, TextAlign::Center).x(), 200, 1e-6);
    EXPECT_NEAR(anchorOf(*title, TextAlign::Center).y(), 40, 1e-6);
    EXPECT_EQ(title->type(), TextFieldType::Dynamic);

    const auto caption = instance.textField(QStringLiteral("caption"));
    EXPECT_EQ(caption->text(), QStringLiteral("Left text")); // the line break in the file is white space
    EXPECT_EQ(caption->textFormat().size, 12);
    EXPECT_EQ(caption->textFormat().color, 0x333333u);
    EXPECT_FALSE(caption->textFormat().bold);
    EXPECT_NEAR(anchorOf(*caption, TextAlign::Left).x(), 10, 1e-6);
    EXPECT_NEAR(anchorOf(*caption, TextAlign::Left).y(), 150, 1e-6);
    // The box of a dynamic field fits its text, with one gutter on either side.
    EXPECT_NEAR(caption->width(), caption->textWidth() + 2 * TextField::kGutter, 1e-6);

    const auto input = instance.textField(QStringLiteral("widthText"));
    EXPECT_EQ(input->type(), TextFieldType::Input);
    // An input field has a fixed width instead of one that follows its text. It is right-aligned,
    // so its anchor at 300 is the end of the line.
    EXPECT_EQ(input->width(), 80);
    EXPECT_EQ(input->textFormat().align, TextAlign::Right);
    EXPECT_NEAR(anchorOf(*input, TextAlign::Right).x(), 300, 1e-6);

    const auto message = instance.textField(QStringLiteral("message"));
    EXPECT_EQ(message->text(), QStringLiteral("First line\nSecond line"));
    EXPECT_TRUE(message->multiline());
    EXPECT_EQ(message->numLines(), 2);
    // The anchor of a text with several lines is the baseline of its first line.
    EXPECT_NEAR(anchorOf(*message, TextAlign::Left).y(), 200, 1e-6);
}

// The fills serve as marks to tell which drawn group became which state.
TEST_F(Assets, ButtonsTakeTheirStatesAndHiddenStatesAreStillDrawn) {
    const AssetInstance instance = SvgAsset::load(QStringLiteral("Parts"))->instantiate();
    const auto fillOf = [](const DisplayObjectPtr& state) { return firstSolidFill(state.get()); };
    const auto save = instance.button(QStringLiteral("saveButton"));
    EXPECT_EQ(fillOf(save->upState()), 0x808080u);
    EXPECT_EQ(fillOf(save->overState()), 0xA0A0A0u);
    EXPECT_EQ(fillOf(save->downState()), 0x404040u);
    // The button itself decides which state shows, so a state must not stay invisible because the
    // drawing hides it.
    EXPECT_TRUE(save->overState()->visible());
    EXPECT_EQ(save->hitTestState(), nullptr);

    const auto plain = instance.button(QStringLiteral("plainButton"));
    EXPECT_EQ(fillOf(plain->upState()), 0xFF00FFu);
    // States that the drawing lacks stay null and are not filled in with the up state.
    EXPECT_EQ(plain->overState(), nullptr);
    EXPECT_EQ(plain->downState(), nullptr);

    const auto hidden = instance.sprite(QStringLiteral("hiddenPart"));
    // An ordinary part that is hidden in the drawing stays hidden, in contrast to a button state,
    // but it keeps its graphics and can be shown later.
    EXPECT_FALSE(hidden->visible());
    EXPECT_EQ(fillOf(hidden), 0xFFFFFFu);
}

// The colour of the group on show tells the frames apart, while the toggle button must be present
// in both.
TEST_F(Assets, ClipsHaveOneFrameEachChildGroupWithSharedPartsInAll) {
    const AssetInstance instance = SvgAsset::load(QStringLiteral("Parts"))->instantiate();
    const auto clip = instance.clip(QStringLiteral("redModeButton"));
    const auto toggle = instance.button(QStringLiteral("toggle"));
    EXPECT_EQ(clip->x(), 200);
    ASSERT_EQ(clip->totalFrames(), 2);
    EXPECT_EQ(clip->currentFrame(), 1);
    // Skips the shared toggle and looks at the first other child, which is the group of the
    // current frame.
    const auto frameFill = [&] {
        for (const auto& child : clip->children())
            if (child != toggle) return firstSolidFill(child.get());
        return 0xDEADu;
    };
    EXPECT_EQ(frameFill(), 0xFF0000u);
    EXPECT_TRUE(clip->contains(toggle.get()));
    // Frames are counted from 1, so this is the last of the two.
    clip->gotoAndStop(2);
    EXPECT_EQ(frameFill(), 0x00FF00u);
    EXPECT_TRUE(clip->contains(toggle.get()));
    // The toggle and one group: the group of frame 1 must have left when frame 2 came in.
    EXPECT_EQ(clip->numChildren(), 2);

    // Here the whole drawing is a clip, so the instance's root is itself the animation and not a
    // container around it.
    const AssetInstance frames = SvgAsset::load(QStringLiteral("Frames"))->instantiate();
    const auto animation = frames.rootClip();
    ASSERT_EQ(animation->totalFrames(), 3);
    EXPECT_EQ(frames.root(), animation);
    // Drawn around the origin, as the file has it; frame 1 is the smallest circle.
    const QRectF first = animation->getBounds(animation.get());
    EXPECT_NEAR(first.left(), -5, 0.01);
    EXPECT_NEAR(first.width(), 10, 0.01);
}

TEST_F(Assets, AMissingPartLogsOneLineAndGivesAnEmptyObject) {
    const AssetInstance instance = SvgAsset::load(QStringLiteral("Parts"))->instantiate();
    // Created after loading, so that the counts below cover nothing but the lookups.
    support::LogCapture log;
    const auto missing = instance.sprite(QStringLiteral("nothingHere"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->numChildren(), 0);
    EXPECT_TRUE(missing->graphics().isEmpty());
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Assets] Parts: no part \"nothingHere\"")).size(), 1);

    // The part exists but is of another kind. The caller gets an empty text field all the same,
    // and the log gives a different reason from that for an absent part.
    const auto notText = instance.textField(QStringLiteral("bg"));
    ASSERT_NE(notText, nullptr);
    EXPECT_TRUE(notText->text().isEmpty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("the part \"bg\" is not a text field")).size(), 1);
    EXPECT_NE(instance.part(QStringLiteral("gone")), nullptr);
    // One line for each of the three failed lookups: nothingHere, bg and gone.
    EXPECT_EQ(log.lines().size(), 3);
}

TEST_F(Assets, AMissingOrBrokenAssetLogsOnceAndGivesEmptyInstances) {
    struct Case {
        const char* name;
        const char* logged;
    };
    // The third name would lead to a drawing that exists, since Parts is in the fixtures folder,
    // but it is refused because it contains a path.
    for (const Case& c : {Case{"NoSuchAsset", "Cannot load the asset \"NoSuchAsset\""},
                          Case{"Broken", "Cannot load the asset \"Broken\""},
                          Case{"../fixtures/Parts", "not a plain asset name"}}) {
        // A new capture for each name, so the count of one below is per asset.
        support::LogCapture log;
        const QString name = QString::fromLatin1(c.name);
        const auto asset = SvgAsset::load(name);
        ASSERT_NE(asset, nullptr) << c.name;
        EXPECT_TRUE(asset->isEmpty()) << c.name;
        // Loading the same name again gives an empty asset once more and must not add a log line.
        EXPECT_TRUE(SvgAsset::load(name)->isEmpty()) << c.name;
        const AssetInstance instance = asset->instantiate();
        EXPECT_EQ(instance.root()->numChildren(), 0) << c.name;
        EXPECT_NE(instance.button(QStringLiteral("saveButton")), nullptr) << c.name;
        EXPECT_NE(instance.rootClip(), nullptr) << c.name;
        // The single line covers two loads, the instance and the lookups of a button and a root
        // clip. Lookups in an empty asset are silent, unlike those for an absent part in a drawing
        // that loaded.
        ASSERT_EQ(log.lines().size(), 1) << c.name << ": " << log.lines().join(u'|').toStdString();
        EXPECT_TRUE(log.lines().front().contains(QString::fromLatin1(c.logged)))
            << log.lines().front().toStdString();
    }
}

TEST_F(Assets, RefusesFilesBeyondTheLimits) {
    QByteArray deep = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    // Opens more groups than the depth limit allows. They are closed again below, so the XML is
    // well formed and the depth is the only reason to refuse it.
    for (int i = 0; i < SvgDocument::kMaxDepth + 5; ++i)
        deep += "<g>";
    for (int i = 0; i < SvgDocument::kMaxDepth + 5; ++i)
        deep += "</g>";
    deep += "</svg>";
    support::LogCapture log;
    EXPECT_TRUE(SvgAsset::fromData(deep, QStringLiteral("Deep"))->isEmpty());
    // Well-formed XML whose root element is not svg is refused too.
    EXPECT_TRUE(SvgAsset::fromData("<html><body/></html>", QStringLiteral("NotSvg"))->isEmpty());
    // One line for each of the two inputs.
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Assets] Cannot load the asset")).size(), 2);
}
