// SPDX-License-Identifier: Apache-2.0
#pragma once
// The screen fake: metrics in twips, 1280 x 1024 pixels at 15 twips per pixel unless set.
// Abilities the tests use:
// - pixels(width, height, tpp) sets the size in pixels; widthTw, heightTw, tppX and tppY set
//   each metric as it is, also values no pixel size gives (a half pixel, 0 twips per pixel);
// - failFrom[operation] = n: that metric (widthTwips, heightTwips, twipsPerPixelX or
//   twipsPerPixelY) raises Failure 5 from its n-th call on (1: always), as with no screen.
#include <map>
#include <string>

#include "platform/Failure.h"
#include "platform/Screen.h"

namespace ver2::test {

class FakeScreen : public Screen {
  public:
    void pixels(float width, float height, float tpp = 15) {
        widthTw = width * tpp;
        heightTw = height * tpp;
        tppX = tppY = tpp;
    }
    float widthTwips() override { return count("widthTwips", widthTw); }
    float heightTwips() override { return count("heightTwips", heightTw); }
    float twipsPerPixelX() override { return count("twipsPerPixelX", tppX); }
    float twipsPerPixelY() override { return count("twipsPerPixelY", tppY); }

    float widthTw = 19200, heightTw = 15360, tppX = 15, tppY = 15;
    std::map<std::string, int> failFrom;

  private:
    float count(const std::string& operation, float value) {
        const int call = ++calls_[operation];
        const auto f = failFrom.find(operation);
        if (f != failFrom.end() && call >= f->second)
            raise(err::InvalidCall, "Screen metrics unavailable", "Screen");
        return value;
    }
    std::map<std::string, int> calls_;
};

}  // namespace ver2::test
