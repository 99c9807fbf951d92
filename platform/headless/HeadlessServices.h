// SPDX-License-Identifier: Apache-2.0
#pragma once
// The headless message box (records each report and returns at once) and screen (a setting).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Services.h"

namespace ver2 {

class RecordingMessageBox : public MessageBox {
  public:
    void show(const std::string& text) override {
        reports.push_back(text);
        if (onReport) onReport(text);
    }
    std::vector<std::string> take() { return std::exchange(reports, {}); }

    std::vector<std::string> reports;
    std::function<void(const std::string&)> onReport;  // e.g. print at once
};

// A screen of a given size in pixels at a given twips per pixel; default 1280 x 1024 at 15.
class FixedScreen : public Screen {
  public:
    void set(float widthPixels, float heightPixels, float tppX = 15, float tppY = 15) {
        widthPx = widthPixels;
        heightPx = heightPixels;
        tppx = tppX;
        tppy = tppY;
    }
    float widthTwips() override { return widthPx * tppx; }
    float heightTwips() override { return heightPx * tppy; }
    float twipsPerPixelX() override { return tppx; }
    float twipsPerPixelY() override { return tppy; }

    float widthPx = 1280, heightPx = 1024, tppx = 15, tppy = 15;
};

}  // namespace ver2
