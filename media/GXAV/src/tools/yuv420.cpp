#include "yuv420.h"

#include <cstdio>
#include <cstdlib>

namespace {

unsigned pictureSize(int width, int height) {
    return (static_cast<unsigned>(width) * static_cast<unsigned>(height) * 3u) >> 1;
}

// Where destination cell (row, pos) of a rotation takes its source cell from, in a picture of
// cols x rows cells.
enum class Turn { Right, Left, Reflect };

void sourceCell(Turn turn, int dstRow, int dstPos, int cols, int rows, int* srcRow, int* srcCol) {
    switch (turn) {
        case Turn::Right:  // destination row c = source column c, bottom row first
            *srcRow = rows - 1 - dstPos;
            *srcCol = dstRow;
            break;
        case Turn::Left:  // destination row r = source column cols-1-r, top row first
            *srcRow = dstPos;
            *srcCol = cols - 1 - dstRow;
            break;
        case Turn::Reflect:  // destination row c = source column c, top row first
            *srcRow = dstPos;
            *srcCol = dstRow;
            break;
    }
}

char* rotate(Turn turn, const char* src, char* dst, int width, int height) {
    // Luma: one byte per cell, destination rows are height bytes long.
    for (int r = 0; r < width; ++r) {
        for (int k = 0; k < height; ++k) {
            int sr = 0, sc = 0;
            sourceCell(turn, r, k, width, height, &sr, &sc);
            dst[r * height + k] = src[sr * width + sc];
        }
    }
    // Chroma: one pair per cell, the pair's bytes kept in order.
    const int pairCols = width / 2;
    const int pairRows = height / 2;
    const char* srcUv = src + width * height;
    char* dstUv = dst + width * height;
    for (int r = 0; r < pairCols; ++r) {
        for (int k = 0; k < pairRows; ++k) {
            int sr = 0, sc = 0;
            sourceCell(turn, r, k, pairCols, pairRows, &sr, &sc);
            const char* from = srcUv + sr * width + 2 * sc;
            char* to = dstUv + r * height + 2 * k;
            to[0] = from[0];
            to[1] = from[1];
        }
    }
    return dst;
}

}  // namespace

extern "C" {

char* malloc_yuv420(int width, int height) {
    return static_cast<char*>(std::malloc(pictureSize(width, height)));
}

void free_yuv420(char* buffer) {
    std::free(buffer);
}

int fill_yuv420_test(char* buffer, int width, int height) {
    const int size = static_cast<int>(pictureSize(width, height));
    for (int i = 0; i < size; ++i) {
        buffer[i] = static_cast<char>(i & 0xFF);
    }
    return size;
}

int print_yuv420(char* buffer, int width, int height, const char* title) {
    const signed char* bytes = reinterpret_cast<const signed char*>(buffer);
    std::printf("--------------- yuv: %s ----------------\n", title);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::printf("%4d ", bytes[y * width + x]);
        }
        std::printf("\n");
    }
    const signed char* uv = bytes + width * height;
    for (int y = 0; y < height / 2; ++y) {
        std::printf("\n");
        for (int x = 0; x < width; ++x) {
            std::printf("%4d ", uv[y * width + x]);
        }
    }
    std::printf("\n");
    std::printf("--------------------------------------\n");
    std::printf("\n");
    return std::fflush(stdout);
}

char* yuv420_rotate_90_right(char* src, char* dst, int width, int height) {
    return rotate(Turn::Right, src, dst, width, height);
}

char* yuv420_rotate_90_left(char* src, char* dst, int width, int height) {
    return rotate(Turn::Left, src, dst, width, height);
}

char* yuv420_rotate_90_reflect(char* src, char* dst, int width, int height) {
    return rotate(Turn::Reflect, src, dst, width, height);
}

char* rotateYUV420Degree90(char* src, char* dst, int width, int height) {
    if (width % 2 != 0 || height % 2 != 0) {
        // Writing backwards from the buffer's end only lines up for even sizes.
        return rotate(Turn::Right, src, dst, width, height);
    }
    int i = 0;
    for (int x = 0; x < width; ++x) {
        for (int y = height - 1; y >= 0; --y) {
            dst[i++] = src[y * width + x];
        }
    }
    const int lumaSize = width * height;
    i = static_cast<int>(pictureSize(width, height)) - 1;
    for (int x = width - 1; x > 0; x -= 2) {
        for (int y = 0; y < height / 2; ++y) {
            dst[i--] = src[lumaSize + y * width + x];
            dst[i--] = src[lumaSize + y * width + (x - 1)];
        }
    }
    return dst;
}

int align(int value, int unit) {
    return unit * ((value + unit - 1) / unit);
}

}  // extern "C"
