// SPDX-License-Identifier: Apache-2.0
#pragma once
// The pixels of a decoded picture as a QImage, for both Qt toolkits.
#include <QImage>

namespace ver2 {

struct DecodedPicture;

// Takes the decoded pixels themselves, without a copy: an opaque picture (every BMP without
// alpha, a GIF without a transparent pixel) as RGB32, which needs no conversion and draws as a
// plain copy; one with transparency converted once to the premultiplied form.
QImage imageOf(DecodedPicture&& decoded);

}  // namespace ver2
