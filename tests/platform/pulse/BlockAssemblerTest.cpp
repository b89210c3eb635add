// Pieces of any size in, blocks of one size out, nothing lost or reordered.
#include <gtest/gtest.h>

#include <vector>

#include "BlockAssembler.h"

namespace {

// Keeps a copy of each block the assembler emits, so blocks can be compared after append has
// returned.
struct Out {
    std::vector<std::vector<unsigned char>> blocks;
    void operator()(char* block, std::size_t bytes) {
        blocks.emplace_back(block, block + bytes);
    }
};

// Bytes counting up from `from` modulo 251, so a block that is dropped, repeated or shifted by
// fewer than 251 bytes compares unequal.
std::vector<unsigned char> counting(std::size_t from, std::size_t bytes) {
    std::vector<unsigned char> v(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        v[i] = static_cast<unsigned char>((from + i) % 251);
    return v;
}

TEST(BlockAssembler, SmallAndLargePiecesComeOutAsWholeBlocksInOrder) {
    BlockAssembler assembler;
    assembler.reset(3840);
    Out out;
    auto sink = [&out](char* block, std::size_t bytes) { out(block, bytes); };
    // Sizes the server was seen to hand out: a few bytes, then several kilobytes.
    const std::size_t pieces[] = {4, 112, 3612, 80, 44, 8, 5000, 2936, 860, 12};
    // The first block completes inside the 44-byte piece (3808 + 44), the 5000-byte piece
    // completes the second and the 2936-byte piece the third, so pieces crossing block edges are
    // exercised.
    std::size_t fed = 0;
    for (std::size_t bytes : pieces) {
        const auto piece = counting(fed, bytes);
        assembler.append(piece.data(), bytes, sink);
        fed += bytes;
    }
    // The pieces total 12668 bytes: 3 blocks (11520 bytes) come out and 1148 stay pending.
    ASSERT_EQ(out.blocks.size(), fed / 3840);
    for (std::size_t b = 0; b < out.blocks.size(); ++b)
        EXPECT_EQ(out.blocks[b], counting(b * 3840, 3840)) << "block " << b;
    EXPECT_EQ(assembler.pending(), fed % 3840);
}

TEST(BlockAssembler, ResetDropsAHalfFilledBlock) {
    BlockAssembler assembler;
    assembler.reset(16);
    Out out;
    auto sink = [&out](char* block, std::size_t bytes) { out(block, bytes); };
    const auto first = counting(0, 12);
    assembler.append(first.data(), first.size(), sink);
    // Had the 12 bytes survived, the one block out would be them plus 4 bytes of the next piece.
    assembler.reset(16);
    EXPECT_EQ(assembler.pending(), 0u);
    const auto second = counting(100, 16);
    assembler.append(second.data(), second.size(), sink);
    ASSERT_EQ(out.blocks.size(), 1u);
    EXPECT_EQ(out.blocks[0], second);
}

TEST(BlockAssembler, WithoutABlockSizeEveryPiecePassesAsItIs) {
    BlockAssembler assembler;
    // A block size of 0 turns grouping off, so the 7-byte piece reaches the sink unchanged.
    assembler.reset(0);
    Out out;
    auto sink = [&out](char* block, std::size_t bytes) { out(block, bytes); };
    const auto a = counting(0, 7), b = counting(7, 300);
    assembler.append(a.data(), a.size(), sink);
    assembler.append(b.data(), b.size(), sink);
    ASSERT_EQ(out.blocks.size(), 2u);
    EXPECT_EQ(out.blocks[0], a);
    EXPECT_EQ(out.blocks[1], b);
}

}  // namespace
