#pragma once

// Helpers for 4:2:0 semi-planar pictures (NV12/NV21): a luma plane of width x height bytes,
// then height / 2 chroma rows of width bytes, each row width / 2 interleaved chroma pairs.
// A picture is a plain buffer of width * height * 3 / 2 bytes with no padding.
//
// Rotations need a destination of the full picture size that does not overlap the source.
// For odd sizes the luma is rotated whole and the chroma as width / 2 pairs by height / 2 rows
// (rounded down), placed with the row strides of the source (width) and destination (height).

#ifdef __cplusplus
extern "C" {
#endif

char* malloc_yuv420(int width, int height);
void free_yuv420(char* buffer);
// Writes i mod 256 at every index i of the picture; returns the picture size.
int fill_yuv420_test(char* buffer, int width, int height);
// Text dump to standard output; returns fflush's result.
int print_yuv420(char* buffer, int width, int height, const char* title);
// Clockwise: dst is height wide and width tall.
char* yuv420_rotate_90_right(char* src, char* dst, int width, int height);
// Counter-clockwise.
char* yuv420_rotate_90_left(char* src, char* dst, int width, int height);
// Transposition: source column c becomes destination row c.
char* yuv420_rotate_90_reflect(char* src, char* dst, int width, int height);
// Clockwise, the chroma written from the end of the buffer backwards; same result as
// yuv420_rotate_90_right.
char* rotateYUV420Degree90(char* src, char* dst, int width, int height);
// value rounded up to a multiple of unit.
int align(int value, int unit);

#ifdef __cplusplus
}
#endif
