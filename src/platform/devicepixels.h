#pragma once

// Where the program's pixels fall among a scaled screen's device pixels,
// counted from a window's or a picture's corner: one rule for what is drawn,
// for what screen readers are told of it and for where a press lands. Qt
// keeps its own rounding of logical to device pixels private (QHighDpi).
//
// An edge that falls exactly on a device pixel stays there when the product
// comes out a hair below it (108 at 104 dpi: 108 × 1.08333 is 116.99999…).

#include <QtGlobal>

#include <cmath>

// The device pixel a logical edge falls on: the nearest, halves up, as Qt
// paints a widget (at 1.5 a control from 5 to 8 covers the device pixels from
// 8 up to 12, at 1.25 from 6 up to 10).
inline int DeviceEdge(int offset, qreal ratio)
{
    return int(std::floor(offset * ratio + 0.5 + 1e-9));
}

// The device pixel a logical pixel begins in: where its left or top edge
// falls, rounded down, as a picture's pen dots are placed.
inline int DevicePixel(int offset, qreal ratio)
{
    return int(std::floor(offset * ratio + 1e-9));
}

// The logical pixel a device pixel belongs to: the one its middle lies in.
inline int LogicalPixel(int device, qreal ratio)
{
    return int(std::floor((device + 0.5) / ratio));
}
