#pragma once

// The library's entry points: plain, unmangled, exported names. Every one but
// GXAV_VideoQueueHasRoom, GXAV_Finish and GXAV_GetRecordingCounts takes two leading arguments the
// library ignores, `caller` (the client's object or null) and `reserved` (0); GXAV_init has a
// second ignored int after them. They are thin wrappers over the current recording (a
// GX::GX_AVManager that owns its queues and threads).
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
// frames and is no longer current (a new one may be opened at once: each recording has
// its own queues and threads). Returns the recording for GXAV_Finish, or null when
// there is none.
GXAV_API void* GXAV_Detach(void* caller, int reserved);
// Waits until a detached recording's output is complete (a file: every packet, the trailer, an
// .mp4 made an ordinary indexed movie; never abandoned), then releases it. Any thread, once per
// recording. 1 = the file is complete; 0 = it is not, and problem (at most problemSize bytes,
// always terminated, may be null) says why.
GXAV_API int GXAV_Finish(void* recording, char* problem, int problemSize);

// Hand one pool node to the library, which owns it from the call on whatever the result and
// gives it back to node->pool. 1 = queued, 0 = dropped. Video: width * height * 4 BGRA bytes
// stamped with node->captureNs (gx_monotonic_ns() of the grab; the frame's time in the movie);
// never waits, whatever block says: a frame that finds the video queue full is dropped and
// counted as skipped because the encoder is busy. Audio: interleaved signed 16-bit samples,
// node->captureNs the capture time of the first; block = wait while the audio queue is full.
GXAV_API int GXAV_EncodeVideoFrame(void* caller, int reserved, GXMemNode* node, bool block);
GXAV_API int GXAV_EncodeAudioFrame(void* caller, int reserved, GXMemNode* node, bool block);

// Whether a video frame handed in now would be queued without waiting: false while the current
// recording's video queue is full or the recording is paused or stopping; true without a current
// recording (nothing waits then; the frame is given back). The capture asks before it grabs, so
// it never grabs a frame the encoder has no room for; each no counts as a frame skipped because
// the encoder is busy. Any thread; never waits.
GXAV_API bool GXAV_VideoQueueHasRoom();

// What became of a recording's frames and sound blocks so far.
struct GXAV_Counts {
    long long framesHandedIn;  // video frames handed to the library
    long long framesEncoded;   // given to the video encoder
    long long skippedBusy;     // not taken (or not grabbed) because the video queue was full
    long long skippedLate;     // too old for their place in the movie (before the start, reordered)
    long long beyondRate;      // not taken: a frame for the same frame slot was taken already
    long long repeated;        // pictures shown twice
    long long audioBlocks;     // sound blocks handed in
    long long audioLost;       // sound blocks refused because the sound queue was full
};
// The counts of the current recording (0: none, *counts zeroed) ...
GXAV_API int GXAV_GetCounts(void* caller, int reserved, GXAV_Counts* counts);
// ... or of one GXAV_Detach returned, until it is given to GXAV_Finish.
GXAV_API int GXAV_GetRecordingCounts(void* recording, GXAV_Counts* counts);
// GXAV_Stop and GXAV_Finish that also give the recording's final counts, taken once its encode
// threads have ended (what was still queued at the stop and the last picture held to the stop
// are in them). GXAV_StopCounted writes *counts only when it stopped a recording;
// GXAV_FinishCounted always writes it (zeroed for a null recording).
GXAV_API int GXAV_StopCounted(void* caller, int reserved, GXAV_Counts* counts);
GXAV_API int GXAV_FinishCounted(void* recording, char* problem, int problemSize,
                                GXAV_Counts* counts);

// Seconds the sound is put ahead of the pictures (the user's audio delay): a positive value shows
// the pictures that much later, a negative one starts the sound that much later; ignored
// without a current recording.
GXAV_API void GXAV_Audio_Faster_than_Video(void* caller, int reserved, double seconds);

}  // extern "C"
