#pragma once

// The library's entry points: plain, unmangled, exported names. Every one takes two leading
// arguments the library ignores, `caller` (the client's object or null) and `reserved` (0);
// GXAV_init has a second ignored int after them.
//
// One recording at a time: GXAV_init -> GXAV_Start -> GXAV_EncodeVideoFrame /
// GXAV_EncodeAudioFrame (with GXAV_Pause, GXAV_Resume, GXAV_Audio_Faster_than_Video at any
// time) -> GXAV_Stop. The control calls come from one thread; the two frame hand-offs from the
// video and the audio producer thread, and may race with GXAV_Stop safely.

#include "GX_MovieInfo.h"
#include "MemBlock/GXMemPool.h"

#define GXAV_API __attribute__((visibility("default")))

extern "C" {

// Opens a new recording described by info (stopping and releasing the current one first).
// Nonzero on success. 0 for an empty save_path (nothing changes), when the current recording
// cannot be stopped yet, or when opening fails; then the reason is copied into errorText (at most
// errorTextSize bytes, always NUL-terminated) when errorText is not null.
GXAV_API int GXAV_init(void* caller, int reserved, int reserved2, GX_MovieInfo info,
                       char* errorText, int errorTextSize);

// Starts the encode thread of the current recording.
GXAV_API void GXAV_Start(void* caller, int reserved);
// While paused, handed-in frames and audio are dropped, not delayed.
GXAV_API void GXAV_Pause(void* caller, int reserved);
GXAV_API void GXAV_Resume(void* caller, int reserved);

// 1 = stopped and released (or nothing to stop); 0 = the encode thread has not ended yet (the
// recording stays current; call again later).
GXAV_API int GXAV_Stop(void* caller, int reserved);

// Hand one pool node to the library, which owns it from the call on whatever the result and
// gives it back to node->pool. 1 = queued, 0 = dropped. Video: width * height * 4 BGRA bytes,
// block = wait while the video queue is full. Audio: interleaved signed 16-bit samples.
GXAV_API int GXAV_EncodeVideoFrame(void* caller, int reserved, GXMemNode* node, bool block);
GXAV_API int GXAV_EncodeAudioFrame(void* caller, int reserved, GXMemNode* node, bool block);

// Seconds added to the audio clock when pacing video against audio; ignored without a
// current recording.
GXAV_API void GXAV_Audio_Faster_than_Video(void* caller, int reserved, double seconds);

}  // extern "C"
