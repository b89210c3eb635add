#pragma once

// The numbers behind a recording's picture: the live output size for a scale level and the
// file recording's video bit rate for a quality step. Pure functions, safe from any thread.
namespace VideoSize {

constexpr int kLowestScaleLevel = 0;
constexpr int kHighestScaleLevel = 7;

// Scales width and height by (8 - level) / 8: the width down to a multiple of 32, the height
// down to an even number (what the H.264 encoder and the YUV 4:2:0 conversion want). False and
// nothing changed for a level outside 0..7.
bool scaleForLevel(int level, int& width, int& height);

// Video kilobits per second of a file recording of width x height at quality step q:
// 0 (the encoder's own rate control) for q = 0.
int fileBitrate(int width, int height, int q);

}  // namespace VideoSize
