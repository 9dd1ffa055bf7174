#include "platform/scroll/TouchScrollPane.h"

#include "support/HeadlessStage.h"

#include "platform/events/MouseEvent.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace platform;

namespace {

std::shared_ptr<Sprite> filledSprite(double width, double height) {
    auto sprite = std::make_shared<Sprite>();
    sprite->graphics().beginFill(0x336699);
    sprite->graphics().drawRect(0, 0, width, height);
    sprite->graphics().endFill();
    return sprite;
}

// A 200 × 100 pane at (50, 50) on the stage over 600 × 400 of content.
class TouchScrollPaneTest : public testing::Test {
protected:
    TouchScrollPaneTest() {
        pane->setPosition(50, 50);
        pane->setSize(200, 100);
        pane->setContent(content);
        stage.stage().addChild(pane);
    }

    // Press, pass the threshold with a first move, then the moves that count.
    void dragFrom(QPointF press, QPointF begin, std::initializer_list<QPointF> moves) {
        stage.press(press.x(), press.y());
        stage.move(begin.x(), begin.y());
        QPointF last = begin;
        for (const QPointF& p : moves) {
            stage.move(p.x(), p.y());
            last = p;
        }
        stage.release(last.x(), last.y());
    }

    QPointF position() const { return {pane->horizontalScrollPosition(), pane->verticalScrollPosition()}; }

    support::HeadlessStage stage;
    std::shared_ptr<TouchScrollPane> pane = std::make_shared<TouchScrollPane>(ScrollDirection::Both);
    std::shared_ptr<Sprite> content = filledSprite(600, 400);
};

} // namespace

TEST_F(TouchScrollPaneTest, ADragPansTheContentUnderTheFinger) {
    dragFrom({150, 100}, {150, 85}, {{100, 60}});
    EXPECT_EQ(position(), QPointF(50, 25));
    EXPECT_TRUE(pane->isScrolling());
    // The content point now at the viewport's top-left corner is (50, 25).
    EXPECT_EQ(content->localToGlobal(QPointF(50, 25)), QPointF(50, 50));
    // A second drag goes on from there.
    dragFrom({150, 100}, {165, 100}, {{185, 110}});
    EXPECT_EQ(position(), QPointF(30, 15));
}

TEST_F(TouchScrollPaneTest, DragsStopAtTheEndsOfTheContent) {
    struct Case {
        QPointF to;
        QPointF expected;
    };
    const Case cases[] = {
        {{-3000, -3000}, {400, 300}}, // content 600 × 400 in a 200 × 100 viewport
        {{3000, 3000}, {0, 0}},
        {{-3000, 3000}, {400, 0}},
    };
    for (const Case& c : cases) {
        dragFrom({150, 100}, {150, 120}, {c.to});
        EXPECT_EQ(position(), c.expected) << c.to.x() << ", " << c.to.y();
    }
}

TEST_F(TouchScrollPaneTest, MovesAreMeasuredInThePanesUnits) {
    pane->setScale(2); // a 40-pixel move on the stage is 20 units of the pane
    dragFrom({150, 100}, {150, 115}, {{110, 75}});
    EXPECT_EQ(position(), QPointF(20, 20));
    // Its bounds are the viewport's, at its scale.
    EXPECT_EQ(pane->width(), 400);
    EXPECT_EQ(pane->height(), 200);
}

TEST_F(TouchScrollPaneTest, AVerticalPaneFollowsOnlyVerticalMoves) {
    pane->setScrollDirection(ScrollDirection::Vertical);
    dragFrom({150, 100}, {100, 100}, {{60, 100}});
    EXPECT_FALSE(pane->isScrolling());
    EXPECT_EQ(position(), QPointF(0, 0));
    dragFrom({150, 100}, {140, 85}, {{60, 65}});
    EXPECT_TRUE(pane->isScrolling());
    EXPECT_EQ(position(), QPointF(0, 20));
}

TEST_F(TouchScrollPaneTest, ATapIsNotAScrollAndADragIsNoTap) {
    int clicks = 0;
    content->addEventListener(MouseEvent::CLICK, [&](Event&) { ++clicks; });
    stage.press(150, 100);
    stage.move(156, 106); // within the threshold of 10 stage pixels
    stage.release(156, 106);
    EXPECT_FALSE(pane->isScrolling());
    EXPECT_EQ(position(), QPointF(0, 0));
    EXPECT_EQ(clicks, 1);

    dragFrom({150, 100}, {150, 120}, {{150, 130}});
    EXPECT_TRUE(pane->isScrolling());
    EXPECT_EQ(clicks, 1); // press and release on the content, but it was a drag
    EXPECT_TRUE(pane->isScrolling()) << "still known after the release";
    stage.press(150, 100);
    EXPECT_FALSE(pane->isScrolling()) << "a new touch starts afresh";
    stage.release(150, 100);
    EXPECT_EQ(clicks, 2);
}

