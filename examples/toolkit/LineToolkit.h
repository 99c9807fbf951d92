// SPDX-License-Identifier: Apache-2.0
#pragma once
// The smallest toolkit the panel runs on: every element keeps its state in the shared element
// core (so the by-name members follow the same rules as on every other toolkit) and writes one
// line to a stream each time what it shows changes: a caption, a visibility, a picture, a box.
// A real toolkit puts a widget, a scene item or a window where this one writes a line.
#include <deque>
#include <memory>
#include <ostream>

#include "platform/ElementState.h"
#include "platform/ScrollBarState.h"
#include "platform/Toolkit.h"

namespace ver2::example {

// The backend part of every element: where its lines go and what it is called in them.
class LineHooks {
  public:
    LineHooks(const ElementState& state, std::ostream& out) : state_(state), out_(out) {}
    virtual ~LineHooks() = default;

  protected:
    // "InfoText(3)", or the bare name of an element that is not in an array.
    std::ostream& line();
    void beforeAccess(std::string_view) {}
    void beforeStore() {}
    void afterStore(ElementState::Member member, bool changed);

  private:
    const ElementState& state_;
    std::ostream& out_;
};

class LineToolkit : public Toolkit {
  public:
    explicit LineToolkit(std::ostream& out) : out_(out) {}
    Surface& createSurface(const ElementDesign& design) override;
    PictureBox& createPictureBox(const ElementDesign& design) override;
    Label& createLabel(const ElementDesign& design) override;
    Image& createImage(const ElementDesign& design) override;
    ScrollBarComponent& createScrollBar(const ElementDesign& design,
                                        const ScrollBarDesign& settings) override;

  private:
    std::ostream& out_;
    std::deque<std::unique_ptr<LineHooks>> owned_;  // the elements live as long as the toolkit
};

}  // namespace ver2::example
