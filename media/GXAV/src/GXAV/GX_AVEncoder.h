#pragma once

// Encodes BGRA frames with H.264 and signed 16-bit audio with AAC for one recording and hands
// the packets to its writer, for a file (container from the name) or an "rtmp://" stream (FLV).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "GX_AVBase.h"
#include "GX_AVWriter.h"
#include "GX_LiveOutput.h"
#include "GX_FileOutput.h"
#include "GX_MovieInfo.h"
#include "GX_VideoConvert.h"

namespace GX {

// Stream set of a recording (the record's has_audio_video): bits may be combined.
enum GX_AVEnum : int {
    GX_AV_NONE = 0,
    GX_AV_AUDIO = 1,
    GX_AV_VIDEO = 2,
    GX_AV_CONVERT = 4,
};

// Quality level -> H.264 encoder preset; each row's level equals its index.
struct GX_QualityMode {
    int level;
    const char* preset;
};
constexpr int QL_Len = 10;
extern const GX_QualityMode g_qm[QL_Len];

// Sets "preset" (from g_qm), "tune" "zerolatency" and "profile" "baseline" on an H.264 encoder
// context; 0 <= qualityLevel < QL_Len.
void fastRealTime(AVCodecContext* ctx, int qualityLevel);
// AV_PIX_FMT_BGRA when FrameFormat is 0, otherwise AV_PIX_FMT_NV21.
AVPixelFormat getFrameFormat(GX_MovieInfo* info);
// Always AV_SAMPLE_FMT_S16: the layout in which audio arrives.
AVSampleFormat getSampleFormat(GX_MovieInfo* info);

// One output stream with its encoder and what feeds it.
struct GX_OutputStream {
    AVStream* stream = nullptr;  // owned by the format context
    CodecContextPtr codec;
    FramePtr frame;       // audio: one encoder frame of frame_size samples
    SwrPtr resampler;     // audio: S16 interleaved -> the encoder's sample format
    AudioFifoPtr fifo;    // audio: converted samples waiting for a full encoder frame
    int64_t nextPts = 0;  // in the codec time base: frames or samples handed to the encoder
    PacketPtr packet{av_packet_alloc()};  // what the encoder hands out, one at a time
};

// Closes (frees) the stream's encoder and what feeds it; the stream itself stays with the
// format context.
void close_video(AVFormatContext* fmtCtx, GX_OutputStream* ost);
void close_audio(AVFormatContext* fmtCtx, GX_OutputStream* ost);

// init() runs on the thread that opens the recording; start() and uninit() on one thread at a
// time (an encode thread, or the control thread once the encode threads have ended or never
// started); the video calls (writeVideoFrame*) on one thread and the sound calls
// (writeAudioFrame, writeSilence, setAudioStartSample) on another may run at the same time: the
// two streams share nothing but the output, which takes packets under m_outputMutex;
// interrupt() is safe from any thread.
class GX_AVEncoder : public GX_AVBase {
public:
    // Repeat requests encode copies of the last picture while frameCount <= frameRate + this.
    static constexpr int kRepeatSlack = 6;
    // Wrong-length frames in a row tolerated before each further one signals (-2, -2).
    static constexpr int kSizeChangeTolerance = 30;
    // Audio bytes per channel encoded per piece (1024 signed 16-bit samples).
    static constexpr int kAudioPieceBytesPerChannel = 2048;
    // Bound on connecting to a network target in start().
    static constexpr int kConnectBoundMs = 10000;

    // An .mp4 file is written in fragments of at most this long (microseconds), each flushed.
    static constexpr int kFragmentUs = 1000000;

    explicit GX_AVEncoder(GX_AVEnum flags);
    ~GX_AVEncoder() override;

