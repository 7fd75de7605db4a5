// Taking a lost display again on the headless display: the steps a Direct3D 9 program takes,
// and what they leave for the next frame.

#include <gtest/gtest.h>

#include "present/recover.h"
#include "tests/present/present_fixture.h"

namespace {

using presenttest::kWindow;
using presenttest::Present;

TEST_F(Present, RecoverWaitsWhileLostThenResetsAndBuildsTheQuadAgain) {
  settings_.width = 1024;
  settings_.height = 768;
  StartUp();
  ASSERT_EQ(RenderFrame(), S_OK);
  display_->MakeLost();
  ASSERT_EQ(RenderFrame(), D3DERR_DEVICELOST);

  IDirect3DVertexBuffer9* const before = objects_.vertexBuffer.get();
  EXPECT_EQ(RecoverDevice(objects_, PresentParameters(settings_, kWindow), ComputeGeometry(settings_)), D3DERR_DEVICELOST);
  EXPECT_EQ(objects_.vertexBuffer.get(), before) << "nothing is let go of while the display cannot be taken";

  display_->restorable = true;
  objects_.device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  ASSERT_EQ(RecoverDevice(objects_, PresentParameters(settings_, kWindow), ComputeGeometry(settings_)), S_OK);
  EXPECT_TRUE(display_->fullscreen);
  EXPECT_EQ(display_->fullscreenMode.width, 1024u);
  EXPECT_EQ(display_->fullscreenMode.refreshRate, 60u);
  EXPECT_EQ(RenderState(D3DRS_FILLMODE), DWORD{D3DFILL_SOLID});
  ASSERT_TRUE(objects_.vertexBuffer);

  // The managed textures kept their pictures; the alternation goes on where the lost frame left it.
  ASSERT_EQ(RenderFrame(), S_OK);
  ASSERT_EQ(RenderFrame(), S_OK);
  const std::size_t count = display_->frames.size();
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(display_->frames[1].pixels, Expected(Picture::B).pixels);
  EXPECT_EQ(display_->frames[2].pixels, Expected(Picture::A).pixels);
}

TEST_F(Present, RecoverOfADeviceNeverLostDoesNothing) {
  StartUp();
  IDirect3DVertexBuffer9* const before = objects_.vertexBuffer.get();
  EXPECT_EQ(RecoverDevice(objects_, PresentParameters(settings_, kWindow), ComputeGeometry(settings_)), S_OK);
  EXPECT_EQ(objects_.vertexBuffer.get(), before);
}

TEST_F(Present, RecoverWithoutADeviceFails) {
  EXPECT_EQ(RecoverDevice(objects_, PresentParameters(settings_, kWindow), ComputeGeometry(settings_)), E_FAIL);
}

}  // namespace
