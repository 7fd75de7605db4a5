#include "platform/d3d9/display/frame_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/reference/picture32.h"

namespace d3d9 {
namespace {

// A picture presented with an id; its rows are padded with bytes that do not belong to it, every
// byte `fill`.
struct Frame {
  Frame(int width, int height, std::uint8_t fill, std::uint64_t id = 0)
      : picture(reference::Picture32::Padded(width, height, 8, fill)), frameId(id) {}
  FrameView View() const { return picture.View(frameId); }

  reference::Picture32 picture;
  std::uint64_t frameId;
};

TEST(FrameCache, TwoFramesInTurnAreEachTakenOnce) {
  FrameCache cache(2);
  const Frame a(8, 4, 0x11, 1);
  const Frame b(8, 4, 0x22, 2);
  const FrameCache::Place firstA = cache.Find(a.View());
  const FrameCache::Place firstB = cache.Find(b.View());
  EXPECT_FALSE(firstA.holdsFrame);
  EXPECT_FALSE(firstB.holdsFrame);
  EXPECT_NE(firstA.slot, firstB.slot);
  for (int i = 0; i < 5; ++i) {
    const FrameCache::Place againA = cache.Find(a.View());
    const FrameCache::Place againB = cache.Find(b.View());
    EXPECT_TRUE(againA.holdsFrame);
    EXPECT_TRUE(againB.holdsFrame);
    EXPECT_EQ(againA.slot, firstA.slot);
    EXPECT_EQ(againB.slot, firstB.slot);
  }
}

// Frames are known by their id alone: the same pixels without one are taken again each time,
// and leave their slot holding nothing, not even for a later frame without an id.
TEST(FrameCache, FramesWithoutAnIdAreNeverKnownAgain) {
  FrameCache cache(2);
  const Frame frame(8, 4, 0x33);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(cache.Find(frame.View()).holdsFrame) << "present " << i;
  const Frame kept(8, 4, 0x33, 9);
  ASSERT_FALSE(cache.Find(kept.View()).holdsFrame);
  EXPECT_FALSE(cache.Find(frame.View()).holdsFrame);
  EXPECT_TRUE(cache.Find(kept.View()).holdsFrame) << "the frame without an id took the other slot";
}

TEST(FrameCache, FramesWithAnIdAreKnownByIt) {
  FrameCache cache(2);
  Frame frame(8, 4, 0x44, 7);
  ASSERT_FALSE(cache.Find(frame.View()).holdsFrame);
  EXPECT_TRUE(cache.Find(frame.View()).holdsFrame);
  frame.frameId = 8;
  EXPECT_FALSE(cache.Find(frame.View()).holdsFrame) << "a new id, the same pixels";
  frame.frameId = 0;
  EXPECT_FALSE(cache.Find(frame.View()).holdsFrame) << "no id: not the frames kept by id";
  EXPECT_FALSE(cache.Find(frame.View()).holdsFrame);
}

TEST(FrameCache, AnotherSizeIsAnotherFrame) {
  FrameCache cache(2);
  const Frame wide(8, 4, 0x55, 3);
  const Frame tall(4, 8, 0x55, 3);
  ASSERT_FALSE(cache.Find(wide.View()).holdsFrame);
  EXPECT_FALSE(cache.Find(tall.View()).holdsFrame);
}

TEST(FrameCache, AThirdFrameTakesTheSlotUsedLongestAgo) {
  FrameCache cache(2);
  const Frame a(8, 4, 1, 1), b(8, 4, 2, 2), c(8, 4, 3, 3);
  const std::size_t slotA = cache.Find(a.View()).slot;
  const std::size_t slotB = cache.Find(b.View()).slot;
  cache.Find(a.View());
  const FrameCache::Place placeC = cache.Find(c.View());
  EXPECT_FALSE(placeC.holdsFrame);
  EXPECT_EQ(placeC.slot, slotB);
  EXPECT_TRUE(cache.Find(a.View()).holdsFrame);
  EXPECT_EQ(cache.Find(a.View()).slot, slotA);
  EXPECT_FALSE(cache.Find(b.View()).holdsFrame);
}

TEST(FrameCache, ASlotThatCouldNotBeFilledHoldsNothing) {
  FrameCache cache(2);
  const Frame a(8, 4, 1, 5);
  const FrameCache::Place place = cache.Find(a.View());
  cache.Forget(place.slot);
  EXPECT_FALSE(cache.Find(a.View()).holdsFrame);
  cache.Clear();
  EXPECT_FALSE(cache.Find(a.View()).holdsFrame);
}

}  // namespace
}  // namespace d3d9
