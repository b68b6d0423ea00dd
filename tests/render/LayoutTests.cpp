// Headless parts of the renderer: UI layout and press targets, text layout, the meshes made in
// code, gathering the scene into batches, and the on-screen controls' state.
#include "engine/audio/AudioSource.h"
#include "engine/render/Font.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderScene.h"
#include "engine/render/TouchControlsModel.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "tests/support/SceneFixture.h"
#include "vehicle/CarSpec.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kb {
namespace {

// Builds small UI trees in code instead of loading a scene file, so each test can work out its
// rectangles by hand. Gather and Controls derive from it for the same type registration and
// helpers.
class Layout : public test::SceneFixture {
protected:
    // The component types are registered before the base set-up runs, so they are known by the
    // time the base class prepares the engine and scene.
    void SetUp() override {
        registerUiTypes();
        registerRenderTypes();
        registerAudioTypes();
        test::SceneFixture::SetUp();
    }
    // Both anchors sit on one point, so size is the element's own size in canvas units and does
    // not stretch with the parent. The pivot keeps its default, the centre, which is why an
    // element anchored at {0.5, 0.5} with no offset lies around the parent's middle.
    GameObject* uiObject(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 offset, Vec2 size) {
        GameObject* o = eng().createObject(name, parent);
        auto* rt = o->add<RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->offset = offset;
        rt->size = size;
        return o;
    }
    // The sort order also goes into the name, so canvases of different order can be told apart.
    GameObject* canvas(int sortOrder) {
        GameObject* c = eng().createObject("Canvas" + std::to_string(sortOrder));
        c->add<Canvas>()->sortOrder = sortOrder;
        return c;
    }
};

TEST_F(Layout, CanvasesScaleByTheSmallerRatioAndGrowOnTheLongerSide) {
    // The scale is the smaller of width / 1280 and height / 720. For 2560 x 720 that is min(2, 1)
    // = 1, and for 1280 x 1024 it is min(1, 1.42) = 1; the spare length becomes extra canvas.
    EXPECT_FLOAT_EQ(UiLayout::canvasScale(1280, 720), 1.0f);
    EXPECT_FLOAT_EQ(UiLayout::canvasScale(1920, 1080), 1.5f);
    EXPECT_FLOAT_EQ(UiLayout::canvasScale(2560, 720), 1.0f);
    EXPECT_FLOAT_EQ(UiLayout::canvasScale(1280, 1024), 1.0f);
    GameObject* c = canvas(0);
    GameObject* corner = uiObject(c, "Corner", {1, 0}, {-10, 10}, {100, 50});
    // With the pivot in the bottom right corner, the offset places that corner: 10 in from the
    // right edge and 10 up, as y counts from the bottom.
    corner->get<RectTransform>()->pivot = {1, 0};
    UiLayout l;
    l.build(eng(), 2560, 720);
    const UiElement* e = l.find(corner);
    ASSERT_NE(e, nullptr);
    // Anchored to the right edge of a wide window: it stays at the right edge.
    EXPECT_FLOAT_EQ(e->rect.x, 2560 - 10 - 100);
    EXPECT_FLOAT_EQ(e->rect.y, 10);
    // Building again replaces the elements, so the pointer is looked up anew. At scale 1.5 the
    // offset of 10 becomes 15 and the width of 100 becomes 150, which puts the left edge at 1920 -
    // 15 - 150 = 1755.
    l.build(eng(), 1920, 1080);
    e = l.find(corner);
    EXPECT_FLOAT_EQ(e->rect.x, 1920 - 15 - 150);
    EXPECT_FLOAT_EQ(e->rect.w, 150);
}

// Follows one point, the middle of the window, through changes to what lies there. The layout is
// built again after each change, so nothing here relies on a built layout noticing later edits.
TEST_F(Layout, ThePressGoesToTheTopmostButtonAndBubblesFromItsChildren) {
    GameObject* low = canvas(0);
    GameObject* high = canvas(5);
    GameObject* a = uiObject(low, "A", {0.5f, 0.5f}, {0, 0}, {200, 100});
    a->add<Image>();
    a->add<Button>();
    GameObject* label = uiObject(a, "Label", {0.5f, 0.5f}, {0, 0}, {150, 50});
    // The label has an image but no button of its own, and it lies wholly inside A. A hit on it
    // has to climb to the parent to find something to press.
    label->add<Image>();
    UiLayout l;
    l.build(eng(), 1280, 720);
    EXPECT_EQ(l.pressTarget({640, 360}), a) << "a child image passes the press to its button";
    // A covers x 540 to 740 and y 310 to 410, so this point hits nothing.
    EXPECT_EQ(l.pressTarget({1000, 600}), nullptr);
    // A panel on a canvas of higher sort order covers it: the press is swallowed.
    GameObject* panel = uiObject(high, "Panel", {0.5f, 0.5f}, {0, 0}, {400, 300});
    panel->add<Image>();
    l.build(eng(), 1280, 720);
    EXPECT_EQ(l.pressTarget({640, 360}), nullptr);
    // A null press target means either that nothing was hit or that something without a button
    // was; blocksPointer tells the two apart.
    EXPECT_TRUE(l.blocksPointer({640, 360}));
    // An image that does not take presses lets it through.
    panel->get<Image>()->raycastTarget = false;
    l.build(eng(), 1280, 720);
    EXPECT_EQ(l.pressTarget({640, 360}), a);
    // Not interactable, switched off or hidden: no target.
    a->get<Button>()->interactable = false;
    l.build(eng(), 1280, 720);
    EXPECT_EQ(l.pressTarget({640, 360}), nullptr);
    // The button is made interactable again so that the last null result can come only from A
    // being inactive, not from the state set before.
    a->get<Button>()->interactable = true;
    high->setActive(false);
    a->setActive(false);
    l.build(eng(), 1280, 720);
    EXPECT_EQ(l.pressTarget({640, 360}), nullptr);
    // An inactive object gets no element at all, so find returns null for it. Callers must check
    // before they use the result.
    EXPECT_EQ(l.find(a), nullptr);
}

// The higher canvas is created first on purpose: plain creation order would give the wrong answer,
// so the sort order has to decide.
TEST_F(Layout, LaterSiblingsAndHigherCanvasesComeLaterInDrawOrder) {
    GameObject* top = canvas(3);
    GameObject* bottom = canvas(-1);
    GameObject* first = uiObject(top, "First", {0.5f, 0.5f}, {}, {10, 10});
    GameObject* second = uiObject(top, "Second", {0.5f, 0.5f}, {}, {10, 10});
    GameObject* under = uiObject(bottom, "Under", {0.5f, 0.5f}, {}, {10, 10});
    UiLayout l;
    l.build(eng(), 1280, 720);
    // Turns an element into its place in the draw order by pointer subtraction. This holds only
    // while find returns a non-null pointer into the same array that elements() exposes.
    auto index = [&](GameObject* o) { return l.find(o) - l.elements().data(); };
    EXPECT_LT(index(under), index(first));
    EXPECT_LT(index(first), index(second));
}

// The fourth argument of build names the pressed object. The icon has the same size as its button,
// so after the press the two widths must still be equal.
TEST_F(Layout, ThePressedButtonSinksWithWhatIsOnIt) {
    GameObject* c = canvas(0);
    GameObject* b = uiObject(c, "B", {0.5f, 0.5f}, {}, {200, 100});
    GameObject* icon = uiObject(b, "Icon", {0.5f, 0.5f}, {}, {200, 100});
    UiLayout l;
    l.build(eng(), 1280, 720, b);
    EXPECT_LT(l.find(b)->rect.w, 200);
    // The button shrinks about its centre, which stays at 1280 / 2 = 640.
    EXPECT_FLOAT_EQ(l.find(b)->rect.x + l.find(b)->rect.w / 2, 640);
    EXPECT_FLOAT_EQ(l.find(icon)->rect.w, l.find(b)->rect.w) << "what is on it shrinks with it";
    // The canvas scale is 1 at this window size, so anything below 1 comes from the press.
    EXPECT_LT(l.find(icon)->scale, 1.0f) << "text on it too";
}

TEST(Text, DejaVuIsFoundAndLaysTextOut) {
    Engine engine;
    Font& f = Font::regular(engine);
    ASSERT_TRUE(f.trueType()) << "fonts-dejavu-core is installed on these machines";
    EXPECT_NE(f.path().find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_TRUE(Font::bold(engine).trueType());
    float w1 = f.measure("PLAY", 40), w2 = f.measure("PLAY AGAIN", 40);
    EXPECT_GT(w1, 40);
    EXPECT_GT(w2, w1 * 1.8f);
    EXPECT_NEAR(f.measure("PLAY", 80), 2 * w1, 1.0f);
    EXPECT_GT(Font::bold(engine).measure("PLAY", 40), w1) << "bold letters are wider";
    // Wrapping at the box's width, centred vertically.
    TextLayout t = f.layout("one two three four five six", 40, 200, 400, TextAlign::Left);
    // The 27 characters at size 40 cannot fit on two lines of 200. The box is tall enough for the
    // wrapped lines, so the size stays 40: text that can break is wrapped before it is shrunk.
    EXPECT_GE(t.lines, 3);
    EXPECT_LE(t.width, 201);
    EXPECT_FLOAT_EQ(t.size, 40);
    float top = 1e9f, bottom = -1e9f;
    for (auto& g : t.glyphs) {
        top = std::min(top, g.y);
        // Glyph sizes are in bitmap pixels, so they need the glyph's scale before they can be
        // added to its position.
        bottom = std::max(bottom, g.y + static_cast<float>(g.glyph->height) * g.scale);
    }
    // The box is 400 high, so its middle is 200. The slack is for ink that does not sit evenly
    // within its lines.
    EXPECT_NEAR((top + bottom) / 2, 200, 20);
    // Right alignment ends at the box's right edge.
    TextLayout r = f.layout("END", 40, 300, 60, TextAlign::Right);
    float right = 0;
    for (auto& g : r.glyphs) right = std::max(right, g.x + static_cast<float>(g.glyph->width) * g.scale);
    EXPECT_NEAR(right, 300, 12);
    // A word wider than the box shrinks the text.
    TextLayout s = f.layout("UNBREAKABLE", 60, 200, 80, TextAlign::Center);
    // There is no space to break at, so the size gives way instead; the extra 1 on the width
    // allows for rounding.
    EXPECT_LT(s.size, 60);
    EXPECT_LE(s.width, 201);
}

// Runs the same text on both sides of the switch between glyphs rasterised for their size and
// glyphs scaled from the shared bake. The switch lies somewhere above 96 and no higher than 120.
TEST(Text, SmallTextIsRasterisedForItsSizeOnWholePixelsAndLargeTextScalesTheBake) {
    Engine engine;
    Font& f = Font::regular(engine);
    struct Case {
        float px;
        bool raster;
        float size; // the size the glyphs are drawn at
    };
    const Case cases[] = {
        {9.4f, true, 9},     // an 800 x 600 window's smallest text
        {14.5f, true, 15},   // rounded to whole pixels
        {60, true, 60},
        {96, true, 96},
        {120, false, 120},   // big titles: the distance bake, scaled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.px);
        // The 0 x 0 box neither wraps nor shrinks the text, so the resulting size shows the
        // rounding alone, such as 14.5 to 15.
        TextLayout t = f.layout("Hill 1 of 5", c.px, 0, 0, TextAlign::Left);
        EXPECT_EQ(t.pixelAligned, c.raster);
        EXPECT_FLOAT_EQ(t.size, c.size);
        ASSERT_FALSE(t.glyphs.empty());
        for (const PlacedGlyph& g : t.glyphs) {
            EXPECT_EQ(g.glyph->coverage, c.raster);
            if (!c.raster) {
                // Baked glyphs are stretched from the bake size to the exact size asked for: 120
                // from a bake of 48 gives a scale of 2.5. They need not fall on whole pixels, so
                // the checks below are skipped for them.
                EXPECT_FLOAT_EQ(g.scale, c.px / f.bakeSize());
                continue;
            }
            EXPECT_FLOAT_EQ(g.scale, 1);
            EXPECT_FLOAT_EQ(g.x, std::round(g.x)) << "on a whole pixel";
            EXPECT_FLOAT_EQ(g.y, std::round(g.y));
        }
        // The same advances either way: a line is as wide rasterised as measured.
        EXPECT_NEAR(t.width, f.measure("Hill 1 of 5", t.size), 1.0f);
    }
    // An H rasterised for 13 px: the cap height of that size (not a 48 px bake's), inked.
    const Glyph& h = f.glyphAt('H', 13);
    // DejaVu capitals are about 0.73 of the font size: near 9.5 pixels at 13, but about 35 at 48.
    EXPECT_GE(h.height, 8);
    EXPECT_LE(h.height, 10);
    int ink = 0;
    // For a rasterised glyph the sdf bytes hold coverage instead of distances, so their sum
    // measures ink. The bound of 4080 equals two solid stems one pixel wide and eight high.
    for (uint8_t v : h.sdf) ink += v;
    EXPECT_GT(ink, 255 * 2 * 8) << "two stems and a bar";
    // Compares addresses, not contents: asking again for the same letter and size must return the
    // stored glyph, while another size gets an entry of its own.
    EXPECT_EQ(&f.glyphAt('H', 13), &h) << "rasterised once for the size";
    EXPECT_NE(&f.glyphAt('H', 14), &h);
}

// A window narrower than 4:3 gets a band of its full width and three quarters of that in height,
// centred. For 1080 x 2400 the height is 1080 * 3 / 4 = 810, and the bars are (2400 - 810) / 2 =
// 795 each. A minimised window must give an empty band, not a division by zero.
TEST(GameViewport, ATallWindowShowsTheGameInACentredBandOfFourByThree) {
    struct Case {
        int w, h;
        UiLayout::Viewport game;
    };
    const Case cases[] = {
        {1280, 720, {0, 0, 1280, 720}},    // 16:9: all of it
        {2400, 1080, {0, 0, 2400, 1080}},  // wider: all of it, the canvas grows sideways
        {800, 600, {0, 0, 800, 600}},      // 4:3: all of it, the canvas grows upward
        {1080, 2400, {0, 795, 1080, 810}}, // a phone held upright: a band, bars above and below
        {1000, 1000, {0, 125, 1000, 750}},
        {0, 0, {0, 0, 0, 0}},              // minimised
    };
    for (const Case& c : cases) EXPECT_EQ(UiLayout::gameViewport(c.w, c.h), c.game) << c.w << " x " << c.h;
}

TEST(Text, AMissingFontIsReportedAndTheBlockFontStandsIn) {
    // The capture has to exist before the font is made, because the constructor is what logs the
    // error.
    LogCapture log;
    Font f("", "NoSuchFont-Regular.ttf");
    EXPECT_FALSE(f.trueType());
    EXPECT_EQ(log.countStartingWith("error: no TrueType font NoSuchFont-Regular.ttf found"), 1);
    const Glyph& g = f.glyph('A');
    EXPECT_GT(g.width, 0);
    int inked = 0;
    // Counts the bytes in the upper half of the range as inside the letter.
    for (uint8_t v : g.sdf) inked += v > 128;
    EXPECT_GT(inked, 20) << "the stand-in glyph has pixels";
    EXPECT_GT(f.layout("HELLO", 32, 400, 60, TextAlign::Center).glyphs.size(), 4u);
}

TEST(Text, Utf8DecodesAndMalformedBytesBecomeReplacements) {
    // The second character takes two bytes: the low five bits of C3 and the low six of A9 join to
    // 0xE9.
    EXPECT_EQ(decodeUtf8("A\xC3\xA9"), (std::vector<uint32_t>{'A', 0xE9}));
    EXPECT_EQ(decodeUtf8("\xE2\x82\xAC"), (std::vector<uint32_t>{0x20AC}));
    // A lead byte with nothing after it gives one replacement character, and decoding stops at the
    // end of the string.
    EXPECT_EQ(decodeUtf8("\xC3"), (std::vector<uint32_t>{0xFFFD}));
    // FF cannot start a sequence, so it alone is replaced and the x after it survives.
    EXPECT_EQ(decodeUtf8("\xFFx"), (std::vector<uint32_t>{0xFFFD, 'x'}));
}

TEST(Meshes, EveryNamedMeshExistsAndFacesOutward) {
    for (const char* name : {"ground", "marking", "barrier", "cone", "wall", "coin", "fuelcan", "gatepost", "gatebanner", "bay",
                             "bayoutline", "box", "cylinder", "sphere", "car0", "car1", "car2", "car3", "car4", "wheel",
                             "showroom", "mirrorfloor"}) {
        const MeshData* m = MeshLibrary::find(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_GT(m->triangleCount(), 0u) << name;
        // Meshes carry no index list: every three vertices in a row form one triangle, which is
        // what the loop below steps through.
        EXPECT_EQ(m->vertices.size() % 3, 0u);
    }
    EXPECT_EQ(MeshLibrary::find("teapot"), nullptr);
    // Closed convex shapes: every face turns away from the middle.
    for (const char* name : {"box", "sphere", "cylinder"}) {
        const MeshData* m = MeshLibrary::find(name);
        for (size_t i = 0; i < m->vertices.size(); i += 3) {
            const MeshVertex &a = m->vertices[i], &b = m->vertices[i + 1], &c = m->vertices[i + 2];
            Vec3 pa{a.x, a.y, a.z}, pb{b.x, b.y, b.z}, pc{c.x, c.y, c.z};
            // The cross product of two edges gives the side the winding faces. Its dot product
            // with the triangle's centre is positive when it points away from the origin, a test
            // that works only for convex shapes built around the origin. A triangle without area
            // gives 0 and fails too.
            Vec3 n = (pb - pa).cross(pc - pa);
            EXPECT_GT(n.dot((pa + pb + pc) / 3.0f), 0) << name << " triangle " << i / 3;
        }
    }
    const MeshData* ground = MeshLibrary::find("ground");
    EXPECT_FLOAT_EQ(ground->boundsMin.y, 0);
    EXPECT_FLOAT_EQ(ground->boundsMax.x - ground->boundsMin.x, 1);
    const MeshData* barrier = MeshLibrary::find("barrier");
    EXPECT_NEAR(barrier->boundsMax.x - barrier->boundsMin.x, 3.0f, 0.01f);
    EXPECT_FLOAT_EQ(barrier->boundsMin.y, 0);
}

TEST(Meshes, TheFiveCarsAreSizedLikeTheVehiclePackagesCars) {
    std::vector<Vec3> extents;
    // The pairing is by position: entry i of the spec table belongs to the mesh named "car" plus
    // i, so reordering the table means reordering the meshes as well.
    for (size_t i = 0; i < vehicle::kCarSpecs.size(); ++i) {
        const auto& spec = vehicle::kCarSpecs[i];
        std::string name = "car" + std::to_string(i);
        const MeshData* m = MeshLibrary::find(name);
        const CarGeometry* g = carGeometry(name);
        // Both lookups return null for an unknown name, and both results are dereferenced below,
        // so the test stops here if either fails.
        ASSERT_TRUE(m && g) << name;
        EXPECT_FLOAT_EQ(g->length, spec.length) << spec.name;
        EXPECT_FLOAT_EQ(g->width, spec.width) << spec.name;
        EXPECT_FLOAT_EQ(g->height, spec.height) << spec.name;
        EXPECT_FLOAT_EQ(g->wheelBase, spec.wheelBase) << spec.name;
        // The body's extent matches (bumpers and roof rails may add a few centimetres).
        EXPECT_NEAR(m->boundsMax.z - m->boundsMin.z, spec.length, 0.1f) << spec.name;
        EXPECT_NEAR(m->boundsMax.x - m->boundsMin.x, spec.width, 0.05f) << spec.name;
        EXPECT_NEAR(m->boundsMax.y, spec.height, 0.08f) << spec.name;
        // Wheels 0 and 2 are a front and a rear one, so their distance along z is the wheel base.
        EXPECT_NEAR(g->wheels[0].z - g->wheels[2].z, spec.wheelBase, 1e-4f);
        EXPECT_LT(g->wheels[0].x, 0) << "front left is on the left";
        EXPECT_GT(g->wheels[0].z, 0) << "front is +z";
        extents.push_back(m->boundsMax - m->boundsMin);
    }
    // Compares each pair of bodies once, to catch two car names that yield the same shape.
    for (size_t i = 0; i < extents.size(); ++i)
        for (size_t j = i + 1; j < extents.size(); ++j) EXPECT_NE(extents[i], extents[j]) << "cars " << i << " and " << j;
    // Names past the last car, and meshes that are not cars, have no car geometry even where a
    // mesh of that name exists.
    EXPECT_EQ(carGeometry("car5"), nullptr);
    EXPECT_EQ(carGeometry("box"), nullptr);
}

class Gather : public Layout {};

TEST_F(Gather, ObjectsOfOneMeshShareABatchAndSwitchedOffOnesAreLeftOut) {
    auto make = [&](const std::string& mesh, Vec3 at) {
        GameObject* o = eng().createObject(mesh);
        o->transform().setLocalPosition(at);
        o->add<MeshRenderer>()->mesh = mesh;
        return o;
    };
    for (int i = 0; i < 50; ++i) make("barrier", {static_cast<float>(i), 0, 0});
    make("cone", {0, 0, 5});
    GameObject* off = make("cone", {1, 0, 5});
    off->get<MeshRenderer>()->setEnabled(false);
    GameObject* hidden = make("cone", {2, 0, 5});
    hidden->setActive(false);
    // The renderer is given a plain pointer to this local texture, so it has to stay alive until
    // the frame has been collected.
    Texture tex;
    tex.width = tex.height = 1;
    tex.rgba = {255, 0, 0, 255};
    make("barrier", {0, 0, 9})->get<MeshRenderer>()->mainTexture = &tex;
    RenderFrame f;
    collectRenderFrame(eng(), f);
    // The scene has no camera, yet the batches are still gathered.
    EXPECT_FALSE(f.hasCamera);
    ASSERT_EQ(f.batches.size(), 3u) << "barriers, textured barrier, cones";
    size_t barriers = 0, cones = 0;
    for (auto& b : f.batches) {
        // Two batches use the barrier mesh, so the missing texture picks out the plain one.
        if (b.mesh == MeshLibrary::find("barrier") && !b.texture) barriers = b.instances.size();
        if (b.mesh == MeshLibrary::find("cone")) cones = b.instances.size();
    }
    EXPECT_EQ(barriers, 50u);
    EXPECT_EQ(cones, 1u);
    // 50 plain barriers, one textured barrier and one cone make 52; the disabled renderer and the
    // inactive object add nothing.
    EXPECT_EQ(f.instanceCount, 52u);
}

TEST_F(Gather, CarsGetFourWheelsThatFollowWheelChildrenOrTheProvider) {
    GameObject* car = eng().createObject("Car");
    car->add<MeshRenderer>()->mesh = "car1";
    const MeshData* wheel = MeshLibrary::find("wheel");
    const CarGeometry* g = carGeometry("car1");
    // Gathers a fresh frame on each call and reads where each wheel is drawn. Elements 12 to 14 of
    // the column-major matrix are its translation, and since the car stands at the origin they can
    // be compared with positions in the car's own space.
    auto wheelPositions = [&] {
        RenderFrame f;
        collectRenderFrame(eng(), f);
        std::vector<Vec3> out;
        for (auto& b : f.batches)
            if (b.mesh == wheel)
                for (auto& inst : b.instances) out.push_back({inst.model[12], inst.model[13], inst.model[14]});
        return out;
    };
    auto fixed = wheelPositions();
    ASSERT_EQ(fixed.size(), 4u);
    EXPECT_NEAR(fixed[0].z, g->wheels[0].z, 1e-4f);
    // A child named wheelFL moves that wheel.
    GameObject* fl = eng().createObject("wheelFL", car);
    fl->transform().setLocalPosition({-2, 0.5f, 3});
    auto moved = wheelPositions();
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_NEAR(moved[0].x, -2, 1e-4f);
    eng().destroy(fl);
    // One frame is stepped after the destroy so that the child is gone before the wheels are
    // gathered again.
    eng().stepFrames(1);
    // The provider places the others.
    setWheelPoseProvider(eng(), [](const GameObject&, int i, WheelPose& p) {
        // The wheel's index becomes its z, so a drawn wheel shows which index it was placed for.
        // Returning true tells the renderer to use this pose.
        p.position = {0, 1, static_cast<float>(i)};
        return true;
    });
    auto provided = wheelPositions();
    ASSERT_EQ(provided.size(), 4u);
    EXPECT_NEAR(provided[3].z, 3, 1e-4f);
    EXPECT_NEAR(provided[3].y, 1, 1e-4f);
    // Wheel children with renderers of their own (the car prefabs) follow the provider too.
    GameObject* rr = eng().createObject("wheelRR", car);
    rr->transform().setLocalPosition({5, 5, 5});
    rr->add<MeshRenderer>()->mesh = "wheel";
    auto withChild = wheelPositions();
    setWheelPoseProvider(eng(), nullptr);
    // Still four, not five: a wheel child with its own renderer takes the place of the car's
    // built-in wheel.
    ASSERT_EQ(withChild.size(), 4u);
    // The child's wheel may be gathered in another order than the built-in ones, so it is searched
    // for by its pose, z = 3 and y = 1, and not by index.
    bool found = false;
    for (Vec3 p : withChild) found = found || (std::fabs(p.z - 3) < 1e-4f && std::fabs(p.y - 1) < 1e-4f);
    EXPECT_TRUE(found) << "the wheelRR child is drawn at the provider's pose";
    auto plain = wheelPositions();
    bool atChild = false;
    for (Vec3 p : plain) atChild = atChild || std::fabs(p.x - 5) < 1e-4f;
    EXPECT_TRUE(atChild) << "without a provider it is where the child is";
}

// Drives the on-screen controls with made-up fingers and records what they publish, so tests can
// check both the latest output and how often it was sent.
class Controls : public Layout {
protected:
    void SetUp() override {
        Layout::SetUp();
        // The sink needs an engine, so it is set after the base set-up. It captures this fixture,
        // whose fields must outlive any update of the controls.
        TouchControls::setOutputSink(eng(), [this](const TouchControlsOutput& o) {
            published = o;
            ++publishes;
        });
        GameObject* c = canvas(0);
        controls = eng().createObject("Controls", c);
        auto* rt = controls->add<RectTransform>();
        // Anchors in opposite corners with a size of zero stretch the controls over the whole
        // canvas.
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->size = {0, 0};
        tc = controls->add<TouchControls>();
    }
    // Runs one step of the controls. The list holds every finger that is down, as an id and a
    // position, so a finger left out has been lifted. The layout is built first, so changes to the
    // scene take effect in the same step.
    void update(std::vector<HeldPointer> held, float dt = 1.0f / 60) {
        layout.build(eng(), 1280, 720);
        TouchControlsModel::of(eng()).update(layout, held, dt);
    }
    // The result of shown is dereferenced, so the controls must be visible, and the widget layout
    // must be chosen before this is called.
    TouchControlsModel::Geometry geom() {
        layout.build(eng(), 1280, 720);
        return TouchControlsModel::geometry(*TouchControlsModel::shown(layout));
    }
    GameObject* controls = nullptr;
    TouchControls* tc = nullptr;
    UiLayout layout;
    TouchControlsOutput published;
    int publishes = 0;
};

TEST_F(Controls, ButtonsAndPedalsAreHeldWhileTouched) {
    tc->layout = 0;
    auto g = geom();
    EXPECT_EQ(TouchControlsModel::of(eng()).widgetAt(layout, g.left), TouchControlsModel::LeftButton);
    EXPECT_EQ(TouchControlsModel::of(eng()).widgetAt(layout, {640, 600}), TouchControlsModel::None);
    // The arrow buttons are given by their centres but the pedals as rectangles from their lower
    // left corner, hence the half width and height.
    update({{1, g.left}, {2, {g.gas.x + g.gas.w / 2, g.gas.y + g.gas.h / 2}}});
    EXPECT_TRUE(published.left);
    EXPECT_TRUE(published.accelerate);
    EXPECT_FALSE(published.right);
    // The finger slides over to the right button.
    update({{1, g.right}, {2, {g.gas.x + g.gas.w / 2, g.gas.y + g.gas.h / 2}}});
    EXPECT_FALSE(published.left);
    EXPECT_TRUE(published.right);
    // No fingers at all must bring the output back to its default state, with nothing left held.
    update({});
    EXPECT_EQ(published, TouchControlsOutput{});
    // A press that starts away from the widgets never drives them.
    update({{3, {640, 400}}});
    // The id is unchanged, so this is the same press moved onto the button, not a new one. Where a
    // press began decides whether it may drive the controls.
    update({{3, g.left}});
    EXPECT_FALSE(published.left);
}

TEST_F(Controls, TheWheelTurnsWithTheDragAndComesBackWhenLetGo) {
    // Here the widget layout comes from a source function instead of the component's own field. It
    // is set before geom, so that the geometry is the steering wheel's.
    TouchControls::setLayoutSource(eng(), [] { return 2; });
    auto g = geom();
    Vec2 top{g.wheel.x, g.wheel.y + g.wheelRadius * 0.8f};
    Vec2 right{g.wheel.x + g.wheelRadius * 0.8f, g.wheel.y};
    update({{7, top}});
    update({{7, right}});
    // Positive angles are clockwise, and the turn is measured from where the finger took hold, not
    // from the top of the wheel.
    EXPECT_NEAR(published.wheelAngle, 90, 0.5f) << "a quarter turn clockwise";
    Vec2 bottom{g.wheel.x, g.wheel.y - g.wheelRadius * 0.8f};
    Vec2 left{g.wheel.x - g.wheelRadius * 0.8f, g.wheel.y};
    // The drag goes round in quarter turns, because a half turn in one step could be read either
    // way. The finger travels 360 degrees in all, but the angle stops at 180.
    update({{7, bottom}});
    update({{7, left}});
    update({{7, top}});
    EXPECT_NEAR(published.wheelAngle, 180, 0.5f) << "held at full lock";
    update({}, 0.1f);
    // Letting go turns the wheel back at 540 degrees a second, so 0.1 seconds takes off 54 and
    // leaves 126.
    EXPECT_NEAR(published.wheelAngle, 180 - 54, 0.5f);
    // Three more steps are enough to use up the 126 degrees; the others show that the wheel rests
    // at exactly 0 and does not swing past it.
    for (int i = 0; i < 10; ++i) update({}, 0.1f);
    EXPECT_EQ(published.wheelAngle, 0);
}

TEST_F(Controls, TheStickReportsItsOffsetWithinItsRim) {
    tc->layout = 3;
    auto g = geom();
    // The finger first takes hold at the centre, then drags; the output is its offset as a
    // fraction of the stick's radius.
    update({{4, g.stick}});
    update({{4, {g.stick.x + g.stickRadius * 0.5f, g.stick.y + g.stickRadius * 0.25f}}});
    EXPECT_NEAR(published.joystick.x, 0.5f, 1e-3f);
    EXPECT_NEAR(published.joystick.y, 0.25f, 1e-3f);
    // Three radii below the centre is cut back to the rim, so y is -1 and not -3.
    update({{4, {g.stick.x, g.stick.y - g.stickRadius * 3}}});
    EXPECT_NEAR(published.joystick.y, -1, 1e-3f);
    EXPECT_FALSE(published.accelerate) << "no pedals with the stick";
    update({});
    EXPECT_EQ(published.joystick, Vec2{});
}

TEST_F(Controls, HiddenControlsLetGoOfEverything) {
    tc->layout = 0;
    auto g = geom();
    update({{1, g.left}});
    EXPECT_TRUE(published.left);
    controls->setActive(false);
    // The count is kept from before the step, to show that hiding the controls publishes the
    // release exactly once although the finger is still down.
    int before = publishes;
    update({{1, g.left}});
    EXPECT_EQ(publishes, before + 1);
    EXPECT_FALSE(published.left);
    EXPECT_EQ(TouchControlsModel::of(eng()).widgetAt(layout, g.left), TouchControlsModel::None);
}

} // namespace
} // namespace kb

namespace kb {
namespace {

TEST(NullRendererTest, AHeadlessRunDrawsNothingButSeesEveryRenderPhase) {
    EngineConfig cfg;
    Engine e(cfg);
    // The engine takes ownership of the renderer, so the test reaches it afterwards by its type.
    e.addSystem(std::make_unique<NullRenderer>());
    e.stepFrames(3);
    ASSERT_NE(e.system<NullRenderer>(), nullptr);
    EXPECT_EQ(e.system<NullRenderer>()->stats().frames, 3);
    EXPECT_EQ(e.system<NullRenderer>()->stats().drawCalls, 0);
}

} // namespace
} // namespace kb
