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

// GXAV_init for a file target named by its full path, of any length the file system accepts
// (info.save_path is not used for the target). The file is opened here: an existing file is
// refused unless overwrite is nonzero, and a file another recording writes is always refused.
// Once the recording runs, less than reserveBytes free on the file system stops it (full_signal
// (-1, GX::kLowSpace)). On failure 0, with *cause (when not null) set to the errno or file-target
// code of a file that cannot be written, 0 for other reasons.
GXAV_API int GXAV_initFile(void* caller, int reserved, GX_MovieInfo info, const char* path,
                           int overwrite, long long reserveBytes, int* cause, char* errorText,
                           int errorTextSize);

// Starts the encode thread of the current recording.
GXAV_API void GXAV_Start(void* caller, int reserved);
// While paused, handed-in frames and audio are dropped, not delayed.
GXAV_API void GXAV_Pause(void* caller, int reserved);
GXAV_API void GXAV_Resume(void* caller, int reserved);

// 1 = stopped and released (or nothing to stop); 0 = the encode thread has not ended yet (the
// recording stays current; call again later).
GXAV_API int GXAV_Stop(void* caller, int reserved);

// Ends the current recording without waiting for its output: from the call on it takes no more
// frames and is no longer current (a new one may be opened once its encode thread has ended,
// which GXAV_init waits for up to 1.5 s). Returns the recording for GXAV_Finish, or null when
// there is none.
GXAV_API void* GXAV_Detach(void* caller, int reserved);
// Waits until a detached recording's output is complete (a file: every packet, the trailer, an
// .mp4 made an ordinary indexed movie; never abandoned), then releases it. Any thread, once per
// recording. 1 = the file is complete; 0 = it is not, and problem (at most problemSize bytes,
// always terminated, may be null) says why.
GXAV_API int GXAV_Finish(void* recording, char* problem, int problemSize);

// Hand one pool node to the library, which owns it from the call on whatever the result and
// gives it back to node->pool. 1 = queued, 0 = dropped. Video: width * height * 4 BGRA bytes,
// block = wait while the video queue is full. Audio: interleaved signed 16-bit samples.
GXAV_API int GXAV_EncodeVideoFrame(void* caller, int reserved, GXMemNode* node, bool block);
GXAV_API int GXAV_EncodeAudioFrame(void* caller, int reserved, GXMemNode* node, bool block);

// Whether a video frame handed in now would be queued without waiting: false while the current
// recording's video queue is full or the recording is paused or stopping. True without a
// current recording (nothing waits then; the frame is given back). Any thread; the video
// producer asks before it grabs, so that it grabs only frames the encoder will take.
GXAV_API bool GXAV_VideoQueueHasRoom();

// Seconds added to the audio clock when pacing video against audio; ignored without a
// current recording.
GXAV_API void GXAV_Audio_Faster_than_Video(void* caller, int reserved, double seconds);

}  // extern "C"
