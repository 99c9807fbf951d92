// SPDX-License-Identifier: Apache-2.0
#pragma once
// Creates the panel's elements as Qt Quick items from the design table, inside a host item, and
// owns them. Lengths map to pixels by the twips per pixel given at construction.
#include <QQuickItem>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/Toolkit.h"
#include "platform/quick/QuickElement.h"
#include "platform/quick/QuickImage.h"
#include "platform/quick/QuickLabel.h"
#include "platform/quick/QuickPictureBox.h"
#include "platform/quick/QuickScrollBar.h"
#include "platform/quick/QuickSurface.h"

namespace ver2 {

class QuickToolkit : public Toolkit {
  public:
    // The surface becomes a child of host at its top-left corner.
    QuickToolkit(QQuickItem* host, TwipsScale scale);
    Surface& createSurface(const ElementDesign& design) override;
    PictureBox& createPictureBox(const ElementDesign& design) override;
    Label& createLabel(const ElementDesign& design) override;
    Image& createImage(const ElementDesign& design) override;
    ScrollBarComponent& createScrollBar(const ElementDesign& design,
                                        const ScrollBarDesign& settings) override;

    // How the scroll bar's notifications reach the panel; by default at once.
    void setDeliveryGate(QuickDeliveryGate gate) { gate_ = std::move(gate); }
    const TwipsScale& scale() const { return scale_; }

    QuickSurface* surface = nullptr;
    std::vector<QuickPictureBox*> pictureBoxes;  // in design order
    std::vector<QuickLabel*> labels;
    std::vector<QuickImage*> images;
    QuickScrollBar* scrollBar = nullptr;

    QuickPictureBox* pictureBox(int index) const;
    QuickLabel* label(const std::string& name, int index) const;
    // The message rows (texts and symbols) in the surface's pixels, and their pitch.
    QRect messageRowsArea() const;
    int messageRowPitch() const;

  private:
    QQuickItem* parentFor(const ElementDesign& design) const;

    QQuickItem* host_;
    TwipsScale scale_;
    QuickDeliveryGate gate_;
    std::deque<std::unique_ptr<QuickElement>> owned_;
};

}  // namespace ver2