TEST_F(TouchScrollPaneTest, TheDragFollowsThePointerAnywhereUntilTheRelease) {
    // Something beside the pane that keeps pointer moves to itself.
    auto greedy = filledSprite(300, 300);
    greedy->setPosition(400, 0);
    greedy->addEventListener(MouseEvent::MOUSE_MOVE, [](Event& e) { e.stopPropagation(); });
    stage.stage().addChild(greedy);

    stage.press(150, 100);
    stage.move(165, 100);
    stage.move(465, 100); // over the greedy sprite
    EXPECT_EQ(position(), QPointF(0, 0)) << "held at the left end";
    stage.move(115, 100);
    EXPECT_EQ(position(), QPointF(50, 0));
    stage.move(-35, 700); // over nothing but the stage
    stage.release(-35, 700);
    EXPECT_EQ(position(), QPointF(200, 0));
    stage.move(500, 100);
    EXPECT_EQ(position(), QPointF(200, 0)) << "nothing after the release";
}

TEST_F(TouchScrollPaneTest, APressStoppedInsideTheContentDoesNotScroll) {
    auto slider = filledSprite(100, 40);
    slider->addEventListener(MouseEvent::MOUSE_DOWN, [](Event& e) { e.stopPropagation(); });
    content->addChild(slider); // at (50, 50) .. (150, 90) on the stage
    dragFrom({100, 70}, {100, 100}, {{100, 20}});
    EXPECT_FALSE(pane->isScrolling());
    EXPECT_EQ(position(), QPointF(0, 0));
}

TEST_F(TouchScrollPaneTest, OnlyTheViewportShowsAndTakesPresses) {
    const auto under = stage.stage().targetAt(100, 200); // below the viewport, over the content
    EXPECT_NE(under.get(), content.get());
    EXPECT_EQ(stage.stage().targetAt(100, 100).get(), content.get());
    pane->setVerticalScrollPosition(300);
    EXPECT_EQ(stage.stage().targetAt(100, 100).get(), content.get());
    pane->setVerticalScrollPosition(350); // the content ends 50 into the viewport
    EXPECT_NE(stage.stage().targetAt(100, 120).get(), content.get());
    EXPECT_EQ(stage.stage().targetAt(100, 80).get(), content.get());
}

TEST_F(TouchScrollPaneTest, WrittenPositionsStandUntilUpdateBringsThemIntoRange) {
    // A zoom container 1.5 times the view, as the canvas holds it.
    auto zoomed = filledSprite(300, 150);
    pane->setContent(zoomed);
    EXPECT_EQ(content->parent(), nullptr);

    // Back to zoom 1 from 0.5: positions written first, then the scale.
    zoomed->setScale(0.5);
    pane->update();
    pane->setHorizontalScrollPosition(50);
    pane->setVerticalScrollPosition(25);
    zoomed->setScale(1);
    EXPECT_EQ(position(), QPointF(50, 25));
    EXPECT_EQ(zoomed->localToGlobal(QPointF(50, 25)), QPointF(50, 50));

    // Zoom 2: the positions scale with it and stay in the larger range.
    zoomed->setScale(2);
    pane->setHorizontalScrollPosition(100);
    pane->setVerticalScrollPosition(50);
    pane->update();
    EXPECT_EQ(pane->maxHorizontalScrollPosition(), 400);
    EXPECT_EQ(pane->maxVerticalScrollPosition(), 200);
    EXPECT_EQ(position(), QPointF(100, 50));
    EXPECT_EQ(zoomed->localToGlobal(QPointF(50, 25)), QPointF(50, 50));

    // Zoom 0.5: the content fits in the viewport and the range is empty.
    zoomed->setScale(0.5);
    pane->update();
    EXPECT_EQ(position(), QPointF(0, 0));
    EXPECT_EQ(pane->maxHorizontalScrollPosition(), 0);
}

TEST_F(TouchScrollPaneTest, PositionsThatAreNoNumbersAreIgnoredAndDragsStillWork) {
    pane->setHorizontalScrollPosition(30);
    pane->setVerticalScrollPosition(20);
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        pane->setHorizontalScrollPosition(bad);
        pane->setVerticalScrollPosition(bad);
        EXPECT_EQ(position(), QPointF(30, 20)) << bad;
    }
    pane->update();
    dragFrom({150, 100}, {150, 85}, {{140, 80}});
    // Measured from where the touch became a scroll: 10 left and 5 up.
    EXPECT_EQ(position(), QPointF(40, 25));
    EXPECT_EQ(content->localToGlobal(QPointF(40, 25)), QPointF(50, 50));
}
