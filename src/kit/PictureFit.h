// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a decoded picture meets the size it is asked for: within it, its
// proportions kept and never above its natural size (a photo), or stretched
// to fill it exactly (a background, which covers the whole screen).
enum class PictureFit { Within, Fill };

// A picture asked for within a size and with a frame to take off (see
// PictureLoader::request) that came shrunk and without the frame carries the
// frame's width as this text of the image.
inline constexpr char kFrameTakenKey[] = "OrvaneFrameTaken";