    // A file target given by its full path, which may be longer than the record's save_path
    // holds; before init(). overwrite: an existing file is replaced (else refused). A watch
    // on the file system stops the recording (full_signal(-1, kLowSpace)) once less than
    // reserveBytes are free.
    void setFileTarget(const std::string& path, bool overwrite, int64_t reserveBytes);
    // Why opening the file target failed (errno or a GX_FileOutput code); 0 otherwise.
    int fileCause() const { return m_fileCause; }
    // After uninit(): the file holds every packet and its trailer, and for an .mp4 is an
    // ordinary indexed movie; fileProblem() says what went wrong otherwise.
    bool fileComplete() const { return m_fileComplete; }
    const std::string& fileProblem() const { return m_fileProblem; }

    // Builds the output context, streams and encoders; writes info->audio_frame_size. Throws
    // a std::string "@ ..." text on failure, leaving what was built for uninit().
    bool init(GX_MovieInfo* info);
    // Opens the output, writes the header and starts the writer; false without an output
    // context; throws a std::string on failure.
    bool start();

    // One BGRA frame of width * height * 4 bytes, or a repeat request (data null or len 0).
    void writeVideoFrame(const unsigned char* data, int len);
    // One BGRA frame shown from frame time pts (frames of 1 / frameRate s) on; the times between
    // the previous frame and this one show the previous picture. False (nothing encoded) for a
    // pts before videoPts() or a frame of the wrong size.
    bool writeVideoFrameAt(const unsigned char* data, int len, int64_t pts);
    // Pictures converted before they reach the encoder (GX_AVManager converts on the producer's
    // thread, so a queued picture holds 3 MB at 1080p instead of 8): a converter of this
    // encoder's BGRA input to its YUV 4:2:0 output, null when the input is not BGRA; the
    // bytes of one input frame and of one converted picture (planes Y, U, V back to back,
    // rows of pictureWidth() and half that).
    std::unique_ptr<GX_VideoConvert> newConverter() const;
    int inputBytes() const;
    int inputStride() const;
    int pictureWidth() const;
    int pictureHeight() const;
    int pictureBytes() const;
    // One converted picture shown from frame time pts on, as writeVideoFrameAt. The encoder
    // reads the picture where it is, without a copy, and calls release(opaque) once it no
    // longer needs it (after the next picture, or at uninit()), also when it fails.
    using PictureRelease = void (*)(void* opaque);
    bool writePictureAt(const unsigned char* yuv420, int64_t pts, PictureRelease release,
                        void* opaque);
    // The last picture encoded once more at frame time pts, so it lasts until there (the end
    // of a recording); false without a picture or for a pts before videoPts().
    bool repeatPictureAt(int64_t pts);
    // Any amount of interleaved signed 16-bit audio.
    void writeAudioFrame(const unsigned char* data, int len);
    // Silence of that many samples (per channel) where sound went missing.
    void writeSilence(int64_t samples);
    // Where the sound starts on the movie's timeline (samples); before the first sound only.
    void setAudioStartSample(int64_t sample);

    // Drains the encoders, finishes the writer (a file's trailer is always written) and
    // releases everything. Safe to call twice.
    void uninit();

    // Makes every blocking network operation of the output (connect in start(), writes of the
    // writer thread) fail from now on, so neither can hang a stop. No effect on a file target.
    void interrupt();
    // The same once ms milliseconds have passed (an earlier bound stays), so a healthy server
    // still receives what is queued while a silent one cannot hold a stop longer than that.
    void interruptAfter(int ms);

    bool hasAudio() const { return (m_avFlags & GX_AV_AUDIO) != 0; }
    bool hasVideo() const { return (m_avFlags & GX_AV_VIDEO) != 0; }
    GX_AVEnum avFlags() const { return m_avFlags; }
    bool isRtmp() const { return m_isRtmp; }
    // The stream output (live only, or beside the file); null without one.
    GX_LiveOutput* liveOutput() const { return m_live.get(); }
    // Why the stream's first connection failed in start() (0 when it did not fail).
    int liveStartFailure() const { return m_liveStartFailure; }

