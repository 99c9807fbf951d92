// SPDX-License-Identifier: Apache-2.0
#pragma once
// Creates the panel's elements as Qt widgets from the design table, inside a host widget, and
// owns them. Lengths map to pixels by the twips per pixel given at construction.
#include <QWidget>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/Toolkit.h"
#include "platform/qt/QtElement.h"
#include "platform/qt/QtImage.h"
#include "platform/qt/QtLabel.h"
#include "platform/qt/QtPictureBox.h"
#include "platform/qt/QtScrollBar.h"
#include "platform/qt/QtSurface.h"

namespace ver2 {

class QtToolkit : public Toolkit {
  public:
    // The surface becomes a child of host at its top-left corner.
    QtToolkit(QWidget* host, TwipsScale scale);
    Surface& createSurface(const ElementDesign& design) override;
    PictureBox& createPictureBox(const ElementDesign& design) override;
    Label& createLabel(const ElementDesign& design) override;
    Image& createImage(const ElementDesign& design) override;
    ScrollBarComponent& createScrollBar(const ElementDesign& design,
                                        const ScrollBarDesign& settings) override;

    // How the scroll bar's notifications reach the panel; by default at once.
    void setDeliveryGate(DeliveryGate gate) { gate_ = std::move(gate); }
    const DeliveryGate& deliveryGate() const { return gate_; }
    const TwipsScale& scale() const { return scale_; }

    QtSurface* surface = nullptr;
    std::vector<QtPictureBox*> pictureBoxes;  // in design order
    std::vector<QtLabel*> labels;
    std::vector<QtImage*> images;
    QtScrollBar* scrollBar = nullptr;

    QtPictureBox* pictureBox(int index) const;
    QtLabel* label(const std::string& name, int index) const;
    QtImage* image(const std::string& name, int index) const;
    // The message rows (texts and symbols) in the surface's pixels, and their pitch.
    QRect messageRowsArea() const;
    int messageRowPitch() const;

  private:
    QWidget* parentFor(const ElementDesign& design) const;

    QWidget* host_;
    TwipsScale scale_;
    DeliveryGate gate_;
    std::deque<std::unique_ptr<QtElement>> owned_;
};

}  // namespace ver2
