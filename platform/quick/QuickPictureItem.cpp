// SPDX-License-Identifier: Apache-2.0
#include "platform/quick/QuickPictureItem.h"

#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QSGSimpleTextureNode>

#include "platform/qtgui/QtPictureLoader.h"

namespace ver2 {

namespace {

// The item's nodes in painting order: field, picture, drawing layer. A part with nothing to
// show has no node.
struct PictureNode : QSGNode {
    QSGSimpleRectNode* back = nullptr;
    QSGSimpleTextureNode* picture = nullptr;
    QSGSimpleTextureNode* layer = nullptr;
};

// Puts an image into `node` as a texture, cut to the item's size, or removes the node when the
// image is empty. The texture is the node's own.
void showImage(PictureNode* root, QSGSimpleTextureNode*& node, QSGNode* before, const QImage& image,
               QSizeF size, QQuickWindow* window) {
    const QSizeF shown(std::min<qreal>(size.width(), image.width()),
                       std::min<qreal>(size.height(), image.height()));
    if (image.isNull() || shown.isEmpty() || window == nullptr) {
        if (node != nullptr) {
            root->removeChildNode(node);
            delete node;
            node = nullptr;
        }
        return;
    }
    if (node == nullptr) {
        node = new QSGSimpleTextureNode;
        node->setOwnsTexture(true);
        if (before != nullptr)
            root->insertChildNodeAfter(node, before);
        else
            root->prependChildNode(node);
    }
    node->setTexture(window->createTextureFromImage(image));
    node->setRect(QRectF(QPointF(0, 0), shown));
    node->setSourceRect(QRectF(QPointF(0, 0), shown));
}

}  // namespace

QuickPictureItem::QuickPictureItem(QQuickItem* parent, std::optional<QColor> back)
    : QQuickItem(parent), back_(back) {
    setFlag(ItemHasContents);
}

bool QuickPictureItem::hasPicture() const {
    return !imageOf(picture_).isNull();
}

void QuickPictureItem::setBack(QColor c) {
    if (back_ == c) return;
    back_ = c;
    backDirty_ = true;
    update();
    Q_EMIT colorChanged();
}

void QuickPictureItem::setPicture(const Picture& p) {
    if (p == picture_) return;
    const bool drew = hasPicture();
    picture_ = p;
    if (!drew && !hasPicture()) return;
    pictureDirty_ = true;
    update();
    Q_EMIT pictureChanged();
}

void QuickPictureItem::fill(const QRect& r, QColor c) {
    const QSize size(static_cast<int>(width()), static_cast<int>(height()));
    if (layer_.fill(r, c, size).isEmpty()) return;
    layerDirty_ = true;
    update();
}

void QuickPictureItem::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() == before.size()) return;
    // A new size cuts the field, the picture and the layer anew.
    backDirty_ = pictureDirty_ = layerDirty_ = true;
    update();
}

QSGNode* QuickPictureItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    ++nodeUpdates_;
    auto* root = static_cast<PictureNode*>(old);
    const QSizeF size = this->size();
    if (root == nullptr) {
        // A new scene (the first frame, or the item moved to another window) builds it all.
        root = new PictureNode;
        backDirty_ = pictureDirty_ = layerDirty_ = true;
    }
    if (backDirty_) {
        if (back_ && root->back == nullptr) {
            root->back = new QSGSimpleRectNode;
            root->prependChildNode(root->back);
        }
        if (root->back != nullptr) {
            root->back->setRect(QRectF(QPointF(0, 0), size));
            root->back->setColor(back_.value_or(QColor(Qt::transparent)));
        }
    }
    if (pictureDirty_)
        showImage(root, root->picture, root->back, imageOf(picture_), size, window());
    if (layerDirty_)
        showImage(root, root->layer,
                  root->picture ? static_cast<QSGNode*>(root->picture) : root->back, layer_.image(),
                  size, window());
    backDirty_ = pictureDirty_ = layerDirty_ = false;
    return root;
}

}  // namespace ver2
