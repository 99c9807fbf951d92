// SPDX-License-Identifier: Apache-2.0
// Writes a QImage as an indexed GIF89a with one transparent colour.
#pragma once

#include <QImage>
#include <QString>

namespace picgen {

// Light grey that the picture boxes show by default; antialiased edges are blended onto it
// so they look clean on the default field, and it is the colour of the transparent index for
// viewers that ignore transparency.
inline constexpr QRgb kMatte = qRgb(192, 192, 192);

// Pixels with less coverage than this become transparent; the rest is blended onto the matte.
inline constexpr int kAlphaCut = 16;

// Encodes `image` (any format, alpha honoured) as GIF89a: fully uncovered pixels take the
// transparent index 0, every other pixel is blended onto kMatte and mapped to a palette of at
// most 255 colours. The palette is the exact colour set when it fits, otherwise a weighted
// median cut; both depend only on the pixels, so equal images give equal bytes.
// Returns an empty string on success, otherwise a one-line reason.
QString writeGif(const QImage& image, const QString& path);

}  // namespace picgen
