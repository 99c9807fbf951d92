// SPDX-License-Identifier: Apache-2.0
#pragma once
// The window toolkit: creates the panel's elements from their design-time state and owns them.
#include <cstdint>
#include <string>

#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/PictureBox.h"
#include "platform/ScrollBarComponent.h"
#include "platform/Surface.h"

namespace ver2 {

enum class ElementKind { Surface, PictureBox, Label, Image, ScrollBar };

// Design-time state of one element. Geometry is in twips, relative to the parent; a label
// inside a picture box names that box as its parent.
// Fields left out of a row (rows name their fields) take the defaults here.
struct ElementDesign {
    ElementKind kind;
    const char* name;  // "DiagPic", "BatterieProz", ...
    int index = 0;     // index within its element array, 0 for a single element
    float left = 0, top = 0, width = 0, height = 0;
    int32_t backColor = 0;     // labels and picture boxes
    const char* caption = "";  // labels
    const char* fontName = "";
    float fontSize = 0;  // points, 0 for elements without a font
    bool fontBold = false;
    const char* parent = nullptr;  // nullptr: the surface
    int parentIndex = 0;
};

// Stored settings of the scroll bar component.
struct ScrollBarDesign {
    int16_t direction;       // richtung
    int16_t frameThickness;  // rahmenstaerke
    int16_t min, max, pageStep;
    bool enabled;
};

class Toolkit {
  public:
    virtual ~Toolkit() = default;
    // The returned elements live as long as the toolkit. Parents are created before children.
    virtual Surface& createSurface(const ElementDesign& design) = 0;
    virtual PictureBox& createPictureBox(const ElementDesign& design) = 0;
    virtual Label& createLabel(const ElementDesign& design) = 0;
    virtual Image& createImage(const ElementDesign& design) = 0;
    virtual ScrollBarComponent& createScrollBar(const ElementDesign& design,
                                                const ScrollBarDesign& settings) = 0;
};

}  // namespace ver2
