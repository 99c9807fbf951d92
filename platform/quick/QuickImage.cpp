// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickImage.h"

#include "platform/quick/QuickPictureItem.h"

namespace ver2 {

// Without a back colour the item builds no field node, so what lies behind shows through.
QuickImage::QuickImage(const ElementDesign& d, const TwipsScale& scale, QQuickItem* parent)
    : ElementOf(d, scale, new QuickPictureItem(parent, std::nullopt)) {}

// The item comes first: if it is gone, live() throws and the stored picture stays unchanged.
void QuickImage::setPicture(const Picture& p) {
    static_cast<QuickPictureItem&>(live()).setPicture(p);
    picture = p;
}

void QuickImage::setVisible(bool v) {
    live().setVisible(v);
    visible = v;
}

}  // namespace ver2
