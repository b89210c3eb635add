#pragma once

// Movie files after the recording: the fragmented MP4 written while recording made an ordinary,
// indexed MP4; a file interrupted by a crash cut back to its last whole piece and finished the
// same way; the length a finished file really holds. Pure functions on files, any thread.

#include <string>

namespace GX {

// True for a path ending in ".mp4" (any letter case): written fragmented while recording.
bool isMp4Path(const std::string& path);

// The length of the file's leading part that a reader can use: up to the end of the last whole
// top-level box (MP4: ftyp, moov, then moof + mdat pairs) or FLV tag. -1 when the file cannot
// be read or is neither.
long long usableLength(const std::string& path);

// Copies every packet of a fragmented MP4 into an ordinary MP4 (index at the end, seekable,
// opened by every player) written beside it, synced, and then put in its place. The original
// stays as it was when this fails (no space for the copy, unreadable). "" or the reason.
std::string makeOrdinaryMovie(const std::string& path);

// A recording interrupted by a crash: cut back to its usable part, then made ordinary (an FLV is
// copied the same way, which writes its duration). "" or the reason.
std::string recoverMovie(const std::string& path);

// Seconds of sound or picture the file holds (the longer stream); < 0 when it cannot be read.
double movieSeconds(const std::string& path);

}  // namespace GX
