// SPDX-License-Identifier: Apache-2.0
#pragma once
// The item behind the surface, the picture boxes and the images: an optional field colour, a
// picture at the top-left and a drawing layer above it (the boxes drawn into a picture box,
// kept over later picture changes). Each part is a node of its own that is rebuilt only when
// that part changed, so a refresh that changes one box touches one node and the scene keeps
// everything else as it was.
#include <QColor>
#include <QQuickItem>
#include <optional>

#include "platform/Picture.h"
#include "platform/qtgui/DrawingLayer.h"

namespace ver2 {

class QuickPictureItem : public QQuickItem {
    Q_OBJECT
    // The field colour (transparent for an item without one), for hosts and tests.
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
    // Whether a picture with pixels is shown.
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)
    // How often the scene asked the item for its nodes: once per frame in which it changed.
    Q_PROPERTY(int nodeUpdates READ nodeUpdates)

  public:
    QuickPictureItem(QQuickItem* parent, std::optional<QColor> back);
    QColor color() const { return back_.value_or(QColor(Qt::transparent)); }
    bool hasPicture() const;
    int nodeUpdates() const { return nodeUpdates_; }
    void setBack(QColor color);
    void setPicture(const Picture& picture);
    // Fills the pixel rectangle in the drawing layer; pixels outside the item are dropped.
    void fill(const QRect& area, QColor color);

  Q_SIGNALS:
    void colorChanged();
    void pictureChanged();

  protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

  private:
    std::optional<QColor> back_;
    Picture picture_;
    DrawingLayer layer_;
    bool backDirty_ = true, pictureDirty_ = true, layerDirty_ = false;
    int nodeUpdates_ = 0;
};

}  // namespace ver2