    GX_AVWriter* writer() const { return m_writer.get(); }
    AVFormatContext* formatContext() const { return m_fmtCtx.get(); }
    AVCodecContext* videoCodec() const { return m_video.codec.get(); }
    AVCodecContext* audioCodec() const { return m_audio.codec.get(); }
    AVStream* videoStream() const { return m_video.stream; }
    AVStream* audioStream() const { return m_audio.stream; }
    const GX_MovieInfo& movieInfo() const { return m_info; }

    // Counters: the video ones are read on the video encode thread, the audio ones on the
    // sound encode thread.
    uint64_t frameCount() const { return m_frameCount; }
    int64_t videoPts() const { return m_videoPts; }
    uint64_t audioTaken() const { return m_audioTaken; }
    uint64_t audioEncoded() const { return m_audioEncoded; }
    int sizeChanged() const { return m_sizeChanged; }
    // Pictures handed to the video encoder (new frames and repeats; skips excluded).
    uint64_t videoFramesSubmitted() const { return m_videoSubmitted; }
    int frameRate() const { return m_frameRate; }
    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }

protected:
    // Encodes one piece of at most kAudioPieceBytesPerChannel * channels bytes.
    virtual void encodeAudioPiece(const unsigned char* data, int n);

private:
    void initVideo(const AVCodec* codec);
    void initAudio(GX_MovieInfo* info);
    void encodeVideo(const AVFrame* frame);
    void sendAudioFrames(bool flush);
    void receivePackets(GX_OutputStream& ost);
    void drain(GX_OutputStream& ost);
    void openFileTarget();
    void finishFileTarget(bool trailerWritten);
    static int interruptCallback(void* encoder);
    bool interruptRequested() const;
    // Builds the stream output from the streams made by init (live target: the stream alone
    // or beside the file).
    void initLiveOutput(const std::string& target);
    // Connects the stream of a live-only recording on this thread; throws on failure.
    void connectLiveOnly();
    // Passes the stream's events to the client as GX_LiveSignal codes.
    void onLiveEvent(GX_LiveEvent event, int value);

    GX_AVEnum m_avFlags;
    int m_frameRate = 0;
    int m_sampleRate = 0;
    int m_channels = 2;
    OutputContextPtr m_fmtCtx;  // released by uninit()
    SwsPtr m_sws;                               // pictures other than BGRA
    std::unique_ptr<GX_VideoConvert> m_convert;  // BGRA pictures
    // The last converted picture encoded (a repeat shows it again); holds the caller's buffer.
    FramePtr m_lastPicture;
    GX_OutputStream m_video;
    GX_OutputStream m_audio;
    uint64_t m_frameCount = 0;
    int64_t m_videoPts = 0;
    uint64_t m_audioTaken = 0;
    uint64_t m_audioEncoded = 0;
    bool m_isRtmp = false;
    std::unique_ptr<GX_AVWriter> m_writer;   // the file (null for a live-only recording)
    std::unique_ptr<GX_LiveOutput> m_live;   // the stream, if any
    int m_liveStartFailure = 0;
    GX_MovieInfo m_info;
    int m_sizeChanged = 0;
    uint64_t m_videoSubmitted = 0;
    bool m_networkStarted = false;
    bool m_haveVideoPicture = false;

    std::string m_fileTarget;  // empty: the record's save_path
    bool m_overwrite = false;
    int64_t m_reserveBytes = 0;
    int m_fileCause = 0;
    bool m_fileComplete = false;
    std::string m_fileProblem;
    std::unique_ptr<GX_FileOutput> m_file;  // outlives the format context that writes into it

    std::atomic<bool> m_interrupted{false};
    std::atomic<int64_t> m_deadlineUs{0};  // av_gettime_relative() bound; 0 = none
    std::mutex m_outputMutex;  // the writer and the stream take packets from both encode threads
};

}  // namespace GX
